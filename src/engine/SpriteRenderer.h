#pragma once
// Draws a sprite in the world, seen through the main camera: the sprite's rect at its pixels per
// unit (world units), its pivot on the node's position, turned and scaled by the node's
// transform, tinted by colour (r, g, b, a in 0..1) and mirrored by the flip flags. Sprites draw
// before the UI, lower sortingOrder first, then farther first (greater world z: the camera
// looks along +z), then in hierarchy order. A material (null: the default shader) draws it
// like a UI graphic's (Graphic.h). Owned by its node; the sprite and material are shared. Main
// thread only.
#include <glm/vec4.hpp>
#include <memory>

#include "engine/Component.h"
#include "engine/Sprite.h"

namespace hearth::engine {

class Material;

class SpriteRenderer : public Component {
public:
    const std::shared_ptr<Sprite>& GetSprite() const { return mSprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { mSprite = std::move(sprite); }
    glm::vec4 GetColor() const { return mColor; }
    void SetColor(const glm::vec4& color) { mColor = color; }
    int GetSortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int order) { mSortingOrder = order; }
    const std::shared_ptr<Material>& GetMaterial() const { return mMaterial; }
    void SetMaterial(std::shared_ptr<Material> material) { mMaterial = std::move(material); }
    bool GetFlipX() const { return mFlipX; }
    void SetFlipX(bool flip) { mFlipX = flip; }
    bool GetFlipY() const { return mFlipY; }
    void SetFlipY(bool flip) { mFlipY = flip; }

private:
    std::shared_ptr<Sprite> mSprite;
    std::shared_ptr<Material> mMaterial;
    glm::vec4 mColor{1.0f};
    int mSortingOrder = 0;
    bool mFlipX = false;
    bool mFlipY = false;
};

}  // namespace hearth::engine
