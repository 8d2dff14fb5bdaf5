#include "engine/Camera.h"

#include "engine/Node.h"

namespace hearth::engine {

Camera* Camera::Main() {
    for (Node* n : Node::FindAllWithTag("MainCamera"))
        if (auto* cam = n->Get<Camera>(); cam && cam->IsActiveAndEnabled()) return cam;
    return nullptr;
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec2 screen, glm::vec2 screenSize) const {
    float unitsPerPixel = screenSize.y > 0 ? orthographicSize * 2.0f / screenSize.y : 0.0f;
    glm::vec3 center = GetTransform()->GetPosition();
    glm::vec2 offset = (screen - screenSize * 0.5f) * unitsPerPixel;
    return {center.x + offset.x, center.y + offset.y, 0.0f};
}

glm::vec2 Camera::WorldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const {
    float pixelsPerUnit = orthographicSize > 0 ? screenSize.y / (orthographicSize * 2.0f) : 0.0f;
    glm::vec3 center = GetTransform()->GetPosition();
    return screenSize * 0.5f + glm::vec2(world.x - center.x, world.y - center.y) * pixelsPerUnit;
}

}  // namespace hearth::engine
