#pragma once
// Turns the horizontal scroll view on its node into a paged one: after a drag longer than
// nextPageThreshold (screen units, along x) the content snaps to the next or previous page by a
// tween of its anchored position over springStrength seconds; a shorter drag snaps back. Pages
// are 1-based; a page is viewWidth wide plus `offset` between two pages. With isAbsolute the
// snap target comes from the page number, otherwise from the content's position at the drag's
// start. Callbacks: onBegin() at the drag's begin, onEnd() at its end, onFinish(page) when a
// page change starts. Without a scroll view or content every operation does nothing.
// Owned by its node; the callbacks are released when it is destroyed. Main thread only.
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/EventHandlers.h"
#include "engine/Object.h"
#include "engine/Tween.h"

namespace hearth::engine {
class ScrollView;
class UIRect;
}  // namespace hearth::engine

namespace hearth {

class UIScrollPage : public engine::Component, public engine::IBeginDragHandler, public engine::IEndDragHandler {
public:
    std::int32_t currentPage = 1;
    float nextPageThreshold = 100.0f;
    float springStrength = 0.3f;  // seconds
    float offset = 0.0f;
    bool isAbsolute = false;
    std::function<void()> onBegin;
    std::function<void()> onEnd;
    std::function<void(int)> onFinish;
    engine::WeakRef<engine::ScrollView> target;  // found when first active
    float viewWidth = 0.0f;
    glm::vec2 startPosition{0.0f};
    glm::vec3 position{0.0f};  // the content's snap target

    // ceil(content width / viewWidth); the page gap is not counted.
    std::int32_t GetMaxPage() const;
    void MoveToPage(std::int32_t page);

    void OnBeginDrag(engine::PointerEventData& event) override;
    void OnEndDrag(engine::PointerEventData& event) override;
    void OnStart() override;
    void OnDestroy() override;

private:
    engine::UIRect* ContentRect() const;
    void PageUp();
    void PageDown();
    void Snap();
    engine::TweenHandle mSnap;
};

}  // namespace hearth
