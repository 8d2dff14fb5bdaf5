#pragma once
// The device side of drawing: an output of width × height pixels, textures, render targets and
// shader programs on the device, and one call per frame (or per render-texture pass) that draws
// a prepared draw list. Two implementations: GlRenderBackend (OpenGL ES 3.0 through SDL, in a
// window or on SDL's offscreen driver) and NullRenderBackend (draws nothing, for runs that show
// nothing). No GL type appears here: the GL headers stay in GlRenderBackend.cpp.
//
// The Renderer service owns the backend and is its only caller. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/InputEvent.h"
#include "engine/Texture.h"

namespace hearth::engine {

class Material;

// A vertex as the backend draws it: output pixels from the top-left corner (y down), texture
// coordinates in 0..1 where (0, 0) is the lower-left corner of an engine Texture (rows are
// uploaded bottom row first), and a colour that multiplies the texel (straight alpha).
struct RenderVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    Color32 color{255, 255, 255, 255};
};

// Backend handles; 0 is none. A texture id of 0 draws as a white texel; a program id of 0 is
// the built-in default sprite/UI program.
using TextureId = std::uint32_t;
using ProgramId = std::uint32_t;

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

// A scissor rectangle in target pixels from the top-left corner.
struct ClipBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ClipBox&) const = default;
};

enum class BlendMode : std::uint8_t {
    Alpha,     // straight alpha: src·a + dst·(1 − a)
    Additive,  // src·a + dst
};

// A texture property of a material, bound to the sampler uniform of the same name.
struct SamplerBinding {
    const std::string* name = nullptr;  // lives in the material, which outlives the draw
    TextureId texture = 0;
};

// One draw call: `vertexCount` vertices (3 a triangle) from `firstVertex` of the list.
struct DrawBatch {
    int firstVertex = 0;
    int vertexCount = 0;
    TextureId texture = 0;  // the main texture (sampler u_mainTex)
    ProgramId program = 0;
    const Material* material = nullptr;  // float, vector and colour uniforms; null: none
    int firstSampler = 0;                // the material's texture properties in DrawList::samplers
    int samplerCount = 0;
    bool clipped = false;
    ClipBox clip;
    BlendMode blend = BlendMode::Alpha;
};

// What one pass draws: cleared to `clear`, then every batch in order.
struct DrawList {
    TextureId target = 0;  // 0: the output; else a render target
    Color32 clear{0, 0, 0, 255};
    std::vector<RenderVertex> vertices;
    std::vector<DrawBatch> batches;
    std::vector<SamplerBinding> samplers;

    void Clear() {
        vertices.clear();
        batches.clear();
        samplers.clear();
    }
};

struct RenderBackendOptions {
    int width = 720;  // output size in pixels (the window's or the surface's)
    int height = 1280;
    bool headless = false;  // no window on a display: SDL's offscreen driver, no device events
    std::string title = "Hearth";
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    // What was chosen, for the boot log: "headless (OpenGL ES 3.2 Mesa ..., 720x1280 offscreen)".
    virtual const std::string& Describe() const = 0;
    virtual bool IsHeadless() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // RGBA8 textures; 0 when the device refuses. Update takes width × height pixels in the
    // order of an engine Texture's store (bottom row first).
    virtual TextureId CreateTexture(int width, int height) = 0;
    virtual bool UpdateTexture(TextureId texture, const Color32* pixels) = 0;
    // Replaces the w × h pixels at (x, y) (from the lower-left corner), rows bottom first.
    virtual bool UpdateTextureRect(TextureId texture, int x, int y, int w, int h, const Color32* pixels) = 0;
    // Render targets are textures that a draw list can draw into (DrawList::target).
    virtual TextureId CreateRenderTarget(int width, int height) = 0;
    virtual void DestroyTexture(TextureId texture) = 0;

    // A program from GLSL ES 3.0 sources; 0 with `error` set to the compiler's or linker's log
    // ("fragment: 0:12(5): error: ...") when it fails.
    virtual ProgramId CreateProgram(const std::string& vertex, const std::string& fragment, std::string& error) = 0;
    virtual void DestroyProgram(ProgramId program) = 0;

    // Draws a pass. Batches are drawn in order, one draw call each.
    virtual void Draw(const DrawList& list) = 0;
    // Shows the output (a window swaps; headless waits for the device to finish).
    virtual void Present() = 0;
    // The output as drawn by the last pass (target 0) or a render target; false when the device
    // cannot read back.
    virtual bool ReadPixels(TextureId target, PixelImage& out) = 0;

    // Appends the device's input and application events since the last call.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    // Starts or stops the window's text input (input method, on-screen keyboard) while an
    // input field edits. Nothing to do headless.
    virtual void SetTextInput(bool /*active*/) {}

    // Shows frames on every `count`-th refresh of the display (0: as soon as they are drawn).
    // Nothing to do without a display.
    virtual void SetSwapInterval(int /*count*/) {}
    // Draws the output with `samples` samples a pixel (0: one), resolved before it is shown or
    // read back; returns the samples the device gave (0 when it has no multisampling).
    virtual int SetOutputSamples(int /*samples*/) { return 0; }
};

}  // namespace hearth::engine
