#pragma once
// The OpenGL ES 3.0 backend, through SDL's GL context. With a window: a window on a display
// (falling back to a desktop GL 3.3 core context where the driver offers no ES 3 one; shaders
// are then compiled as GLSL 3.30 with the same text). Headless: SDL's offscreen video driver
// (EGL, Mesa's llvmpipe on a machine without a GPU), a hidden surface and no device events, so
// screenshots and CI draw exactly as the window does.
//
// Every pass draws into an RGBA8 frame buffer object of the output size (or into a render
// target); Present copies the output into the window and swaps, or, headless, waits for the
// device to finish. With output samples (anti-aliasing), passes of the output draw into a
// multisampled render buffer of the same size, resolved into the output at the end of the pass. Reading back therefore always sees the last frame drawn, window or not.
// Blending is straight alpha (colour src·a + dst·(1 − a), alpha a + dst·(1 − a)), textures are
// sampled nearest and clamped.
//
// GL entry points are looked up through SDL (no link-time GL dependency); GL and SDL headers
// stay in the .cpp. Main thread only, and only one backend at a time owns the current context.
#include <memory>
#include <string>

#include "engine/RenderBackend.h"

namespace hearth::engine {

class GlRenderBackend final : public RenderBackend {
public:
    // Null with `error` naming what is missing when no window, no surface or no GL context can
    // be made ("no OpenGL ES 3.0 context (...): install an EGL/GLES driver such as
    // libgl1-mesa-dri").
    static std::unique_ptr<GlRenderBackend> Create(const RenderBackendOptions& options, std::string& error);
    ~GlRenderBackend() override;

    // GL vendor, renderer and version strings of the context.
    const std::string& Vendor() const;
    const std::string& RendererName() const;
    const std::string& Version() const;

    const std::string& Describe() const override;
    bool IsHeadless() const override;
    int Width() const override;
    int Height() const override;
    TextureId CreateTexture(int width, int height) override;
    bool UpdateTexture(TextureId texture, const Color32* pixels) override;
    bool UpdateTextureRect(TextureId texture, int x, int y, int w, int h, const Color32* pixels) override;
    TextureId CreateRenderTarget(int width, int height) override;
    void DestroyTexture(TextureId texture) override;
    ProgramId CreateProgram(const std::string& vertex, const std::string& fragment, std::string& error) override;
    void DestroyProgram(ProgramId program) override;
    void Draw(const DrawList& list) override;
    void Present() override;
    bool ReadPixels(TextureId target, PixelImage& out) override;
    void PollEvents(std::vector<InputEvent>& out) override;
    void SetTextInput(bool active) override;
    void SetSwapInterval(int count) override;
    int SetOutputSamples(int samples) override;

    // Waits until the device has done every command so far (glFinish), for measurements.
    void Finish();

private:
    struct Impl;
    explicit GlRenderBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

}  // namespace hearth::engine
