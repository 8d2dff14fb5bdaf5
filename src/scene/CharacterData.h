#pragma once
// The sprite sheet of one character: every frame, row by row, one row per facing (Down, Left,
// Right, Up), hCount frames to a row. The frame lists per facing are cut on first use.
// Ownership: a component of its node; sprites are shared. Main thread only.
#include <map>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Sprite.h"

namespace hearth {

class CharacterData : public engine::Component {
public:
    using Sprites = std::vector<std::shared_ptr<engine::Sprite>>;

    int hCount = 4;
    int vCount = 4;
    Sprites sprites;

    // The frames of a facing; throws std::out_of_range for a facing without a list.
    const Sprites& GetSprites(int facing);

private:
    std::map<int, Sprites> m_Dict;
};

}  // namespace hearth
