#pragma once
// A drop shadow for the UI graphic on its node (a text's glyphs, an image): a mesh effect that
// appends a copy of the stream it is given, moved by effectDistance (canvas units, y up) and
// coloured effectColor, drawn beneath the original. With useGraphicAlpha the copy's alpha is
// effectColor's alpha times each vertex's own alpha, so faded or hidden glyphs cast faded or no
// shadows. Set from node templates ("effectColor": [r, g, b, a] in 0..1, "effectDistance":
// [x, y], "useGraphicAlpha"). Runs in component order with the node's other mesh effects.
// Ownership: a component of its node. Main thread only (the render stage calls it).
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/MeshEffect.h"

namespace hearth::engine {

class Shadow : public MeshEffect {
public:
    glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    glm::vec2 effectDistance{1.0f, -1.0f};
    bool useGraphicAlpha = true;

    void ModifyMesh(const Graphic& graphic, std::vector<UIVertex>& stream) override;
    bool AddsBeneath() const override { return true; }

protected:
    // Appends the vertices [0, count) of `stream` once more, moved by `offset` and recoloured.
    void AppendCopy(std::vector<UIVertex>& stream, std::size_t count, glm::vec2 offset) const;
};

}  // namespace hearth::engine
