#include "engine/RenderTexture.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Renderer.h"

namespace hearth::engine {

RenderTexture::RenderTexture(int width, int height) : Texture(width, height, true) { mRenderTarget = true; }

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height) {
    return std::make_shared<RenderTexture>(width, height);
}

namespace {
Renderer* CurrentRenderer() {
    Engine* engine = Engine::Current();
    return engine ? &engine->GetService<Renderer>() : nullptr;
}
}  // namespace

bool RenderTexture::Render(Node* root, const glm::vec4& clear) {
    Renderer* renderer = CurrentRenderer();
    if (!renderer || !root || Width() <= 0) return false;
    // The renderer keeps a weak reference to know when the device copy can go.
    std::shared_ptr<RenderTexture> self = weak_from_this().lock();
    return self && renderer->RenderToTexture(root, self, clear);
}

bool RenderTexture::ReadPixels() {
    Renderer* renderer = CurrentRenderer();
    PixelImage image;
    if (!renderer || !renderer->ReadTexture(*this, image) || image.width != Width() || image.height != Height())
        return false;
    // PixelImage rows run from the top; the store's from the bottom.
    std::vector<Color32> pixels(image.pixels.size());
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width, image.width,
                    pixels.begin() + static_cast<std::ptrdiff_t>(image.height - 1 - y) * image.width);
    SetPixels32(pixels);
    return true;
}

}  // namespace hearth::engine
