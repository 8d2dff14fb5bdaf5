// The Lua listeners, the host click listener and the event bus.
#include <algorithm>
#include <utility>

#include "engine/Camera.h"

#include "engine/Dropdown.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/RectUtility.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "script/LuaRuntime.h"
#include "ui/DragListener.h"
#include "ui/EventLib.h"
#include "ui/EventListener.h"
#include "ui/LuaListener.h"
#include "ui/PointerListener.h"
#include "ui/UIListener.h"

namespace hearth {

using engine::Node;
using engine::PointerEventData;

std::shared_ptr<PointerEventData> ShareEvent(PointerEventData& event) {
    if (auto shared = event.weak_from_this().lock()) return shared;
    return std::make_shared<PointerEventData>(event);
}

namespace {

// Calls a set function: the reference is copied first, so the Lua function may replace or
// clear its own field (or destroy the node) while it runs.
template <class... A>
void CallSet(const lua::LuaFunctionPtr& fn, const A&... args) {
    if (!fn) return;
    lua::LuaFunctionPtr keep = fn;
    lua::Call(*keep, args...);
}

template <class T>
T* WithData(T* listener, std::any data) {
    if (listener) listener->data = std::move(data);
    return listener;
}

}  // namespace

// --- LuaListener -----------------------------------------------------------------------------

LuaListener* LuaListener::Get(Node* node, std::any data) { return WithData(Get(node), std::move(data)); }
LuaListener* LuaListener::Get(engine::Transform* t, std::any data) { return WithData(Get(t), std::move(data)); }
LuaListener* LuaListener::Get(engine::Component* c, std::any data) { return WithData(Get(c), std::move(data)); }

void LuaListener::OnPointerClick(PointerEventData& event) { CallSet(onClick, GetNode(), data, ShareEvent(event)); }

void LuaListener::OnStart() { CallSet(onStart, data); }

void LuaListener::OnDestroy() {
    if (lua::LuaFunctionPtr fn = std::exchange(onDestroy, nullptr)) lua::Call(*fn, data);
    onStart = nullptr;
    onClick = nullptr;
    onDestroy = nullptr;  // set again by the function itself: released all the same
    data.reset();
}

// --- PointerListener -------------------------------------------------------------------------

PointerListener* PointerListener::Get(Node* node, std::any data) { return WithData(Get(node), std::move(data)); }
PointerListener* PointerListener::Get(engine::Transform* t, std::any data) { return WithData(Get(t), std::move(data)); }
PointerListener* PointerListener::Get(engine::Component* c, std::any data) { return WithData(Get(c), std::move(data)); }

void PointerListener::OnPointerDown(PointerEventData& event) {
    CallSet(PointerDown, GetNode(), ShareEvent(event), data);
}
void PointerListener::OnPointerUp(PointerEventData& event) { CallSet(PointerUp, GetNode(), ShareEvent(event), data); }

void PointerListener::OnDestroy() {
    PointerDown = nullptr;
    PointerUp = nullptr;
}

// --- DragListener ----------------------------------------------------------------------------

void DragListener::OnBeginDrag(PointerEventData& event) { CallSet(onBeginDrag, GetNode(), ShareEvent(event)); }

void DragListener::OnDrag(PointerEventData& event) {
    if (!onDrag) return;
    if (!mParentTaken) {
        mParentTaken = true;
        Node* p = GetNode() ? GetNode()->GetParent() : nullptr;
        parent = engine::WeakRef<engine::UIRect>(p ? p->GetRect() : nullptr);
    }
    glm::vec2 local;
    if (engine::ScreenPointToLocalPointInRectangle(parent.Get(), event.position, event.enterEventCamera.Get(), local))
        pos = local;
    CallSet(onDrag, GetNode(), ShareEvent(event), pos);
}

void DragListener::OnEndDrag(PointerEventData& event) { CallSet(onEndDrag, GetNode(), ShareEvent(event)); }
void DragListener::OnDrop(PointerEventData& event) { CallSet(onDrop, GetNode(), ShareEvent(event)); }

void DragListener::OnDestroy() {
    onBeginDrag = nullptr;
    onDrag = nullptr;
    onEndDrag = nullptr;
    onDrop = nullptr;
}

// --- UIListener ------------------------------------------------------------------------------

UIListener* UIListener::Get(Node* node, std::any data) { return WithData(Get(node), std::move(data)); }
UIListener* UIListener::Get(engine::Transform* t, std::any data) { return WithData(Get(t), std::move(data)); }
UIListener* UIListener::Get(engine::Component* c, std::any data) { return WithData(Get(c), std::move(data)); }

namespace {

// Routes a widget's signal to the listener's field, read at the time of each event; the route
// ends with the listener (a weak reference) and is taken off the widget when the listener goes.
template <class W, class S, class... A>
std::function<void()> Route(W* widget, S& signal, UIListener* self, lua::LuaFunctionPtr UIListener::*field) {
    engine::WeakRef<engine::Component> me(self);
    int handle = signal.AddListener([me, field](A... args) {
        auto* l = static_cast<UIListener*>(me.Get());
        if (l) CallSet(l->*field, args..., l->data);
    });
    engine::WeakRef<engine::Component> owner(widget);
    return [owner, &signal, handle] {
        if (owner.Get()) signal.RemoveListener(handle);
    };
}

}  // namespace

void UIListener::OnStart() {
    Node* node = GetNode();
    if (!node) return;
    if (auto* input = node->Get<engine::InputField>()) {
        std::function<void()> a, b;
        if (onChange)
            a = Route<engine::InputField, decltype(input->onValueChanged), std::string>(input, input->onValueChanged,
                                                                                        this, &UIListener::onChange);
        if (onSubmit)
            b = Route<engine::InputField, decltype(input->onEndEdit), std::string>(input, input->onEndEdit, this,
                                                                                   &UIListener::onSubmit);
        mUnwire = [a, b] {
            if (a) a();
            if (b) b();
        };
    } else if (auto* slider = node->Get<engine::Slider>()) {
        mUnwire = Route<engine::Slider, decltype(slider->onValueChanged), float>(slider, slider->onValueChanged, this,
                                                                                 &UIListener::onChange);
    } else if (auto* toggle = node->Get<engine::Toggle>()) {
        mUnwire = Route<engine::Toggle, decltype(toggle->onValueChanged), bool>(toggle, toggle->onValueChanged, this,
                                                                                &UIListener::onChange);
    } else if (auto* scroll = node->Get<engine::ScrollView>()) {
        mUnwire = Route<engine::ScrollView, decltype(scroll->onValueChanged), glm::vec2>(scroll, scroll->onValueChanged,
                                                                                         this, &UIListener::onChange);
    } else if (auto* dropdown = node->Get<engine::Dropdown>()) {
        mUnwire = Route<engine::Dropdown, decltype(dropdown->onValueChanged), int>(dropdown, dropdown->onValueChanged,
                                                                                   this, &UIListener::onChange);
    }
}

void UIListener::OnDestroy() {
    if (auto unwire = std::exchange(mUnwire, nullptr)) unwire();
    onChange = nullptr;
    onSubmit = nullptr;
    data.reset();
}

// --- EventListener ---------------------------------------------------------------------------

void EventListener::OnPointerClick(PointerEventData&) {
    if (onClick) {
        auto keep = onClick;
        keep(GetNode());
    }
}

// --- EventLib --------------------------------------------------------------------------------

EventLib::EventLib(std::string name) : mName(std::move(name)), mHandler(std::make_shared<const List>()) {}

EventLib::Handler EventLib::Make(std::function<void(const std::any&)> fn) {
    return std::make_shared<const std::function<void(const std::any&)>>(std::move(fn));
}

void EventLib::Connect(Handler handler) {
    if (!handler) return;
    std::shared_ptr<const List> seen = mHandler.load();
    for (;;) {
        auto next = std::make_shared<List>(*seen);
        next->push_back(handler);
        if (mHandler.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) return;
    }
}

void EventLib::Disconnect(const Handler& handler) {
    std::shared_ptr<const List> seen = mHandler.load();
    for (;;) {
        auto it = std::find(seen->rbegin(), seen->rend(), handler);
        if (it == seen->rend()) return;
        auto next = std::make_shared<List>(*seen);
        next->erase(next->begin() + (std::distance(it, seen->rend()) - 1));
        if (mHandler.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) return;
    }
}

void EventLib::DisconnectAll() {
    // One at a time, first connected first, each removal its own swap.
    for (;;) {
        std::shared_ptr<const List> seen = mHandler.load();
        if (seen->empty()) return;
        Handler first = seen->front();
        for (;;) {
            if (seen->empty() || seen->front() != first) break;  // someone else took it: start over
            auto next = std::make_shared<List>(seen->begin() + 1, seen->end());
            if (mHandler.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) break;
        }
    }
}

void EventLib::Fire(const std::any& data) const {
    std::shared_ptr<const List> list = mHandler.load();
    for (const Handler& h : *list)
        if (h && *h) (*h)(data);
}

std::size_t EventLib::Count() const { return mHandler.load()->size(); }

}  // namespace hearth
