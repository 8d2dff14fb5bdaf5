#include "scene/PointerOverUI.h"

#include "engine/EventSystem.h"
#include "engine/Node.h"

namespace hearth {

// Asked at the tap's own point rather than through the pointer's hover state: a finger that went
// down and up within one frame no longer hovers anything when the scene looks.
bool IsPointerOverUI(glm::vec2 screenPoint) {
    engine::EventSystem* events = engine::EventSystem::Current();
    return events && events->Raycast(screenPoint).IsValid();
}

}  // namespace hearth
