/*
 * Runs the shared half of a virtualized list: it finds the scroll view, makes and repairs the pool
 * and decides when a change is applied, while the concrete layouts supply the geometry through
 * virtual methods. Scroll events enter at OnClipMove and requests at the public setters; both lead
 * to passes over the pool that may call the callbacks. While mPassDepth is above zero, Defer turns
 * a request into a bit in mPending, which AfterPass applies once the outermost pass has ended.
 * mChildren and mPlaces share one index, so they must grow and be cleared together.
 */
#include "ui/UILayout.h"

#include <algorithm>
#include <cmath>
#include <glm/vec3.hpp>

#include "app/Util.h"
#include "engine/Node.h"
#include "engine/NodeClone.h"
#include "engine/NodeTemplate.h"
#include "engine/ScrollView.h"
#include "engine/UIRect.h"

namespace hearth {

using engine::Node;
using engine::UIRect;

namespace {
// Calls a copy of the slot: the callback may replace or clear its own slot while it runs.
template <class Fn, class... Args>
void CallSlot(const Fn& slot, Args&&... args) {
    if (!slot) return;
    Fn copy = slot;
    copy(std::forward<Args>(args)...);
}
}  // namespace

int UILayout::CheckedCount(int count) {
    if (count >= 0) return count;
    Util::LogWarning("UILayout: data count " + std::to_string(count) + " is negative; 0 is used");
    return 0;
}

void UILayout::Complain(const std::string& what) {
    Util::LogError("UILayout \"" + (GetNode() ? GetNode()->GetName() : std::string()) + "\": " + what);
}

Node* UILayout::PoolItem(std::size_t index) const {
    if (index >= mChildren.size()) return nullptr;
    UIRect* r = mChildren[index].Get();
    return r ? r->GetNode() : nullptr;
}

glm::vec2 UILayout::ViewSize() const {
    UIRect* view = mScrollTrans.Get();
    return view ? view->GetRect().Size() : glm::vec2(0.0f);
}

// --- Passes: callbacks may ask for changes; those wait until the pass is over -----------------

template <class F>
void UILayout::Pass(F&& f) {
    // Depth is a count because passes nest; only the outermost one brings it back to 0 and reaches
    // AfterPass.
    ++mPassDepth;
    f();
    --mPassDepth;
    if (mPassDepth == 0) AfterPass();
}

// True tells the caller to return without acting, because the request was queued or refused; false
// means no pass is running and the caller applies the change itself. Refusing requests while
// deferred work is applied keeps an onUpdate that itself asks for a refresh from looping forever.
bool UILayout::Defer(Pending what) {
    if (mPassDepth == 0) return false;
    if (mApplyingDeferred) {
        Complain("a change asked for while a change from inside onUpdate is applied is ignored");
        return true;
    }
    mPending |= what;
    return true;
}

void UILayout::AfterPass() {
    if (IsDestroyed()) return;
    // The repair runs before the queue is read, so requests made by the callbacks of a replacement
    // item join this round.
    RepairPool();
    if (mPending == NONE && mPendingCount < 0) return;
    const unsigned pending = mPending;
    mPending = NONE;
    if (mPendingCount >= 0) mDataCount = mPendingCount;
    mPendingCount = -1;
    mApplyingDeferred = true;
    // Raised by hand so that the passes opened by BuildPool and Relayout do not reach AfterPass
    // again from in here.
    ++mPassDepth;
    if (pending & REBUILD_POOL) {
        mInvalidateRender = false;
        ClearPool();
        BuildPool();
    }
    // The rebuild comes first so that a relayout places the new items. A relayout also culls, sets
    // the bounds and binds, so a refresh queued beside it is dropped.
    if (pending & RELAYOUT) {
        mInvalidateData = false;
        Relayout();
    } else if (pending & REFRESH) {
        Cull();
        CalculateBounds();
        RefreshContent();
    }
    --mPassDepth;
    mApplyingDeferred = false;
    // Requests made while applying were refused; items destroyed meanwhile are replaced.
    mPending = NONE;
    mPendingCount = -1;
    RepairPool();
}

// A destroyed item is replaced by a fresh one at the same place, so the pool keeps its size and
// the window stays covered.
void UILayout::RepairPool() {
    for (std::size_t i = 0; i < mChildren.size() && !IsDestroyed(); ++i) {
        if (mChildren[i].Get()) continue;
        Util::LogWarning("UILayout \"" + GetNode()->GetName() + "\": item " + std::to_string(i) +
                         " of the pool was destroyed; a new one takes its place");
        Node* node = MakeItem(false);
        UIRect* rect = node ? node->GetRect() : nullptr;
        if (!rect) {
            if (node) node->Destroy();
            continue;  // the template is gone: the slot stays empty, skipped by every pass
        }
        mChildren[i] = rect;
        Place(static_cast<int>(i), rect, mItemAnchor, mPlaces[i]);
        node->SetActive(static_cast<int>(i) < mDataCount);
        // Pass is not used here because it would end in AfterPass, which calls this method.
        // onCreate may destroy the new item, hence the second Get before binding.
        ++mPassDepth;
        CallSlot(onCreate, node);
        if (UIRect* again = mChildren[i].Get()) UpdateItem(again, CalculateIndex(again->GetAnchoredPosition()));
        --mPassDepth;
    }
}

// --- Template and pool -----------------------------------------------------------------------

void UILayout::SetItemRenderer(std::shared_ptr<engine::NodeTemplate> itemTemplate) {
    if (itemTemplate == mItemTemplate && !mItemRenderer.Id()) return;
    mItemTemplate = std::move(itemTemplate);
    mItemRenderer.Reset();
    InvalidateRender();
}

void UILayout::SetItemRenderer(Node* node) {
    // Ids are compared because the id stays set after the node is gone; BuildPool relies on the
    // same thing to tell a destroyed item node from one that was not set.
    if (node && node->GetInstanceID() == mItemRenderer.Id() && !mItemTemplate) return;
    mItemRenderer = node;
    mItemTemplate.reset();
    InvalidateRender();
}

Node* UILayout::MakeItem(bool logMissingRect) {
    UIRect* content = mContent.Get();
    Node* parent = content ? content->GetNode() : GetNode();
    Node* node = nullptr;
    if (mItemTemplate)
        node = Util::AddChild(parent, mItemTemplate.get());
    else if (Node* live = mItemRenderer.Get())
        node = engine::Instantiate(live, parent);
    // An instance without a UI rect cannot be placed, so it is destroyed here and callers get
    // null.
    if (node && !node->GetRect()) {
        if (logMissingRect) Complain("the item template \"" + node->GetName() + "\" has no UI rect; no items are made");
        node->Destroy();
        return nullptr;
    }
    return node;
}

void UILayout::ClearPool() {
    for (auto& item : mChildren)
        if (UIRect* r = item.Get()) r->GetNode()->Destroy();
    mChildren.clear();
    mPlaces.clear();
}

void UILayout::BuildPool() {
    if (!mItemTemplate && !mItemRenderer.Get()) {
        if (mItemRenderer.Id()) Complain("the item node was destroyed; no items are made");
        return;
    }
    if (!mScrollTrans.Get()) return;  // reported at first activation
    const int count = CalculateChindrenCount();
    Pass([&] {
        for (int i = 0; i < count && !IsDestroyed(); ++i) {
            Node* node = MakeItem(true);
            if (!node) return;
            UIRect* rect = node->GetRect();
            node->SetActive(i < mDataCount);
            // Both lists are filled before onCreate runs, so an item destroyed by the callback
            // still owns a slot that the repair after the pass can refill.
            mChildren.emplace_back(rect);
            mPlaces.push_back(rect->GetAnchoredPosition());
            CallSlot(onCreate, node);
        }
    });
}

void UILayout::InvalidateRender() {
    mInvalidateRender = true;
    // Before activation the flag alone waits for StartBase. Inside a pass the rebuild is queued,
    // since it would swap the items under the loop that is walking them.
    if (!mIsStart || Defer(REBUILD_POOL)) return;
    mInvalidateRender = false;
    ClearPool();
    BuildPool();
}

// --- Data --------------------------------------------------------------------------------------

void UILayout::Cull() {
    // Compares pool slots, not data indices, with N: with 6 items and N = 4, slots 4 and 5 go
    // inactive. The RefreshContent methods do not pull inactive items back from beyond the end.
    for (std::size_t i = 0; i < mChildren.size(); ++i)
        if (UIRect* r = mChildren[i].Get()) r->GetNode()->SetActive(static_cast<int>(i) < mDataCount);
}

void UILayout::Relayout() {
    Cull();
    CalculateBounds();
    Pass([&] { ResetContent(); });
}

void UILayout::SetDataCount(int count) {
    count = CheckedCount(count);
    mInvalidateData = true;
    if (mIsStart && mPassDepth > 0) {
        if (Defer(RELAYOUT)) {
            // The running pass goes on with the old count; the last count given during the pass
            // wins.
            if (!mApplyingDeferred) mPendingCount = count;
            return;
        }
    }
    mDataCount = count;
    if (!mIsStart) return;
    mInvalidateData = false;
    Relayout();
}

void UILayout::InvalidateData() {
    mInvalidateData = true;
    if (!mIsStart || Defer(RELAYOUT)) return;
    mInvalidateData = false;
    Relayout();
}

void UILayout::InvalidateBounds() {
    if (mIsStart) CalculateBounds();
}

void UILayout::Refresh() {
    if (!mIsStart) {
        mInvalidateData = true;  // laid out at first activation
        return;
    }
    // Unlike Relayout, a refresh rebinds without scrolling back to the start.
    if (Defer(REFRESH)) return;
    Cull();
    CalculateBounds();
    Pass([&] { RefreshContent(); });
}

void UILayout::Rebuild() {
    if (!mIsStart) {
        mInvalidateData = true;
        return;
    }
    if (Defer(RELAYOUT)) return;
    Relayout();
}

void UILayout::Clear() {
    // Not deferred: in the middle of a pass, UpdateItem stops calling onUpdate at once. The
    // content keeps its size because the bounds are not recalculated.
    mDataCount = 0;
    Cull();
}

void UILayout::UpdateItem(UIRect* item, int index) {
    // The index is 0-based up to here and 1-based in the callback: with N = 20, index 19 arrives
    // as 20 and index 20 is dropped.
    if (mDataCount != 0 && index < mDataCount && onUpdate && item) CallSlot(onUpdate, item->GetNode(), index + 1);
}

// --- Placement ------------------------------------------------------------------------------

void UILayout::Place(int i, UIRect* item, glm::vec2 anchor, glm::vec2 position) {
    mItemAnchor = anchor;
    item->SetAnchorMin(anchor);
    item->SetAnchorMax(anchor);
    item->SetPivot(anchor);
    MoveItem(i, item, position);
}

void UILayout::MoveItem(int i, UIRect* item, glm::vec2 position) {
    item->SetAnchoredPosition(position);
    if (i >= 0 && static_cast<std::size_t>(i) < mPlaces.size()) mPlaces[static_cast<std::size_t>(i)] = position;
}

int UILayout::SpansOutside(float d, float extents) {
    // An empty pool has extents 0, which would divide by zero below; the negated test also catches
    // NaN.
    if (!(extents > 0.0f)) return 0;
    // With extents 300, one span is 600: d = 320 is 20 beyond and gives 1 span, d = 1300 is 1000
    // beyond and gives ceil(1.67) = 2.
    float beyond = d < -extents ? -extents - d : d > extents ? d - extents : 0.0f;
    if (beyond <= 0.0f) return 0;
    return std::max(1, static_cast<int>(std::ceil(beyond / (2.0f * extents))));
}

glm::vec2 UILayout::CalculateCenter() {
    UIRect* view = mScrollTrans.Get();
    UIRect* content = mContent.Get();
    if (!view || !content) return glm::vec2(0.0f);
    glm::vec2 size = view->GetRect().Size(), pivot = view->GetPivot();
    // Corners relative to the view's pivot: a 200 by 400 view with pivot (0.5, 1) gives (-100, 0)
    // and (100, -400). Their midpoint is then expressed in the content's space, where the items'
    // positions are measured.
    glm::vec3 topLeft(-size.x * pivot.x, size.y * (1.0f - pivot.y), 0.0f);
    glm::vec3 bottomRight(size.x * (1.0f - pivot.x), -size.y * pivot.y, 0.0f);
    glm::vec3 a = content->InverseTransformPoint(view->TransformPoint(topLeft));
    glm::vec3 b = content->InverseTransformPoint(view->TransformPoint(bottomRight));
    return glm::vec2((a + b) * 0.5f);
}

// --- Lifecycle --------------------------------------------------------------------------------

void UILayout::OnStart() { StartBase(); }

void UILayout::StartBase() {
    Node* self = GetNode();
    engine::ScrollView* scroll = nullptr;
    for (Node* n = self; n && !scroll; n = n->GetParent()) scroll = n->Get<engine::ScrollView>();
    mScroll = scroll;
    if (scroll) {
        // The listener holds a weak reference, so an event that arrives after the layout is gone
        // finds null.
        engine::WeakRef<engine::Component> me(this);
        mScrollHandle = scroll->onValueChanged.AddListener([me](glm::vec2) {
            if (auto* layout = static_cast<UILayout*>(me.Get())) layout->OnClipMove();
        });
        mScrollTrans = scroll->GetNode()->GetRect();
    } else {
        Complain("no scroll view on the node or above it; the list stays empty");
    }
    mContent = self->GetRect();
    // Set before the pool is built, so that changes asked for in onCreate are queued by Defer
    // instead of only being marked.
    mIsStart = true;
    if (mInvalidateRender) {
        mInvalidateRender = false;
        ClearPool();
        BuildPool();
    }
    // A relayout asked for in onCreate has already run in AfterPass and cleared this flag, so the
    // data is not laid out twice.
    if (mInvalidateData) {
        mInvalidateData = false;
        Relayout();
    }
}

void UILayout::OnClipMove() {
    if (!mIsStart || IsDestroyed()) return;
    Pass([&] { UpdateContent(); });
}

void UILayout::OnDestroy() {
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->onValueChanged.RemoveListener(mScrollHandle);
    onCreate = nullptr;
    onUpdate = nullptr;
}

}  // namespace hearth
