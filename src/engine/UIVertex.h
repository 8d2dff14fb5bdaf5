#pragma once
// One vertex of a UI graphic's mesh: what a graphic hands the renderer and what mesh effects
// change on the way. position: the graphic's local space (canvas units, the node's pivot at the
// origin, y up); color: the tint, its alpha before canvas groups apply; uv: texture coordinates
// with (0, 0) at the texture's lower-left corner. A mesh is a triangle list: 3 vertices a
// triangle, 6 a quad.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Texture.h"

namespace hearth::engine {

struct UIVertex {
    glm::vec3 position{0.0f};
    Color32 color{255, 255, 255, 255};
    glm::vec2 uv{0.0f};
};

}  // namespace hearth::engine
