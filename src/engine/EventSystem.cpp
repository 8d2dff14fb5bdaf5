#include "engine/EventSystem.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <stdexcept>

#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/CanvasScaler.h"
#include "engine/Engine.h"
#include "engine/EventHandlers.h"
#include "engine/Graphic.h"
#include "engine/GraphicRaycaster.h"
#include "engine/Input.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Mask.h"
#include "engine/Node.h"
#include "engine/SceneRevision.h"
#include "engine/Time.h"
#include "engine/UIRect.h"

namespace hearth::engine {
namespace {

std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> list;
    return list;
}

template <class T>
T* EnabledOn(const Node* node) {
    for (auto& c : node->GetComponents())
        if (c->IsActiveAndEnabled())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class H>
bool Handles(const Node* node) {
    for (auto& c : node->GetComponents())
        if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

// The nearest node from `node` up that has an enabled handler of H.
template <class H>
Node* HandlerNode(Node* node) {
    for (Node* n = node; n; n = n->GetParent())
        if (n->IsActiveInHierarchy() && !n->IsDestroyed() && Handles<H>(n)) return n;
    return nullptr;
}

// Calls fn on every enabled H of `node`, in component order; a component destroyed or disabled
// by an earlier one is skipped, and so is everything once the node is gone.
template <class H, class Fn>
bool Execute(Node* node, Fn&& fn) {
    if (!node) return false;
    WeakRef<Node> alive(node);
    bool any = false;
    std::vector<WeakRef<Component>> handlers;
    for (auto& c : node->GetComponents())
        if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) handlers.emplace_back(c.get());
    for (auto& ref : handlers) {
        if (!alive.Get()) break;
        Component* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        any = true;
        try {
            fn(*dynamic_cast<H*>(c));
        } catch (const std::exception& e) {
            Log::Error("event handler " + c->GetTypeName() + " on \"" + node->GetName() + "\" failed: " + e.what());
        }
    }
    return any;
}

bool AxisAligned(const glm::mat4& m) {
    return m[0][1] == 0.0f && m[1][0] == 0.0f && m[0][2] == 0.0f && m[1][2] == 0.0f;
}

Rect Bounds(const glm::mat4& world, const Rect& r) {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (glm::vec2 p : {r.Min(), r.Max(), glm::vec2(r.x, r.YMax()), glm::vec2(r.XMax(), r.y)}) {
        glm::vec2 w(world * glm::vec4(p, 0.0f, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.XMax(), b.XMax()), y1 = std::min(a.YMax(), b.YMax());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() { std::erase(Systems(), this); }

EventSystem* EventSystem::Current() {
    auto& list = Systems();
    return list.empty() ? nullptr : list.front();
}

void EventSystem::OnEnable() {
    Systems().push_back(this);
    if (Engine* engine = Engine::Current()) mHook = engine->AddStageHook(Stage::PointerEvents, [this] { Frame(); });
}

void EventSystem::OnDisable() {
    std::erase(Systems(), this);
    if (Engine* engine = Engine::Current(); engine && mHook) engine->RemoveStageHook(mHook);
    mHook = 0;
    mTargets.clear();
    mRevision = 0;
}

float EventSystem::GetDragThreshold() const {
    float scale = 1.0f;
    if (Engine* engine = Engine::Current())
        for (auto& root : engine->GetRoots())
            if (auto* scaler = EnabledOn<CanvasScaler>(root.get()); scaler && root->IsActiveInHierarchy()) {
                scale = scaler->GetScaleFactor();
                break;
            }
    return static_cast<float>(pixelDragThreshold) * scale;
}

bool EventSystem::IsPointerOverUI() const { return IsPointerOverUI(InputEvent::MOUSE_POINTER) || IsPointerOverUI(0); }

bool EventSystem::IsPointerOverUI(int pointerId) const {
    auto it = mPointers.find(pointerId);
    return it != mPointers.end() && it->second->pointerEnter.Get() != nullptr;
}

std::shared_ptr<PointerEventData> EventSystem::GetPointer(int pointerId) const {
    auto it = mPointers.find(pointerId);
    return it == mPointers.end() ? nullptr : it->second;
}

// --- targets ---------------------------------------------------------------------------------

bool EventSystem::TargetsCurrent() const {
    if (mRevision != SceneRevision::Current()) return false;
    for (const Layer& l : mLayers)
        if (l.canvas->sortingOrder != l.order || l.canvas->overrideSorting != l.overrideSorting) return false;
    return true;
}

void EventSystem::BuildTargets() {
    LayoutRebuilder::Flush();  // positions first
    mTargets.clear();
    mLayers.clear();
    struct LayerRoot {
        Node* node;
        int order;
        std::size_t seq;
    };
    std::vector<LayerRoot> roots;
    std::size_t seq = 0;
    auto collect = [&](auto& self, Node* node, bool underCanvas) -> void {
        if (!node->IsActiveInHierarchy()) return;
        Canvas* canvas = EnabledOn<Canvas>(node);
        if (canvas) mLayers.push_back({canvas, canvas->sortingOrder, canvas->overrideSorting});
        if (canvas && (!underCanvas || canvas->overrideSorting)) roots.push_back({node, canvas->sortingOrder, seq++});
        for (std::size_t i = 0; i < node->GetChildCount(); ++i) self(self, node->GetChild(i), underCanvas || canvas);
    };
    if (Engine* engine = Engine::Current())
        for (auto* list : {&engine->GetRoots(), &engine->GetKeptRoots()})
            for (auto& root : *list) collect(collect, root.get(), false);
    std::stable_sort(roots.begin(), roots.end(),
                     [](const LayerRoot& a, const LayerRoot& b) { return a.order < b.order; });

    int depth = 0;
    auto walk = [&](auto& self, Node* node, const glm::mat4& parentWorld, bool layerRoot, bool clipped, Rect clip,
                    int order) -> void {
        if (!node->IsActiveInHierarchy()) return;
        if (!layerRoot)
            if (Canvas* c = EnabledOn<Canvas>(node); c && c->overrideSorting) return;  // a layer of its own
        for (auto& c : node->GetComponents())
            if (c->IsEnabled() && !c->IsDestroyed())
                if (auto* group = dynamic_cast<CanvasGroup*>(c.get()); group && !group->GetBlocksRaycasts()) return;
        glm::mat4 world =
            layerRoot ? node->GetTransform()->GetWorldMatrix() : parentWorld * node->GetTransform()->GetLocalMatrix();
        UIRect* rect = node->GetRect();
        if (rect && node->IsUI()) {
            Rect local = rect->GetRect();
            Rect bounds = Bounds(world, local);
            for (auto& c : node->GetComponents()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                if (!g || !g->IsActiveAndEnabled() || !g->GetRaycastTarget()) continue;
                bool aligned = AxisAligned(world);
                mTargets.push_back({g, node, bounds, clip, aligned ? glm::mat4(1.0f) : glm::inverse(world), local,
                                    order, depth++, aligned, clipped});
            }
            if (EnabledOn<ClipRect>(node)) {
                clip = clipped ? Intersect(clip, bounds) : bounds;
                clipped = true;
            }
        }
        for (std::size_t i = 0; i < node->GetChildCount(); ++i)
            self(self, node->GetChild(i), world, false, clipped, clip, order);
    };
    for (const LayerRoot& root : roots) {
        if (!EnabledOn<GraphicRaycaster>(root.node)) continue;
        Node* parent = root.node->GetParent();
        if (parent && !CanvasGroup::EffectiveBlocksRaycasts(parent)) continue;
        walk(walk, root.node, glm::mat4(1.0f), true, false, Rect{}, root.order);
    }
    std::reverse(mTargets.begin(), mTargets.end());
    mBounds.clear();
    for (const Target& t : mTargets) mBounds.push_back(t.bounds);
    mRevision = SceneRevision::Current();
}

const EventSystem::Target* EventSystem::Hit(glm::vec2 p, std::size_t& from) const {
    for (std::size_t i = from; i < mBounds.size(); ++i) {
        if (!mBounds[i].Contains(p)) continue;
        const Target& t = mTargets[i];
        if (t.clipped && !t.clip.Contains(p)) continue;
        if (!t.axisAligned && !t.local.Contains(glm::vec2(t.inverse * glm::vec4(p, 0.0f, 1.0f)))) continue;
        from = i + 1;
        return &t;
    }
    from = mBounds.size();
    return nullptr;
}

static RaycastResult ResultOf(const Graphic* graphic, Node* node, glm::vec2 p, int order, int depth) {
    RaycastResult r;
    r.node = WeakRef<Node>(node);
    r.graphic = WeakRef<Graphic>(const_cast<Graphic*>(graphic));
    r.screenPosition = p;
    r.sortingOrder = order;
    r.depth = depth;
    return r;
}

void EventSystem::RaycastAll(glm::vec2 p, std::vector<RaycastResult>& out) {
    out.clear();
    if (!TargetsCurrent()) BuildTargets();
    std::size_t from = 0;
    while (const Target* t = Hit(p, from)) out.push_back(ResultOf(t->graphic, t->node, p, t->order, t->depth));
}

RaycastResult EventSystem::Raycast(glm::vec2 p) {
    if (!TargetsCurrent()) BuildTargets();
    std::size_t from = 0;
    const Target* t = Hit(p, from);
    return t ? ResultOf(t->graphic, t->node, p, t->order, t->depth) : RaycastResult{};
}

// --- delivery --------------------------------------------------------------------------------

void EventSystem::Frame() {
    if (Current() != this) return;
    Engine* engine = Engine::Current();
    if (!engine) return;
    Input& input = engine->GetService<Input>();
    // A copy: a handler may push events (they wait for the next frame) or end this system.
    std::vector<InputEvent> events = input.GetEvents();
    WeakRef<Component> self(this);
    for (const InputEvent& e : events) {
        if (!self.Get()) return;
        Process(e);
    }
    if (Node* selected = mSelected.Get())
        Execute<IUpdateSelectedHandler>(selected, [](IUpdateSelectedHandler& h) { h.OnUpdateSelected(); });
}

std::shared_ptr<PointerEventData> EventSystem::PointerFor(const InputEvent& e) {
    int id = e.touch ? e.pointerId : -1 - std::clamp(e.button, 0, 2);
    auto& slot = mPointers[id];
    if (!slot) {
        slot = PointerEventData::New();
        slot->pointerId = id;
        slot->button = e.touch ? PointerEventData::LEFT : std::clamp(e.button, 0, 2);
        slot->position = e.position;
    }
    return slot;
}

void EventSystem::Process(const InputEvent& e) {
    switch (e.type) {
    case InputEventType::PointerDown:
    case InputEventType::PointerUp:
    case InputEventType::PointerMove:
    case InputEventType::Wheel: break;
    default: return;
    }
    if (e.type == InputEventType::PointerMove && !e.touch) {
        // The mouse moves as one: every held button's record follows, and the left one hovers.
        for (int b = 0; b < 3; ++b) {
            InputEvent each = e;
            each.button = b;
            auto data = PointerFor(each);
            if (b != 0 && !data->pointerPress.Get() && !data->dragging && !data->pointerDrag.Get()) continue;
            data->delta = e.position - data->position;
            data->position = e.position;
            data->scrollDelta = glm::vec2(0.0f);
            data->pointerCurrentRaycast = Raycast(e.position);
            if (b == 0) UpdateHover(*data, data->pointerCurrentRaycast.node.Get());
            Move(*data);
        }
        return;
    }
    auto data = PointerFor(e);
    std::shared_ptr<PointerEventData> keep = data;  // a handler may end this system
    data->delta = e.position - data->position;
    data->position = e.position;
    data->scrollDelta = glm::vec2(0.0f);
    data->pointerCurrentRaycast = Raycast(e.position);
    Node* over = data->pointerCurrentRaycast.node.Get();
    switch (e.type) {
    case InputEventType::PointerDown:
        if (e.touch || e.button == 0) UpdateHover(*data, over);
        Press(*data);
        break;
    case InputEventType::PointerMove:
        UpdateHover(*data, over);
        Move(*data);
        break;
    case InputEventType::PointerUp:
        Release(*data);
        // A finger that lifts hovers nothing any more.
        UpdateHover(*data, e.touch ? nullptr : over);
        break;
    case InputEventType::Wheel:
        data->scrollDelta = e.scroll;
        Scroll(*data);
        data->scrollDelta = glm::vec2(0.0f);
        break;
    default: break;
    }
}

void EventSystem::UpdateHover(PointerEventData& data, Node* now) {
    std::vector<WeakRef<Node>>& old = mHovered[data.pointerId];
    std::vector<Node*> chain;
    for (Node* n = now; n; n = n->GetParent()) chain.push_back(n);
    auto inChain = [&](Node* n) { return std::find(chain.begin(), chain.end(), n) != chain.end(); };
    std::vector<WeakRef<Node>> previous = std::move(old);
    old.clear();
    data.pointerEnter = WeakRef<Node>(now);
    data.enterEventCamera = WeakRef<Camera>();  // every canvas here is a screen overlay
    for (auto& ref : previous) {
        Node* n = ref.Get();
        if (n && !inChain(n)) Execute<IPointerExitHandler>(n, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
    std::vector<InstanceId> before;
    for (auto& ref : previous) before.push_back(ref.Id());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Node* n = *it;
        WeakRef<Node> ref(n);
        if (!ref.Get()) continue;
        mHovered[data.pointerId].push_back(ref);
        if (std::find(before.begin(), before.end(), ref.Id()) == before.end())
            Execute<IPointerEnterHandler>(n, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
}

void EventSystem::Press(PointerEventData& data) {
    Node* over = data.pointerCurrentRaycast.node.Get();
    data.eligibleForClick = true;
    data.delta = glm::vec2(0.0f);
    data.dragging = false;
    data.used = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    data.pressEventCamera = data.enterEventCamera;
    data.rawPointerPress = WeakRef<Node>(over);

    // Everything the press decides is fixed before any handler runs.
    Node* down = HandlerNode<IPointerDownHandler>(over);
    Node* click = HandlerNode<IPointerClickHandler>(over);
    Node* drag = HandlerNode<IDragHandler>(over);
    Node* select = HandlerNode<ISelectHandler>(over);
    Node* press = down ? down : click;

    double now = Time::UnscaledElapsed();
    if (press && data.lastPress.Get() == press && now - data.clickTime < MULTI_CLICK_TIME)
        ++data.clickCount;
    else
        data.clickCount = 1;
    data.clickTime = now;
    data.pointerPress = WeakRef<Node>(press);
    data.lastPress = WeakRef<Node>(press);
    data.pointerClick = WeakRef<Node>(click);
    data.pointerDrag = WeakRef<Node>(drag);

    if (over || GetSelected()) SetSelected(select);
    if (down) Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    if (Node* d = data.pointerDrag.Get())
        Execute<IInitializePotentialDragHandler>(
            d, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void EventSystem::Move(PointerEventData& data) {
    Node* drag = data.pointerDrag.Get();
    if (!drag) {
        if (data.dragging) data.dragging = false;  // the dragging node went away
        return;
    }
    if (!data.dragging) {
        float moved = glm::length(data.position - data.pressPosition);
        if (data.useDragThreshold && moved < GetDragThreshold()) return;
        data.dragging = true;
        data.eligibleForClick = false;  // a drag is no click
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        drag = data.pointerDrag.Get();
        if (!drag) return;
    }
    if (data.IsPointerMoving()) Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::Release(PointerEventData& data) {
    Node* over = data.pointerCurrentRaycast.node.Get();
    if (Node* press = data.pointerPress.Get())
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (data.eligibleForClick) {
        Node* click = data.pointerClick.Get();
        if (click && HandlerNode<IPointerClickHandler>(data.pointerCurrentRaycast.node.Get()) == click)
            Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    }
    if (data.dragging) {
        over = data.pointerCurrentRaycast.node.Get();
        if (Node* drop = HandlerNode<IDropHandler>(over))
            Execute<IDropHandler>(drop, [&](IDropHandler& h) { h.OnDrop(data); });
        if (Node* drag = data.pointerDrag.Get())
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    }
    data.eligibleForClick = false;
    data.dragging = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    data.pointerClick.Reset();
    data.pointerDrag.Reset();
}

void EventSystem::Scroll(PointerEventData& data) {
    if (Node* target = HandlerNode<IScrollHandler>(data.pointerCurrentRaycast.node.Get()))
        Execute<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(data); });
}

void EventSystem::SetSelected(Node* node) {
    Node* old = mSelected.Get();
    if (old == node) return;
    mSelected = WeakRef<Node>(node);
    if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    if (node && mSelected.Get() == node) Execute<ISelectHandler>(node, [](ISelectHandler& h) { h.OnSelect(); });
}

}  // namespace hearth::engine
