#pragma once
// Base of the UI widgets that draw under a canvas: a colour (r, g, b, a in 0..1) that tints what
// it draws and whether pointer raycasts may hit it. Drawing belongs to the renderer; this keeps
// the state it reads. Owned by its node; main thread only.
#include <glm/vec4.hpp>

#include "engine/Component.h"
#include "engine/SceneRevision.h"

namespace hearth::engine {

class Canvas;

class Graphic : public Component {
public:
    glm::vec4 GetColor() const { return mColor; }
    void SetColor(const glm::vec4& color) { mColor = color; }
    // A second colour that multiplies the first when drawn: the state tint of the widget that
    // owns this graphic (a pressed button's colour, a toggle's hidden checkmark), so the
    // graphic's own colour stays what the template or the script set.
    glm::vec4 GetTint() const { return mTint; }
    void SetTint(const glm::vec4& tint) { mTint = tint; }
    glm::vec4 GetDrawColor() const { return mColor * mTint; }
    bool GetRaycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool target) {
        if (target != mRaycastTarget) SceneRevision::Bump();
        mRaycastTarget = target;
    }

    // The canvas it draws under (nearest enabled canvas of its node or an ancestor), or null.
    Canvas* GetCanvas() const;

private:
    glm::vec4 mColor{1.0f};
    glm::vec4 mTint{1.0f};
    bool mRaycastTarget = true;
};

} // namespace hearth::engine
