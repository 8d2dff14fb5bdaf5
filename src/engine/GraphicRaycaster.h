#pragma once
// Marks a canvas whose graphics receive pointer input: the event system raycasts the raycast
// targets under canvases that carry one. Owned by its node; main thread only.
#include "engine/Component.h"

namespace hearth::engine {

class GraphicRaycaster : public Component {};

}  // namespace hearth::engine
