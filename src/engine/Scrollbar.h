#pragma once
// A scroll bar: a handle (handleRect) inside its parent rect, `size` of the bar long (0..1) at
// `value` (0..1) along `direction`; numberOfSteps > 1 snaps the value to that many positions.
// Dragging the handle or pressing beside it moves the value; onValueChanged(value) fires on
// every change. Owned by its node; main thread only.
#include <glm/vec2.hpp>

#include "engine/EventHandlers.h"
#include "engine/Object.h"
#include "engine/Selectable.h"
#include "engine/Signal.h"

namespace hearth::engine {

class UIRect;

class Scrollbar : public Selectable,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Signal<float> onValueChanged;

    float GetValue() const { return mValue; }
    void SetValue(float value, bool notify = true);
    float GetSize() const { return mSize; }
    void SetSize(float size);
    int GetNumberOfSteps() const { return mSteps; }
    void SetNumberOfSteps(int steps);
    Direction GetDirection() const { return mDirection; }
    void SetDirection(Direction d);
    void SetHandleRect(WeakRef<Node> node);
    Node* GetHandleRect() const { return mHandle.Get(); }

    void OnPointerDown(PointerEventData& event) override;
    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnInitializePotentialDrag(PointerEventData& event) override;
    void OnEnable() override;

private:
    int Axis() const { return mDirection == Direction::LeftToRight || mDirection == Direction::RightToLeft ? 0 : 1; }
    bool Reversed() const { return mDirection == Direction::RightToLeft || mDirection == Direction::TopToBottom; }
    void UpdateVisuals();
    void DragTo(PointerEventData& event);
    UIRect* Container() const;

    float mValue = 0, mSize = 0.2f;
    int mSteps = 0;
    Direction mDirection = Direction::LeftToRight;
    WeakRef<Node> mHandle;
    glm::vec2 mOffset{0.0f};
};

}  // namespace hearth::engine
