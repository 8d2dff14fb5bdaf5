#pragma once
// Widens (or, negative, narrows) the gap between the characters of its node's text by Spacing
// local units per character: a mesh effect on the glyph quads. Lines come from the text's line
// feeds (each has its own empty quad, see TextGenerator.h); left-aligned lines grow to the right,
// right-aligned ones to the left, centred ones about their middle. Set from node templates
// ("Spacing"). On a node without a Text it logs "Missing Text component" once and does nothing.
// Ownership: a component of its node. Main thread only (the render stage calls it).
#include <vector>

#include "engine/MeshEffect.h"

namespace hearth {

class UISpacingText : public engine::MeshEffect {
public:
    float Spacing = 1;

    void ModifyMesh(const engine::Graphic& graphic, std::vector<engine::UIVertex>& stream) override;

private:
    struct Line {
        int startVertexIndex = 0;
        int endVertexIndex = 0;
        int vertexCount = 0;
    };
    std::vector<Line> mLines;  // reused between rebuilds
    bool mMissingLogged = false;
};

}  // namespace hearth
