#pragma once
// The start-up component on the first scene's root node. When first active it sets the device
// up (package id, screen never sleeping, 60 frames per second, packaged data reader) and hands
// its node to the application facade, which starts the "Splash" → "Preload" → "Startup" chain.
// A later copy (the first scene loaded again) finds the facade's main node taken and destroys its
// own node, so managers are never duplicated. Owned by its node; main thread only.
#include "engine/Component.h"

namespace hearth {

class Main : public engine::Component {
public:
    void OnStart() override;
};

}  // namespace hearth
