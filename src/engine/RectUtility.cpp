#include "engine/RectUtility.h"

#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/UIRect.h"

namespace hearth::engine {

bool ScreenPointToLocalPointInRectangle(const UIRect* rect, glm::vec2 screen, const Camera* camera, glm::vec2& out) {
    if (!rect || rect->IsDestroyed()) return false;
    glm::vec3 origin(screen, 0.0f);
    if (camera) {
        const AppFacts& facts = AppFacts::Shared();
        origin = camera->ScreenToWorldPoint(screen, glm::vec2(facts.ScreenWidth(), facts.ScreenHeight()));
    }
    const glm::vec3 dir(0.0f, 0.0f, 1.0f);
    glm::mat4 world = rect->GetWorldMatrix();
    glm::vec3 planePoint(world[3]);
    glm::vec3 normal = glm::cross(glm::vec3(world[0]), glm::vec3(world[1]));
    float facing = glm::dot(normal, dir);
    float length = glm::length(normal);
    if (!(length > 0.0f) || std::abs(facing) < 1e-6f * length) return false;  // edge-on or collapsed
    float t = glm::dot(planePoint - origin, normal) / facing;
    glm::vec3 hit = origin + dir * t;
    if (std::abs(glm::determinant(world)) < 1e-12f) return false;
    glm::vec4 local = glm::inverse(world) * glm::vec4(hit, 1.0f);
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    out = glm::vec2(local);
    return true;
}

bool RectangleContainsScreenPoint(const UIRect* rect, glm::vec2 screen, const Camera* camera) {
    glm::vec2 local;
    return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) && rect->GetRect().Contains(local);
}

}  // namespace hearth::engine
