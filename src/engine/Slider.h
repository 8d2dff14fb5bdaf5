#pragma once
// A slider: a value between minValue and maxValue (whole numbers only when wholeNumbers),
// shown by the fill rect (its anchors span the value's fraction, or its fill amount when it is a
// filled Image) and the handle rect (anchored at the value), along `direction`. Pressing on the
// slider jumps the value to the point pressed (pressing the handle keeps the grab offset); dragging
// follows the pointer. onValueChanged(value) fires on every change of the value. Owned by its
// node; main thread only.
#include <glm/vec2.hpp>

#include "engine/EventHandlers.h"
#include "engine/Object.h"
#include "engine/Selectable.h"
#include "engine/Signal.h"

namespace hearth::engine {

class UIRect;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Signal<float> onValueChanged;

    float GetMinValue() const { return mMin; }
    void SetMinValue(float v);
    float GetMaxValue() const { return mMax; }
    void SetMaxValue(float v);
    bool GetWholeNumbers() const { return mWhole; }
    void SetWholeNumbers(bool whole);
    float GetValue() const { return mValue; }
    // Clamped to the range (and rounded for whole numbers); fires onValueChanged when it moved.
    void SetValue(float value, bool notify = true);
    float GetNormalizedValue() const;
    void SetNormalizedValue(float v);
    Direction GetDirection() const { return mDirection; }
    void SetDirection(Direction d);
    void SetFillRect(WeakRef<Node> node);
    void SetHandleRect(WeakRef<Node> node);
    Node* GetFillRect() const { return mFill.Get(); }
    Node* GetHandleRect() const { return mHandle.Get(); }

    void OnPointerDown(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnInitializePotentialDrag(PointerEventData& event) override;
    void OnEnable() override;

private:
    int Axis() const { return mDirection == Direction::LeftToRight || mDirection == Direction::RightToLeft ? 0 : 1; }
    bool Reversed() const { return mDirection == Direction::RightToLeft || mDirection == Direction::TopToBottom; }
    float Clamp(float v) const;
    void UpdateVisuals();
    void UpdateDrag(PointerEventData& event);
    UIRect* ClickRect() const;

    float mMin = 0, mMax = 1, mValue = 0;
    bool mWhole = false;
    Direction mDirection = Direction::LeftToRight;
    WeakRef<Node> mFill, mHandle;
    glm::vec2 mOffset{0.0f};
};

}  // namespace hearth::engine
