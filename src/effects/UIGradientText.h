#pragma once
// Colours each character of its node's text from topColor (its upper edge) to bottomColor (its
// lower edge): a mesh effect on the glyph quads, run in component order with the node's other
// effects. Set from node templates ("topColor", "bottomColor": [r, g, b, a] in 0..1). On a node
// without a Text it logs "Missing Text component" once and does nothing.
// Ownership: a component of its node. Main thread only (the render stage calls it).
#include <vector>

#include "engine/MeshEffect.h"

namespace hearth {

class UIGradientText : public engine::MeshEffect {
public:
    engine::Color32 topColor{255, 255, 255, 255};
    engine::Color32 bottomColor{0, 0, 0, 255};

    void ModifyMesh(const engine::Graphic& graphic, std::vector<engine::UIVertex>& stream) override;

private:
    bool mMissingLogged = false;
};

}  // namespace hearth
