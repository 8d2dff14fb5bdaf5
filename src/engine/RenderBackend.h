#pragma once
// The device side of drawing: an output of width × height pixels that takes textures and
// textured, coloured triangles, shows a frame, reads it back, and pumps the device's input
// events. One implementation, SdlRenderBackend: a window, or headless drawing into memory.
// The Renderer service owns the backend and is its only caller. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/InputEvent.h"
#include "engine/Texture.h"

namespace hearth::engine {

// A vertex as the backend draws it: output pixels from the top-left corner (y down), a colour
// that multiplies the texel (straight alpha, blended over what is there), and texture
// coordinates in 0..1 where (0, 0) is the first texel of the uploaded pixel store (the lower-left
// corner of an engine Texture, whose rows are uploaded bottom row first).
struct RenderVertex {
    float x = 0, y = 0;
    Color32 color{255, 255, 255, 255};
    float u = 0, v = 0;
};

// Backend texture handle; 0 is none (the triangles take their vertex colours alone).
using TextureId = std::uint32_t;

// Pixels read back from the output: RGBA8, rows from the top, as a PNG stores them.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;
    // Outside the image: transparent black. (x, y) from the top-left corner.
    Color32 At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

struct RenderBackendOptions {
    int width = 720;        // output size in pixels (the window's or the surface's)
    int height = 1280;
    bool headless = false;  // draw into memory: no display needed, no device events
    std::string title = "Hearth";
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // What was chosen, for the boot log: "headless (SDL software renderer, 720x1280 in memory)".
    virtual const std::string& Describe() const = 0;
    virtual bool IsHeadless() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // RGBA8 textures; 0 when the device refuses. Update takes width × height pixels in the
    // order of an engine Texture's store.
    virtual TextureId CreateTexture(int width, int height) = 0;
    virtual bool UpdateTexture(TextureId texture, const Color32* pixels) = 0;
    virtual void DestroyTexture(TextureId texture) = 0;

    // A frame: clear, any number of indexed triangle lists (3 indices a triangle), then show it.
    // Quads given as two triangles that share their upper-left to lower-right diagonal
    // (a, b, c, c, d, a with a upper-left and c lower-right) are what SDL's software renderer
    // turns into exact, fast rectangle copies.
    virtual void BeginFrame(Color32 clear) = 0;
    virtual void DrawTriangles(TextureId texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                               int indexCount) = 0;
    virtual void EndFrame() = 0;
    // The frame drawn so far (call before EndFrame); false when the device cannot read back.
    virtual bool ReadPixels(PixelImage& out) = 0;

    // Appends the device's input and application events since the last call.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    // Starts or stops the window's text input (input method, on-screen keyboard) while an
    // input field edits. Nothing to do headless.
    virtual void SetTextInput(bool /*active*/) {}
};

} // namespace hearth::engine
