#pragma once
// A fog layer over a UI image in which Lua opens soft-edged round holes: within `radius`
// texture pixels of the centre the fog is cleared, from there out to `alpha` pixels its alpha
// rises linearly back to full. Alpha only ever goes down, so repeated reveals never darken, and
// the texture is applied only when a pixel changed. The fog is a private writable copy of the
// image's sprite texture, made by Init (which also restores the full fog); the sprite texture
// must be readable ("texture not readable: NAME" otherwise, and the fog stays inert).
// Points are local points of the image node; alphas are bytes, t becoming round(t × 255).
// Ownership: a component of its node; owns its texture copy. Main thread only.
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace hearth {

class UIFogImage : public engine::Component {
public:
    int radius = 15;
    int alpha = 40;

    void Init();
    // Opens a hole centred on the pixel under the local point p.
    void SetPixel(glm::vec2 p);
    // All pixels of the fog, rows from the bottom; SetPixels writes a saved state back (false,
    // with a log line, when the count does not match or there is no fog).
    std::vector<engine::Color32> GetPixels() const;
    bool SetPixels(const std::vector<engine::Color32>& pixels);
    // The alpha (0..1) of the pixel under p; 0 outside the fog or before Init.
    float GetPixelAlpha(glm::vec2 p) const;

    const std::shared_ptr<engine::Texture>& Fog() const { return mTexture; }

private:
    glm::ivec2 PixelAt(glm::vec2 p) const;

    engine::WeakRef<engine::Image> mImage;
    std::shared_ptr<engine::Sprite> mSprite;
    std::shared_ptr<engine::Texture> mTexture;
    glm::vec2 mScale{1.0f};
    bool mIsInit = false;
};

}  // namespace hearth
