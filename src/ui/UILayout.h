#pragma once
// A virtualized list on the content node of a scroll view: a small pool of item nodes, made from
// an item template (a node template asset, or a live node that is copied), covers the visible
// window plus one row or column. As the content scrolls, an item that leaves the window moves by
// the pool's whole span to the other side and Lua binds it to the entry of its new index through
// onUpdate(item, index), indices 1..N. The four concrete layouts (UILayoutVertical,
// UILayoutHorizontal, UILayoutVerticalTiled, UILayoutHorizontalTiled) place the items.
//
// Cycle: before the layout is first active every change is only marked; at first activation
// the pool is built (when marked), then the data is laid out (when marked), then the layout
// fixes the scroll view's axes and the content's anchors. From then on every change is applied
// inside the call. Changes asked for from inside onCreate/onUpdate (SetDataCount, Refresh,
// Rebuild, InvalidateData, InvalidateRender, a new ItemRenderer) are applied once, right after
// the pass that called the callback. An item destroyed by a callback is replaced at its place
// right after the pass, so the pool keeps its size.
//
// Units: canvas units; positions are the items' anchored positions in the content. Owned by its
// node; the callbacks are released when the layout is destroyed. Main thread only.
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Padding.h"

namespace hearth::engine {
class Node;
class NodeTemplate;
class ScrollView;
class UIRect;
}  // namespace hearth::engine

namespace hearth {

class UILayout : public engine::Component {
public:
    std::function<void(engine::Node*)> onCreate;
    std::function<void(engine::Node*, int)> onUpdate;
    engine::Padding padding;

    // The item template: a node template asset or a live node (copied per item). The same one
    // again does nothing; another one rebuilds the pool at once when active (not positioned
    // until the next data re-layout).
    void SetItemRenderer(std::shared_ptr<engine::NodeTemplate> itemTemplate);
    void SetItemRenderer(engine::Node* node);
    const std::shared_ptr<engine::NodeTemplate>& GetItemTemplate() const { return mItemTemplate; }
    engine::Node* GetItemNode() const { return mItemRenderer.Get(); }

    int GetDataCount() const { return mDataCount; }
    // Only stores N (a negative count is stored as 0, with a warning): nothing moves.
    void StoreDataCount(int count) { mDataCount = CheckedCount(count); }
    // Stores N and re-lays out the data: cull, bounds, reset (scrolls back to the start).
    void SetDataCount(int count);

    void InvalidateRender();
    void InvalidateData();
    void InvalidateBounds();
    void Refresh();
    void Rebuild();
    void Clear();

    // Inspection (tests, tools): the pooled items in pool order (null where one is gone).
    std::size_t PoolSize() const { return mChildren.size(); }
    engine::Node* PoolItem(std::size_t index) const;
    bool IsStarted() const { return mIsStart; }
    // Logs an error line naming this layout's node.
    void Complain(const std::string& what);

    void OnStart() override;
    void OnDestroy() override;

protected:
    // The first-active step of a concrete layout: the base step, then axes and anchors.
    void StartBase();
    virtual glm::vec2 CalculateCenter();
    virtual int CalculateChindrenCount() = 0;
    virtual int CalculateIndex(glm::vec2 pos) = 0;
    virtual float CalculateExtents() = 0;
    virtual void CalculateBounds() = 0;
    virtual void UpdateContent() = 0;
    virtual void ResetContent() = 0;
    virtual void RefreshContent() = 0;
    virtual void UpdateItem(engine::UIRect* item, int index);

    // Helpers for the concrete layouts.
    engine::ScrollView* Scroll() const { return mScroll.Get(); }
    engine::UIRect* ScrollRect() const { return mScrollTrans.Get(); }
    engine::UIRect* Content() const { return mContent.Get(); }
    glm::vec2 ViewSize() const;
    // The live items, in pool order, with their pool index.
    template <class F>
    void ForEachItem(F&& f) {
        for (std::size_t i = 0; i < mChildren.size() && !IsDestroyed(); ++i)
            if (engine::UIRect* r = mChildren[i].Get()) f(r, static_cast<int>(i));
    }
    int ItemCount() const { return static_cast<int>(mChildren.size()); }
    // Sets the anchors and pivot (one point) and the anchored position of the item at pool index i.
    void Place(int i, engine::UIRect* item, glm::vec2 anchor, glm::vec2 position);
    void MoveItem(int i, engine::UIRect* item, glm::vec2 position);
    // How many whole spans (2 × extents) an item `d` units from the window's centre must move
    // to come back within `extents` of it: 0 inside, 1 at a steady scroll, more after a jump.
    static int SpansOutside(float d, float extents);

    int mDataCount = 0;

private:
    enum Pending : unsigned { NONE = 0, REFRESH = 1, RELAYOUT = 2, REBUILD_POOL = 4 };

    static int CheckedCount(int count);
    void OnClipMove();
    void ClearPool();
    void BuildPool();
    void Cull();
    void Relayout();  // cull, bounds, reset
    // Runs one pass that may call Lua; changes asked for inside it are applied after it.
    template <class F>
    void Pass(F&& f);
    bool Defer(Pending what);
    void AfterPass();
    void RepairPool();
    engine::Node* MakeItem(bool logMissingRect);

    engine::WeakRef<engine::ScrollView> mScroll;
    engine::WeakRef<engine::UIRect> mScrollTrans;
    engine::WeakRef<engine::UIRect> mContent;
    std::shared_ptr<engine::NodeTemplate> mItemTemplate;
    engine::WeakRef<engine::Node> mItemRenderer;
    bool mIsStart = false;
    bool mInvalidateRender = false;
    bool mInvalidateData = false;
    std::vector<engine::WeakRef<engine::UIRect>> mChildren;
    // Where each pooled item was last placed: a replacement for a destroyed item goes there.
    std::vector<glm::vec2> mPlaces;
    glm::vec2 mItemAnchor{0.5f, 1.0f};
    int mScrollHandle = 0;
    int mPassDepth = 0;
    unsigned mPending = NONE;
    int mPendingCount = -1;  // a count given to SetDataCount inside a pass, or -1
    bool mApplyingDeferred = false;
};

}  // namespace hearth
