#pragma once
// Whether the primary pointer is over a UI element that takes pointer input: an active raycast
// target graphic under a canvas with a GraphicRaycaster. The one place the scene asks this, so
// it can follow the event system's own answer once the event system gives one.
#include <glm/vec2.hpp>

namespace hearth {

bool IsPointerOverUI(glm::vec2 screenPoint);

}
