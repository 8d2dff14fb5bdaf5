/*
 * Keeps pixels in one row-major vector, sized at construction. Reads and writes here check
 * readability first, then bounds or count; writes leave the version alone, so the renderer learns
 * of them through Apply().
 */
#include "engine/Texture.h"

#include "engine/Log.h"

namespace hearth::engine {

Texture::Texture(int width, int height, bool readable) : mReadable(readable) {
    // One bad side leaves both at 0, so InRange rejects every coordinate.
    if (width > 0 && height > 0) {
        mWidth = width;
        mHeight = height;
        // Widened before multiplying, so large sides don't overflow int.
        mPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
}

std::shared_ptr<Texture> Texture::Create(int width, int height, bool readable) {
    return std::make_shared<Texture>(width, height, readable);
}

bool Texture::CheckReadable(const char* what) const {
    if (mReadable) return true;
    Log::Error(std::string("Texture.") + what + ": texture \"" + mName + "\" is not readable");
    return false;
}

Color32 Texture::GetPixel(int x, int y) const {
    if (!CheckReadable("GetPixel") || !InRange(x, y)) return {};
    // With a width of 4, (1, 2) is entry 2 * 4 + 1 = 9.
    return mPixels[static_cast<std::size_t>(y) * mWidth + x];
}

bool Texture::SetPixel(int x, int y, Color32 color) {
    if (!CheckReadable("SetPixel") || !InRange(x, y)) return false;
    mPixels[static_cast<std::size_t>(y) * mWidth + x] = color;
    return true;
}

std::vector<Color32> Texture::GetPixels32() const {
    if (!CheckReadable("GetPixels32")) return {};
    return mPixels;
}

bool Texture::SetPixels32(const std::vector<Color32>& pixels) {
    if (!CheckReadable("SetPixels32")) return false;
    // GetPixel and SetPixel index by the sides alone, so the store's size must not change.
    if (pixels.size() != mPixels.size()) {
        Log::Error("Texture.SetPixels32: expected " + std::to_string(mPixels.size()) + " pixels, got " +
                   std::to_string(pixels.size()));
        return false;
    }
    mPixels = pixels;
    return true;
}

}  // namespace hearth::engine
