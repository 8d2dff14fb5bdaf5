#include "engine/Selectable.h"

#include <cmath>

#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/PointerEventData.h"
#include "engine/RectUtility.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/UIRect.h"

namespace hearth::engine {

// --- Selectable ------------------------------------------------------------------------------

void Selectable::SetInteractable(bool interactable) {
    if (interactable == mInteractable) return;
    mInteractable = interactable;
    if (!interactable) mPressed = false;
    Refresh();
}

bool Selectable::IsInteractable() const {
    return mInteractable && (!GetNode() || CanvasGroup::EffectiveInteractable(GetNode()));
}

Graphic* Selectable::GetTargetGraphic() const {
    if (Graphic* g = mTarget.Get()) return g;
    if (Node* n = mTargetNode.Get()) return n->Get<Graphic>();
    return GetNode() ? GetNode()->Get<Graphic>() : nullptr;
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    if (Graphic* old = GetTargetGraphic(); old && old != graphic) old->SetTint(glm::vec4(1.0f));
    mTarget = WeakRef<Graphic>(graphic);
    mNormalSpriteKnown = false;
    Refresh();
}

void Selectable::Refresh() {
    // Pressed shows only while the pressing pointer is over the widget: sliding off shows the
    // release will not click.
    State state = !IsInteractable()     ? State::Disabled
                  : mPressed && mInside ? State::Pressed
                  : mHovered            ? State::Highlighted
                                        : State::Normal;
    bool changed = state != mState;
    mState = state;
    Graphic* target = GetTargetGraphic();
    if (target && transition == Transition::ColorTint) {
        glm::vec4 c = state == State::Disabled      ? disabledColor
                      : state == State::Pressed     ? pressedColor
                      : state == State::Highlighted ? highlightedColor
                                                    : normalColor;
        target->SetTint(c * colorMultiplier);
    } else if (auto* image = dynamic_cast<Image*>(target); image && transition == Transition::SpriteSwap) {
        if (!mNormalSpriteKnown) {
            mNormalSprite = image->GetSprite();
            mNormalSpriteKnown = true;
        }
        const std::shared_ptr<Sprite>& s = state == State::Disabled      ? disabledSprite
                                           : state == State::Pressed     ? pressedSprite
                                           : state == State::Highlighted ? highlightedSprite
                                                                         : mNormalSprite;
        image->SetSprite(s ? s : mNormalSprite);
    }
    if (changed) OnStateChanged();
}

void Selectable::OnPointerDown(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT || !IsInteractable()) return;
    mPressed = true;
    mInside = true;
    Refresh();
}
void Selectable::OnPointerUp(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT) return;
    mPressed = false;
    Refresh();
}
void Selectable::OnPointerEnter(PointerEventData& event) {
    mInside = true;
    if (event.pointerId < 0) mHovered = true;  // fingers do not hover
    Refresh();
}
void Selectable::OnPointerExit(PointerEventData&) {
    mInside = false;
    mHovered = false;
    Refresh();
}
void Selectable::OnDisable() {
    mPressed = false;
    mHovered = false;
    mInside = false;
    if (Graphic* g = GetTargetGraphic(); g && transition == Transition::ColorTint) g->SetTint(glm::vec4(1.0f));
}
void Selectable::OnLateUpdate() {
    bool disabled = !IsInteractable();
    if (disabled != (mState == State::Disabled)) Refresh();
}

// --- Button ----------------------------------------------------------------------------------

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT) return;
    Press();
}

// --- Toggle ----------------------------------------------------------------------------------

Graphic* Toggle::GetGraphic() const {
    Node* n = mGraphicNode.Get();
    return n ? n->Get<Graphic>() : nullptr;
}

void Toggle::SetGraphicNode(WeakRef<Node> node) {
    if (Graphic* old = GetGraphic()) old->SetTint(glm::vec4(1.0f));
    mGraphicNode = node;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = GetGraphic()) g->SetTint(glm::vec4(1.0f, 1.0f, 1.0f, mIsOn ? 1.0f : 0.0f));
}

ToggleGroup* Toggle::GetGroup() const {
    Node* n = mGroupNode.Get();
    return n ? n->Get<ToggleGroup>() : nullptr;
}

void Toggle::SetGroup(ToggleGroup* group) {
    mGroupNode = WeakRef<Node>(group ? group->GetNode() : nullptr);
    if (group && mIsOn) group->NotifyToggleOn(this);
}

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == mIsOn) return;
    ToggleGroup* group = GetGroup();
    if (!on && group && !group->allowSwitchOff && notify && group->ActiveToggles().size() <= 1) return;
    mIsOn = on;
    ShowGraphic();
    if (on && group) group->NotifyToggleOn(this);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT || !IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!mIsOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    Node* self = GetNode();
    if (!self) return out;
    std::vector<Toggle*> all;
    // Toggles name their group; the group finds them among its node's subtree and siblings'.
    Node* scope = self->GetParent() ? self->GetParent() : self;
    scope->GetAllInChildren<Toggle>(all, false);
    for (Toggle* t : all)
        if (t->GetGroup() == this && t->GetIsOn() && t->IsActiveAndEnabled()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    bool keep = allowSwitchOff;
    allowSwitchOff = true;
    for (Toggle* t : ActiveToggles()) t->SetIsOn(false);
    allowSwitchOff = keep;
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
    WeakRef<Component> keep(on);
    for (Toggle* t : ActiveToggles())
        if (t != on) {
            bool allow = allowSwitchOff;
            allowSwitchOff = true;
            t->SetIsOn(false);
            allowSwitchOff = allow;
        }
}

// --- Slider ----------------------------------------------------------------------------------

float Slider::Clamp(float v) const {
    if (!std::isfinite(v)) v = mMin;
    float lo = std::min(mMin, mMax), hi = std::max(mMin, mMax);
    v = std::clamp(v, lo, hi);
    if (mWhole) v = std::round(v);
    return v;
}

void Slider::SetMinValue(float v) {
    mMin = v;
    SetValue(mValue);
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    mMax = v;
    SetValue(mValue);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool whole) {
    mWhole = whole;
    SetValue(mValue);
    UpdateVisuals();
}
void Slider::SetDirection(Direction d) {
    mDirection = d;
    UpdateVisuals();
}
void Slider::SetFillRect(WeakRef<Node> node) {
    mFill = node;
    UpdateVisuals();
}
void Slider::SetHandleRect(WeakRef<Node> node) {
    mHandle = node;
    UpdateVisuals();
}

void Slider::SetValue(float value, bool notify) {
    float v = Clamp(value);
    if (v == mValue) return;
    mValue = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(mValue);
}

float Slider::GetNormalizedValue() const {
    if (mMin == mMax) return 0.0f;
    return std::clamp((mValue - mMin) / (mMax - mMin), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) { SetValue(mMin + (mMax - mMin) * std::clamp(v, 0.0f, 1.0f)); }

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    int axis = Axis();
    float nv = GetNormalizedValue();
    if (Node* fill = mFill.Get()) {
        auto* image = fill->Get<Image>();
        if (image && image->GetType() == Image::Type::Filled) {
            image->SetFillAmount(nv);
        } else if (UIRect* r = fill->GetRect()) {
            glm::vec2 lo = r->GetAnchorMin(), hi = r->GetAnchorMax();
            lo[axis] = Reversed() ? 1.0f - nv : 0.0f;
            hi[axis] = Reversed() ? 1.0f : nv;
            r->SetAnchorMin(lo);
            r->SetAnchorMax(hi);
        }
    }
    if (Node* handle = mHandle.Get())
        if (UIRect* r = handle->GetRect()) {
            glm::vec2 lo = r->GetAnchorMin(), hi = r->GetAnchorMax();
            lo[axis] = hi[axis] = Reversed() ? 1.0f - nv : nv;
            r->SetAnchorMin(lo);
            r->SetAnchorMax(hi);
        }
}

UIRect* Slider::ClickRect() const {
    if (Node* h = mHandle.Get(); h && h->GetParent() && h->GetParent()->GetRect()) return h->GetParent()->GetRect();
    if (Node* f = mFill.Get(); f && f->GetParent() && f->GetParent()->GetRect()) return f->GetParent()->GetRect();
    return GetNode() ? GetNode()->GetRect() : nullptr;
}

void Slider::UpdateDrag(PointerEventData& event) {
    UIRect* rect = ClickRect();
    glm::vec2 local;
    if (!rect || !ScreenPointToLocalPointInRectangle(rect, event.position, event.pressEventCamera.Get(), local)) return;
    Rect r = rect->GetRect();
    int axis = Axis();
    if (!(r.Size()[axis] > 0.0f)) return;
    float v = (local[axis] - mOffset[axis] - r.Min()[axis]) / r.Size()[axis];
    SetNormalizedValue(Reversed() ? 1.0f - v : v);
}

void Slider::OnPointerDown(PointerEventData& event) {
    Selectable::OnPointerDown(event);
    if (event.button != PointerEventData::LEFT || !IsActiveAndEnabled() || !IsInteractable()) return;
    mOffset = glm::vec2(0.0f);
    Node* handle = mHandle.Get();
    if (handle && handle->GetRect() &&
        RectangleContainsScreenPoint(handle->GetRect(), event.position, event.enterEventCamera.Get())) {
        glm::vec2 local;
        if (ScreenPointToLocalPointInRectangle(handle->GetRect(), event.position, event.pressEventCamera.Get(), local))
            mOffset = local - handle->GetRect()->GetRect().Center();
    } else {
        UpdateDrag(event);  // click to jump
    }
}

void Slider::OnDrag(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT || !IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(event);
}

void Slider::OnInitializePotentialDrag(PointerEventData& event) { event.useDragThreshold = false; }

}  // namespace hearth::engine
