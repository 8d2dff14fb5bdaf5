#pragma once
// An orthographic 2D camera: it shows orthographicSize world units above and below its
// position, scaled to the screen's aspect. Screen points are pixels from the bottom-left.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/Component.h"

namespace hearth::engine {

class Camera : public Component {
public:
    float orthographicSize = 6.4f;
    glm::vec4 backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    int depth = 0;

    // The camera tagged "MainCamera" (first active one), or null.
    static Camera* Main();

    glm::vec3 ScreenToWorldPoint(glm::vec2 screen, glm::vec2 screenSize) const;
    glm::vec2 WorldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const;
};

}  // namespace hearth::engine
