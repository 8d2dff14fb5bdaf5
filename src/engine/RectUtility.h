#pragma once
// Screen points against UI rects. A screen-overlay canvas (camera null) has screen pixels for
// world units; with a camera the point is first placed in the world through it. The point is
// carried along the view direction (+z) onto the rect's plane; a plane seen edge-on, a rect
// that cannot be inverted (scale 0) or a destroyed rect is a failure. Main thread only.
#include <glm/vec2.hpp>

namespace hearth::engine {

class Camera;
class UIRect;

// The point in `rect`'s local space (pivot at the origin); false (out untouched) on failure.
bool ScreenPointToLocalPointInRectangle(const UIRect* rect, glm::vec2 screen, const Camera* camera, glm::vec2& out);
// Whether the point falls inside `rect`.
bool RectangleContainsScreenPoint(const UIRect* rect, glm::vec2 screen, const Camera* camera);

}  // namespace hearth::engine
