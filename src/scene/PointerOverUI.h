#pragma once
// Whether a screen point (pixels from the lower-left corner) lies over a UI element that takes
// pointer input, by the event system's own raycast: the same targets, canvas order, masks and
// canvas groups that decide where UI events go. False when the scene has no event system.
#include <glm/vec2.hpp>

namespace hearth {

bool IsPointerOverUI(glm::vec2 screenPoint);

}
