#pragma once
// A component that shows a list of sprites one after another on its node (on a sprite renderer
// or a UI image): the body of a character. A character that turns hands it the new facing's
// frames; the sequence goes on from the same frame number. The toolkit's frame animations
// implement it; characters know them only through this.
// Ownership: a component of its node; sprites are shared. Main thread only.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Sprite.h"

namespace hearth::engine {

class SpriteSequence : public Component {
public:
    using Sprites = std::vector<std::shared_ptr<Sprite>>;
    virtual void SetSprites(Sprites sprites) = 0;
};

}  // namespace hearth::engine
