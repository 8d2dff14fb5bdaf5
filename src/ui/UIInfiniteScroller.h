#pragma once
// Slides its own UI rect endlessly, for backgrounds and tickers: every frame while enabled the
// anchored x moves left by speed.x per second and wraps by the rect's width once it has gone a
// whole width to the left; the anchored y moves up by speed.y per second and wraps by the
// height only when it goes a whole height below zero. The size is taken when first active.
// Units: canvas units and seconds (the scaled frame time). Owned by its node; main thread only.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Object.h"

namespace hearth::engine {
class UIRect;
}

namespace hearth {

class UIInfiniteScroller : public engine::Component {
public:
    glm::vec2 speed{0.0f};

    void Play() { SetEnabled(true); }
    void Stop() { SetEnabled(false); }

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::WeakRef<engine::UIRect> mRect;
    glm::vec2 mSize{0.0f};
};

}  // namespace hearth
