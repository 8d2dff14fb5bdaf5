/*
 * Builds sprites; both factories end in the one constructor, so its fallback for the density holds
 * for every sprite they make.
 */
#include "engine/Sprite.h"

namespace hearth::engine {

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect rect, glm::vec2 pivot, float pixelsPerUnit)
    : mTexture(std::move(texture)), mRect(rect), mPivot(pivot),
      // A zero or negative density would make every size infinite.
      mPixelsPerUnit(pixelsPerUnit > 0.0f ? pixelsPerUnit : DEFAULT_PIXELS_PER_UNIT) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    // The size is read here, before the texture pointer is moved away below; a null texture gives
    // a zero-sized rect instead of being dereferenced.
    Rect whole{0, 0, texture ? static_cast<float>(texture->Width()) : 0.0f,
               texture ? static_cast<float>(texture->Height()) : 0.0f};
    return std::make_shared<Sprite>(std::move(texture), whole);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, glm::vec2 pivot,
                                       float pixelsPerUnit) {
    return std::make_shared<Sprite>(std::move(texture), rect, pivot, pixelsPerUnit);
}

}  // namespace hearth::engine
