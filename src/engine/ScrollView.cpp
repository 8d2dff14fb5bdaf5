#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/PointerEventData.h"
#include "engine/RectUtility.h"
#include "engine/Scrollbar.h"
#include "engine/Time.h"
#include "engine/UIRect.h"

namespace hearth::engine {
namespace {

float RubberDelta(float over, float viewSize) {
    if (!(viewSize > 0.0f)) return 0.0f;
    return (1.0f - 1.0f / (std::abs(over) * 0.55f / viewSize + 1.0f)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards target; `velocity` carries over between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        velocity = dt > 0 ? (output - target) / dt : 0.0f;
    }
    return output;
}

}  // namespace

Node* ScrollView::GetViewport() const {
    if (Node* v = mViewport.Get()) return v;
    return GetNode();
}

UIRect* ScrollView::ViewRect() const {
    Node* v = GetViewport();
    return v ? v->GetRect() : nullptr;
}

UIRect* ScrollView::ContentRect() const {
    Node* c = mContent.Get();
    return c ? c->GetRect() : nullptr;
}

void ScrollView::UpdateBounds() {
    UIRect* view = ViewRect();
    UIRect* content = ContentRect();
    mViewBounds = view ? view->GetRect() : Rect{};
    if (!view || !content) {
        mContentBounds = Rect{};
        return;
    }
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : content->GetWorldCorners()) {
        glm::vec2 p(view->InverseTransformPoint(corner));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Content smaller than the view is treated as filling it, placed by its pivot.
    glm::vec2 size = hi - lo, viewSize = mViewBounds.Size(), pivot = content->GetPivot();
    for (int a = 0; a < 2; ++a)
        if (size[a] < viewSize[a]) {
            float diff = viewSize[a] - size[a];
            lo[a] -= diff * pivot[a];
            hi[a] += diff * (1.0f - pivot[a]);
        }
    mContentBounds = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

glm::vec2 ScrollView::CalculateOffset(glm::vec2 delta) const {
    glm::vec2 offset(0.0f);
    if (movementType == MovementType::Unrestricted) return offset;
    glm::vec2 lo = mContentBounds.Min(), hi = mContentBounds.Max();
    if (horizontal) {
        lo.x += delta.x;
        hi.x += delta.x;
        if (lo.x > mViewBounds.XMin())
            offset.x = mViewBounds.XMin() - lo.x;
        else if (hi.x < mViewBounds.XMax())
            offset.x = mViewBounds.XMax() - hi.x;
    }
    if (vertical) {
        lo.y += delta.y;
        hi.y += delta.y;
        if (hi.y < mViewBounds.YMax())
            offset.y = mViewBounds.YMax() - hi.y;
        else if (lo.y > mViewBounds.YMin())
            offset.y = mViewBounds.YMin() - lo.y;
    }
    return offset;
}

void ScrollView::SetContentPosition(glm::vec2 position) {
    UIRect* content = ContentRect();
    if (!content) return;
    glm::vec2 now = content->GetAnchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (position != now) {
        content->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

void ScrollView::OnInitializePotentialDrag(PointerEventData& event) {
    if (event.button == PointerEventData::LEFT) mVelocity = glm::vec2(0.0f);
}

void ScrollView::OnBeginDrag(PointerEventData& event) {
    UIRect* view = ViewRect();
    UIRect* content = ContentRect();
    if (event.button != PointerEventData::LEFT || !IsActiveAndEnabled() || !view || !content) return;
    UpdateBounds();
    glm::vec2 local;
    if (!ScreenPointToLocalPointInRectangle(view, event.position, event.pressEventCamera.Get(), local)) return;
    mPointerStart = local;
    mContentStart = content->GetAnchoredPosition();
    mDragging = true;
}

void ScrollView::OnDrag(PointerEventData& event) {
    UIRect* view = ViewRect();
    UIRect* content = ContentRect();
    if (!mDragging || event.button != PointerEventData::LEFT || !IsActiveAndEnabled() || !view || !content) return;
    glm::vec2 local;
    if (!ScreenPointToLocalPointInRectangle(view, event.position, event.pressEventCamera.Get(), local)) return;
    UpdateBounds();
    glm::vec2 position = mContentStart + (local - mPointerStart);
    glm::vec2 offset = CalculateOffset(position - content->GetAnchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, mViewBounds.width);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, mViewBounds.height);
    }
    SetContentPosition(position);
}

void ScrollView::OnEndDrag(PointerEventData& event) {
    if (event.button == PointerEventData::LEFT) mDragging = false;
}

void ScrollView::OnScroll(PointerEventData& event) {
    UIRect* content = ContentRect();
    if (!IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    glm::vec2 delta = event.scrollDelta;
    delta.y *= -1.0f;  // a wheel turned away shows what is above: the content goes down
    if (vertical && !horizontal) {
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    glm::vec2 position = content->GetAnchoredPosition() + delta * scrollSensitivity;
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->GetAnchoredPosition());
    SetContentPosition(position);
}

void ScrollView::OnLateUpdate() {
    UIRect* content = ContentRect();
    if (!content) return;
    UpdateBounds();
    float dt = static_cast<float>(Time::UnscaledDeltaTime());
    glm::vec2 offset = CalculateOffset(glm::vec2(0.0f));
    if (!mDragging && (offset != glm::vec2(0.0f) || mVelocity != glm::vec2(0.0f)) && dt > 0) {
        glm::vec2 position = content->GetAnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = mVelocity[axis];
                position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
                if (std::abs(speed) < 1.0f) speed = 0;
                mVelocity[axis] = speed;
            } else if (inertia) {
                mVelocity[axis] *= std::pow(decelerationRate, dt);
                if (std::abs(mVelocity[axis]) < 1.0f) mVelocity[axis] = 0;
                position[axis] += mVelocity[axis] * dt;
            } else {
                mVelocity[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            offset = CalculateOffset(position - content->GetAnchoredPosition());
            position += offset;
        }
        SetContentPosition(position);
    }
    if (mDragging && inertia && dt > 0) {
        glm::vec2 fresh = (content->GetAnchoredPosition() - mPrevPosition) / dt;
        mVelocity = mVelocity + (fresh - mVelocity) * std::min(1.0f, dt * 10.0f);
    }
    glm::vec2 now = content->GetAnchoredPosition();
    if (!mHasPrev || mViewBounds != mPrevView || mContentBounds != mPrevContent || now != mPrevPosition) {
        bool first = !mHasPrev;
        UpdateScrollbars(offset);
        mPrevView = mViewBounds;
        mPrevContent = mContentBounds;
        mPrevPosition = now;
        mHasPrev = true;
        if (!first) onValueChanged.Invoke(GetNormalizedPosition());
    }
}

void ScrollView::OnDisable() {
    mDragging = false;
    mVelocity = glm::vec2(0.0f);
}

glm::vec2 ScrollView::GetNormalizedPosition() {
    UpdateBounds();
    glm::vec2 out(0.0f);
    for (int a = 0; a < 2; ++a) {
        float hidden = mContentBounds.Size()[a] - mViewBounds.Size()[a];
        if (hidden <= 0.0f)
            out[a] = mViewBounds.Min()[a] > mContentBounds.Min()[a] + 0.001f ? 1.0f : 0.0f;
        else
            out[a] = (mViewBounds.Min()[a] - mContentBounds.Min()[a]) / hidden;
    }
    return out;
}

void ScrollView::SetNormalizedPosition(glm::vec2 p) {
    SetAxis(p.x, 0);
    SetAxis(p.y, 1);
}

void ScrollView::SetAxis(float value, int axis) {
    UIRect* content = ContentRect();
    if (!content || !std::isfinite(value)) return;
    UpdateBounds();
    float hidden = mContentBounds.Size()[axis] - mViewBounds.Size()[axis];
    float minPosition = mViewBounds.Min()[axis] - value * hidden;
    glm::vec2 position = content->GetAnchoredPosition();
    float shift = minPosition - mContentBounds.Min()[axis];
    if (std::abs(shift) > 0.01f) {
        position[axis] += shift;
        content->SetAnchoredPosition(position);
        mVelocity[axis] = 0;
        UpdateBounds();
    }
}

void ScrollView::WireScrollbar(Scrollbar* bar, int axis, int& handle) {
    if (!bar) return;
    WeakRef<Component> self(this);
    handle = bar->onValueChanged.AddListener([self, axis](float v) {
        auto* view = static_cast<ScrollView*>(self.Get());
        if (view && !view->mUpdatingBars) view->SetAxis(v, axis);
    });
}

void ScrollView::SetHorizontalScrollbar(WeakRef<Node> node) {
    if (Node* old = mHBar.Get())
        if (auto* b = old->Get<Scrollbar>()) b->onValueChanged.RemoveListener(mHBarHandle);
    mHBar = node;
    if (Node* n = node.Get()) WireScrollbar(n->Get<Scrollbar>(), 0, mHBarHandle);
}

void ScrollView::SetVerticalScrollbar(WeakRef<Node> node) {
    if (Node* old = mVBar.Get())
        if (auto* b = old->Get<Scrollbar>()) b->onValueChanged.RemoveListener(mVBarHandle);
    mVBar = node;
    if (Node* n = node.Get()) WireScrollbar(n->Get<Scrollbar>(), 1, mVBarHandle);
}

void ScrollView::UpdateScrollbars(glm::vec2 offset) {
    mUpdatingBars = true;
    glm::vec2 normalized = GetNormalizedPosition();
    Node* bars[2] = {mHBar.Get(), mVBar.Get()};
    for (int a = 0; a < 2; ++a) {
        Scrollbar* bar = bars[a] ? bars[a]->Get<Scrollbar>() : nullptr;
        if (!bar) continue;
        float content = mContentBounds.Size()[a];
        bar->SetSize(content > 0 ? std::clamp((mViewBounds.Size()[a] - std::abs(offset[a])) / content, 0.0f, 1.0f)
                                 : 1.0f);
        bar->SetValue(normalized[a], false);
    }
    mUpdatingBars = false;
}

// --- Scrollbar -------------------------------------------------------------------------------

void Scrollbar::SetValue(float value, bool notify) {
    float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    if (mSteps > 1) v = std::round(v * (mSteps - 1)) / (mSteps - 1);
    if (v == mValue) return;
    mValue = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(mValue);
}

void Scrollbar::SetSize(float size) {
    float s = std::isfinite(size) ? std::clamp(size, 0.0f, 1.0f) : 0.0f;
    if (s == mSize) return;
    mSize = s;
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int steps) {
    mSteps = std::max(0, steps);
    SetValue(mValue);
}

void Scrollbar::SetDirection(Direction d) {
    mDirection = d;
    UpdateVisuals();
}

void Scrollbar::SetHandleRect(WeakRef<Node> node) {
    mHandle = node;
    UpdateVisuals();
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

UIRect* Scrollbar::Container() const {
    Node* h = mHandle.Get();
    return h && h->GetParent() ? h->GetParent()->GetRect() : nullptr;
}

void Scrollbar::UpdateVisuals() {
    Node* h = mHandle.Get();
    UIRect* r = h ? h->GetRect() : nullptr;
    if (!r) return;
    int axis = Axis();
    float movement = (1.0f - mSize) * mValue;
    glm::vec2 lo = r->GetAnchorMin(), hi = r->GetAnchorMax();
    lo[axis] = Reversed() ? 1.0f - movement - mSize : movement;
    hi[axis] = Reversed() ? 1.0f - movement : movement + mSize;
    r->SetAnchorMin(lo);
    r->SetAnchorMax(hi);
}

void Scrollbar::DragTo(PointerEventData& event) {
    UIRect* container = Container();
    glm::vec2 local;
    if (!container ||
        !ScreenPointToLocalPointInRectangle(container, event.position, event.pressEventCamera.Get(), local))
        return;
    Rect r = container->GetRect();
    int axis = Axis();
    float handleLength = r.Size()[axis] * mSize;
    float travel = r.Size()[axis] - handleLength;
    if (!(travel > 0.0f)) return;
    float corner = local[axis] - mOffset[axis] - r.Min()[axis] - handleLength * 0.5f;
    float v = std::clamp(corner / travel, 0.0f, 1.0f);
    SetValue(Reversed() ? 1.0f - v : v);
}

void Scrollbar::OnPointerDown(PointerEventData& event) {
    Selectable::OnPointerDown(event);
    if (event.button != PointerEventData::LEFT || !IsActiveAndEnabled() || !IsInteractable()) return;
    mOffset = glm::vec2(0.0f);
    Node* h = mHandle.Get();
    if (h && h->GetRect() && RectangleContainsScreenPoint(h->GetRect(), event.position, event.enterEventCamera.Get())) {
        glm::vec2 local;
        if (ScreenPointToLocalPointInRectangle(h->GetRect(), event.position, event.pressEventCamera.Get(), local))
            mOffset = local - h->GetRect()->GetRect().Center();
    } else {
        DragTo(event);
    }
}

void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& event) {
    if (event.button != PointerEventData::LEFT || !IsActiveAndEnabled() || !IsInteractable()) return;
    DragTo(event);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& event) { event.useDragThreshold = false; }

}  // namespace hearth::engine
