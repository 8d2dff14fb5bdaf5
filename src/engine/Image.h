#pragma once
// A UI image: a sprite (or, without one, a plain rectangle of its colour) stretched over its
// node's rect. Type Simple draws the whole sprite; Filled draws the fraction fillAmount of it,
// from the left edge (FillMethod::Horizontal) or the bottom edge (FillMethod::Vertical): the
// usual progress bar. Owned by its node; the sprite is shared. Main thread only.
#include <memory>

#include "engine/Graphic.h"
#include "engine/Sprite.h"

namespace hearth::engine {

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };

    // Texture pixels per canvas unit at a sprite density of 100 pixels per unit.
    static constexpr float REFERENCE_PIXELS_PER_UNIT = 100.0f;

    const std::shared_ptr<Sprite>& GetSprite() const { return mSprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { mSprite = std::move(sprite); }
    Type GetType() const { return mType; }
    void SetType(Type type) { mType = type; }
    FillMethod GetFillMethod() const { return mFillMethod; }
    void SetFillMethod(FillMethod method) { mFillMethod = method; }
    float GetFillAmount() const { return mFillAmount; }
    // Clamped to 0..1 (NaN reads as 0).
    void SetFillAmount(float amount);

    // Sizes the node's rect to the sprite's pixel size (scaled by its density against
    // REFERENCE_PIXELS_PER_UNIT), collapsing the anchors to anchorMin. Nothing without a sprite
    // or on a node without a UI rect.
    void SetNativeSize();

private:
    std::shared_ptr<Sprite> mSprite;
    Type mType = Type::Simple;
    FillMethod mFillMethod = FillMethod::Horizontal;
    float mFillAmount = 1.0f;
};

}  // namespace hearth::engine
