#pragma once
// Base of the UI widgets that draw under a canvas: a colour (r, g, b, a in 0..1) that tints what
// it draws, the material it draws with (null: the default shader) and whether pointer raycasts
// may hit it. Drawing belongs to the renderer; this keeps the state it reads. Owned by its node;
// the material is shared (give a graphic a copy to change it alone). Main thread only.
#include <glm/vec4.hpp>
#include <memory>

#include "engine/Component.h"
#include "engine/SceneRevision.h"

namespace hearth::engine {

class Canvas;
class Material;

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
    const std::shared_ptr<Material>& GetMaterial() const { return mMaterial; }
    void SetMaterial(std::shared_ptr<Material> material) { mMaterial = std::move(material); }

    // The canvas it draws under (nearest enabled canvas of its node or an ancestor), or null.
    Canvas* GetCanvas() const;

private:
    glm::vec4 mColor{1.0f};
    glm::vec4 mTint{1.0f};
    std::shared_ptr<Material> mMaterial;
    bool mRaycastTarget = true;
};

}  // namespace hearth::engine
