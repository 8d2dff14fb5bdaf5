#include "effects/UIFogImage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth {

void UIFogImage::Init() {
    if (!mIsInit) {
        mIsInit = true;
        mImage = GetNode()->Get<engine::Image>();
        if (mImage) mSprite = mImage->GetSprite();
    }
    if (!mSprite || !mImage || !mSprite->GetTexture()) return;
    const auto& source = mSprite->GetTexture();
    if (!source->IsReadable()) {
        engine::Log::Error("texture not readable: " + source->GetName());
        mTexture.reset();
        return;
    }
    mTexture = engine::Texture::Create(source->Width(), source->Height());
    mTexture->SetName(source->GetName());
    mTexture->SetPixels32(source->GetPixels32());
    mTexture->Apply();
    mImage->SetSprite(
        engine::Sprite::Create(mTexture, mSprite->GetRect(), mSprite->GetPivot(), mSprite->GetPixelsPerUnit()));
    glm::vec2 size(static_cast<float>(mTexture->Width()), static_cast<float>(mTexture->Height()));
    if (engine::UIRect* rect = GetNode()->GetRect()) size = rect->GetRect().Size();
    mScale = {size.x / static_cast<float>(mTexture->Width()), size.y / static_cast<float>(mTexture->Height())};
}

glm::ivec2 UIFogImage::PixelAt(glm::vec2 p) const {
    return {static_cast<int>(std::floor(p.x / mScale.x + mTexture->Width() * 0.5f)),
            static_cast<int>(std::floor(p.y / mScale.y + mTexture->Height() * 0.5f))};
}

void UIFogImage::SetPixel(glm::vec2 p) {
    if (!mTexture || !(mScale.x != 0) || !(mScale.y != 0)) return;
    const glm::ivec2 c = PixelAt(p);
    const int w = mTexture->Width(), h = mTexture->Height();
    bool changed = false;
    for (int i = -alpha; i < alpha; ++i) {
        const int y = c.y + i;
        if (y < 0 || y >= h) continue;
        for (int j = -alpha; j < alpha; ++j) {
            const int x = c.x + j;
            if (x < 0 || x >= w) continue;
            const float d = std::sqrt(static_cast<float>(i * i + j * j));
            if (d > static_cast<float>(alpha)) continue;
            // Inside the radius the fog clears; beyond it the alpha rises to full at `alpha`.
            // Without a soft edge (alpha ≤ radius) the hole is sharp.
            std::uint8_t target = 0;
            if (d >= static_cast<float>(radius) && alpha > radius) {
                float t = (d - static_cast<float>(radius)) / static_cast<float>(alpha - radius);
                target = static_cast<std::uint8_t>(std::lround(std::min(1.0f, t) * 255.0f));
            }
            engine::Color32 px = mTexture->GetPixel(x, y);
            if (px.a <= target) continue;
            px.a = target;
            mTexture->SetPixel(x, y, px);
            changed = true;
        }
    }
    if (changed) mTexture->Apply();
}

std::vector<engine::Color32> UIFogImage::GetPixels() const {
    return mTexture ? mTexture->GetPixels32() : std::vector<engine::Color32>{};
}

bool UIFogImage::SetPixels(const std::vector<engine::Color32>& pixels) {
    if (!mTexture) {
        engine::Log::Error("UIFogImage.SetPixels: no fog (Init first, on an image with a sprite)");
        return false;
    }
    if (pixels.size() != static_cast<std::size_t>(mTexture->Width()) * static_cast<std::size_t>(mTexture->Height())) {
        engine::Log::Error("UIFogImage.SetPixels: " + std::to_string(pixels.size()) + " colours for a fog of " +
                           std::to_string(mTexture->Width()) + "x" + std::to_string(mTexture->Height()));
        return false;
    }
    mTexture->SetPixels32(pixels);
    mTexture->Apply();
    return true;
}

float UIFogImage::GetPixelAlpha(glm::vec2 p) const {
    if (!mTexture || !(mScale.x != 0) || !(mScale.y != 0)) return 0.0f;
    const glm::ivec2 c = PixelAt(p);
    if (c.x < 0 || c.y < 0 || c.x >= mTexture->Width() || c.y >= mTexture->Height()) return 0.0f;
    return mTexture->GetPixel(c.x, c.y).a / 255.0f;
}

}  // namespace hearth
