#pragma once
// The SDL2 render backend. With a window: an accelerated renderer, or SDL's software renderer
// when no accelerated one is available; its event pump feeds the input service (mouse and the
// first finger as the primary pointer, keys with the phone's back key as Escape, text input,
// focus and minimise, quit). Headless: SDL's software renderer drawing into a surface in memory,
// no display and no video subsystem needed, no device events. All triangles go through
// SDL_RenderGeometry. SDL itself stays in the .cpp (pimpl). Main thread only.
#include <memory>
#include <string>

#include "engine/RenderBackend.h"

namespace hearth::engine {

class SdlRenderBackend final : public RenderBackend {
public:
    // Null with `error` set when the window or the renderer cannot be made.
    static std::unique_ptr<SdlRenderBackend> Create(const RenderBackendOptions& options, std::string& error);
    ~SdlRenderBackend() override;

    const std::string& Describe() const override;
    bool IsHeadless() const override;
    int Width() const override;
    int Height() const override;
    TextureId CreateTexture(int width, int height) override;
    bool UpdateTexture(TextureId texture, const Color32* pixels) override;
    void DestroyTexture(TextureId texture) override;
    void BeginFrame(Color32 clear) override;
    void DrawTriangles(TextureId texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                       int indexCount) override;
    void EndFrame() override;
    bool ReadPixels(PixelImage& out) override;
    void PollEvents(std::vector<InputEvent>& out) override;
    void SetTextInput(bool active) override;

private:
    struct Impl;
    explicit SdlRenderBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

} // namespace hearth::engine
