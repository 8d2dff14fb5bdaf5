#pragma once
// An outline for the UI graphic on its node: a Shadow that appends four copies of the stream it
// is given, moved by (±effectDistance.x, ±effectDistance.y), all drawn beneath the original.
// Fields and template keys as Shadow's. Ownership: a component of its node. Main thread only.
#include "engine/Shadow.h"

namespace hearth::engine {

class Outline : public Shadow {
public:
    void ModifyMesh(const Graphic& graphic, std::vector<UIVertex>& stream) override;
};

}  // namespace hearth::engine
