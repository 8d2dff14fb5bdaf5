// The scrolling controls: paged scroll view, scroll view with a position jump, endless slide and
// content sizing.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/Util.h"
#include "engine/Node.h"
#include "engine/PointerEventData.h"
#include "engine/ScrollView.h"
#include "engine/Time.h"
#include "engine/TweenManager.h"
#include "engine/UIRect.h"
#include "ui/UIContentSize.h"
#include "ui/UIInfiniteScroller.h"
#include "ui/UIScrollPage.h"
#include "ui/UIScrollRect.h"

namespace hearth {

using engine::UIRect;

namespace {
template <class Fn, class... Args>
void CallSlot(const Fn& slot, Args&&... args) {
    if (!slot) return;
    Fn copy = slot;  // the callback may replace its own slot
    copy(std::forward<Args>(args)...);
}
}  // namespace

// --- UIScrollPage -----------------------------------------------------------------------------

void UIScrollPage::OnStart() {
    engine::ScrollView* scroll = GetNode()->Get<engine::ScrollView>();
    target = scroll;
    if (UIRect* own = GetNode()->GetRect()) viewWidth = own->GetRect().width;
    if (UIRect* content = ContentRect()) startPosition = content->GetAnchoredPosition();
}

void UIScrollPage::OnDestroy() {
    if (engine::Tween* t = mSnap.Get()) t->Kill();
    onBegin = nullptr;
    onEnd = nullptr;
    onFinish = nullptr;
}

UIRect* UIScrollPage::ContentRect() const {
    engine::ScrollView* scroll = target.Get();
    engine::Node* content = scroll ? scroll->GetContent() : nullptr;
    return content ? content->GetRect() : nullptr;
}

std::int32_t UIScrollPage::GetMaxPage() const {
    UIRect* content = ContentRect();
    if (!content || !(viewWidth > 0.0f)) return 1;
    double pages = std::ceil(static_cast<double>(content->GetRect().width) / viewWidth);
    return static_cast<std::int32_t>(std::clamp(pages, 1.0, 1.0e9));
}

void UIScrollPage::Snap() {
    UIRect* content = ContentRect();
    if (!content) return;
    if (engine::Tween* running = mSnap.Get()) running->Kill();
    // The scroll view's own fling would fight the tween.
    if (engine::ScrollView* scroll = target.Get()) scroll->StopMovement();
    mSnap = engine::TweenManager::Current().DoAnchorPos(*content, glm::vec2(position), springStrength);
}

void UIScrollPage::OnBeginDrag(engine::PointerEventData&) {
    UIRect* content = ContentRect();
    if (!content) return;
    glm::vec2 p = content->GetAnchoredPosition();
    position = glm::vec3(p, content->GetLocalPosition().z);
    CallSlot(onBegin);
}

void UIScrollPage::OnEndDrag(engine::PointerEventData& event) {
    if (!ContentRect()) return;
    const float dx = event.position.x - event.pressPosition.x;
    if (!(std::abs(dx) > nextPageThreshold))
        Snap();
    else if (dx > 0)
        PageUp();
    else if (dx < 0)
        PageDown();
    CallSlot(onEnd);
}

void UIScrollPage::PageDown() {
    if (currentPage >= GetMaxPage()) return;
    const std::int32_t p = currentPage;
    currentPage = p + 1;
    position.x = isAbsolute ? -(viewWidth + offset) * static_cast<float>(p) : position.x - viewWidth - offset;
    Snap();
    CallSlot(onFinish, static_cast<int>(currentPage));
}

void UIScrollPage::PageUp() {
    if (currentPage < 2) return;
    const std::int32_t p = currentPage;
    currentPage = p - 1;
    position.x = isAbsolute ? -(viewWidth + offset) * static_cast<float>(p - 2) : position.x + viewWidth + offset;
    Snap();
    CallSlot(onFinish, static_cast<int>(currentPage));
}

void UIScrollPage::MoveToPage(std::int32_t page) {
    UIRect* content = ContentRect();
    if (!content) return;
    page = std::clamp(page, 1, GetMaxPage());
    if (page == currentPage) return;
    position = glm::vec3(-(viewWidth + offset) * static_cast<float>(page - 1), content->GetAnchoredPosition().y,
                         content->GetLocalPosition().z);
    Snap();
    currentPage = page;
    CallSlot(onFinish, static_cast<int>(page));
}

// --- UIScrollRect -----------------------------------------------------------------------------

void UIScrollRect::SetPosition(float value, std::int32_t axis) {
    if (axis == 0)
        SetHorizontalNormalizedPosition(value);
    else if (axis == 1)
        SetVerticalNormalizedPosition(value);
    else {
        Util::LogError("UIScrollRect.SetPosition: axis " + std::to_string(axis) + " is neither 0 nor 1");
        return;
    }
    RecalculateBounds();
}

// --- UIInfiniteScroller -----------------------------------------------------------------------

void UIInfiniteScroller::OnStart() {
    UIRect* rect = GetNode()->GetRect();
    mRect = rect;
    if (rect) mSize = rect->GetRect().Size();
}

void UIInfiniteScroller::OnUpdate() {
    UIRect* rect = mRect.Get();
    if (!rect) return;
    const float dt = static_cast<float>(engine::Time::DeltaTime());
    glm::vec2 p = rect->GetAnchoredPosition();
    float x = p.x - speed.x * dt;
    float y = p.y + speed.y * dt;
    if (x < -mSize.x) x += mSize.x;
    if (y < -mSize.y) y += mSize.y;
    rect->SetAnchoredPosition({x, y});
}

// --- UIContentSize ----------------------------------------------------------------------------

void UIContentSize::OnStart() {
    if (!targetRect.Get()) Util::LogError("Parent Is Null");
    startRect = targetRect;
}

void UIContentSize::AddRect(UIRect* rect) { childRect.emplace_back(rect); }

void UIContentSize::Caculate() {
    UIRect* target = targetRect.Get();
    if (!target) {
        Util::LogError("Parent Is Null");
        return;
    }
    float height = 0.0f, width = 0.0f;
    for (auto& child : childRect) {
        UIRect* r = child.Get();
        if (!r || !r->GetNode()->IsActiveSelf()) continue;
        height += r->GetRect().height;
        width += r->GetRect().width;
    }
    height += heigthOffset;
    if (elideFirst && firstHight > height) height = firstHight;
    width = elideWidth ? width + widthOffset : target->GetRect().width;
    target->SetSizeWithCurrentAnchors(0, width);
    target->SetSizeWithCurrentAnchors(1, height);
}

void UIContentSize::Resetting() {
    heigthOffset = 0.0f;
    widthOffset = 0.0f;
    targetRect = startRect;
}

}  // namespace hearth
