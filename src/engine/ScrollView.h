#pragma once
// A scroll view: drags, flings and wheel-scrolls its `content` rect inside its `viewport`
// (this node when none is set) along the enabled axes.
//
// Movement types: Unrestricted (content goes anywhere), Elastic (it may be pulled past the
// edges, with resistance, and springs back in `elasticity` seconds), Clamped (it stops at the
// edges). After a drag the content keeps its velocity (canvas units per second) when `inertia`
// is on, slowing by `decelerationRate` per second (the fraction of the velocity left after one
// second); StopMovement ends that. A wheel line moves the content scrollSensitivity canvas
// units. The normalized position is (0, 0) with the content's lower-left corner at the
// viewport's lower-left, (1, 1) at the upper-right; scroll bars (horizontalScrollbar,
// verticalScrollbar) follow it and move it. onValueChanged(normalized position) fires once per
// frame in which the content moved or the sizes changed. Steps at the late update with the
// unscaled frame time. Owned by its node; main thread only.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/EventHandlers.h"
#include "engine/Object.h"
#include "engine/Rect.h"
#include "engine/Signal.h"

namespace hearth::engine {

class Scrollbar;
class UIRect;

class ScrollView : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Signal<glm::vec2> onValueChanged;

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 20.0f;  // canvas units per wheel line

    void SetContent(WeakRef<Node> node) { mContent = node; }
    Node* GetContent() const { return mContent.Get(); }
    void SetViewport(WeakRef<Node> node) { mViewport = node; }
    Node* GetViewport() const;
    void SetHorizontalScrollbar(WeakRef<Node> node);
    void SetVerticalScrollbar(WeakRef<Node> node);
    Node* GetHorizontalScrollbar() const { return mHBar.Get(); }
    Node* GetVerticalScrollbar() const { return mVBar.Get(); }

    glm::vec2 GetVelocity() const { return mVelocity; }
    void SetVelocity(glm::vec2 v) { mVelocity = v; }
    void StopMovement() { mVelocity = glm::vec2(0.0f); }
    bool IsDragging() const { return mDragging; }

    // Measures the content and the view again (after their rects changed outside a frame).
    void RecalculateBounds() { UpdateBounds(); }

    glm::vec2 GetNormalizedPosition();
    void SetNormalizedPosition(glm::vec2 p);
    float GetHorizontalNormalizedPosition() { return GetNormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v) { SetAxis(v, 0); }
    float GetVerticalNormalizedPosition() { return GetNormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v) { SetAxis(v, 1); }

    void OnInitializePotentialDrag(PointerEventData& event) override;
    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;
    void OnScroll(PointerEventData& event) override;
    void OnLateUpdate() override;
    void OnDisable() override;

private:
    UIRect* ViewRect() const;
    UIRect* ContentRect() const;
    void UpdateBounds();
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    void SetContentPosition(glm::vec2 position);
    void SetAxis(float value, int axis);
    void UpdateScrollbars(glm::vec2 offset);
    void WireScrollbar(Scrollbar* bar, int axis, int& handle);

    WeakRef<Node> mContent, mViewport, mHBar, mVBar;
    int mHBarHandle = 0, mVBarHandle = 0;
    Rect mViewBounds, mContentBounds, mPrevView, mPrevContent;
    glm::vec2 mVelocity{0.0f};
    glm::vec2 mPointerStart{0.0f}, mContentStart{0.0f}, mPrevPosition{0.0f};
    bool mDragging = false;
    bool mHasPrev = false;
    bool mUpdatingBars = false;
};

}  // namespace hearth::engine
