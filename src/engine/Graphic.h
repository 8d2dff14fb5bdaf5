#pragma once
// Base of the UI widgets that draw under a canvas: a colour (r, g, b, a in 0..1) that tints what
// it draws and whether pointer raycasts may hit it. Drawing belongs to the renderer; this keeps
// the state it reads. Owned by its node; main thread only.
#include <glm/vec4.hpp>

#include "engine/Component.h"

namespace hearth::engine {

class Canvas;

class Graphic : public Component {
public:
    glm::vec4 GetColor() const { return mColor; }
    void SetColor(const glm::vec4& color) { mColor = color; }
    bool GetRaycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool target) { mRaycastTarget = target; }

    // The canvas it draws under (nearest enabled canvas of its node or an ancestor), or null.
    Canvas* GetCanvas() const;

private:
    glm::vec4 mColor{1.0f};
    bool mRaycastTarget = true;
};

} // namespace hearth::engine
