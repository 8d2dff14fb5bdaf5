#pragma once
// A texture asset: RGBA8 pixels in rows from the bottom row up (pixel (0, 0) is the lower-left
// corner). Pixel access works on readable textures only; a texture loaded for drawing alone is
// made unreadable, as on the target devices. Apply() publishes pixel changes: it bumps the
// version that a renderer compares with the one it uploaded last.
//
// Ownership: shared (std::shared_ptr) by whoever loaded it and by the sprites cut from it; it
// stays usable after its bundle closes. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hearth::engine {

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
};

class Texture {
public:
    // A width × height texture of transparent black; a size ≤ 0 gives an empty texture.
    Texture(int width, int height, bool readable = true);
    static std::shared_ptr<Texture> Create(int width, int height, bool readable = true);

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    bool IsReadable() const { return mReadable; }
    void SetReadable(bool readable) { mReadable = readable; }

    // Outside the texture: transparent black. Unreadable: transparent black and an error line.
    Color32 GetPixel(int x, int y) const;
    // False (nothing changes) outside the texture or when unreadable (with an error line).
    bool SetPixel(int x, int y, Color32 color);
    // Every pixel, row by row from the bottom; empty (with an error line) when unreadable.
    std::vector<Color32> GetPixels32() const;
    // Replaces every pixel; false when the count is not width × height or when unreadable.
    bool SetPixels32(const std::vector<Color32>& pixels);
    // The pixel store, for the renderer (readable or not: the engine itself may always look).
    const std::vector<Color32>& Pixels() const { return mPixels; }

    // A render texture (RenderTexture.h): its pixels live on the device; the store holds what
    // was last read back.
    bool IsRenderTarget() const { return mRenderTarget; }

    // Makes the pixel changes so far visible to the renderer.
    void Apply() { ++mVersion; }
    std::uint64_t Version() const { return mVersion; }

protected:
    bool mRenderTarget = false;

private:
    bool InRange(int x, int y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }
    bool CheckReadable(const char* what) const;

    std::string mName;
    int mWidth = 0;
    int mHeight = 0;
    bool mReadable = true;
    std::uint64_t mVersion = 1;
    std::vector<Color32> mPixels;
};

}  // namespace hearth::engine
