#pragma once
// What toolkit parts beside the UI layers need of them: the usable screen in canvas units. The
// layer manager implements it and is found on the facade under "LayerManager", so effects reach
// the measured size without including the UI layer. Main thread only.
#include <glm/vec2.hpp>

namespace hearth {

class ScreenSizeSource {
public:
    // Width and height in canvas units; (0, 0) before the layers are measured.
    virtual glm::vec2 ScreenSize() const = 0;

protected:
    ~ScreenSizeSource() = default;
};

}  // namespace hearth
