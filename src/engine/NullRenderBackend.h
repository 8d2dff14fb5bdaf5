#pragma once
// A backend that draws nothing: for runs that show nothing (`hearth exec`, `--headless` without
// a screenshot, where no GL context is needed). It hands out texture and program ids so the
// renderer's bookkeeping runs as usual, and reads back nothing. Main thread only.
#include <string>

#include "engine/RenderBackend.h"

namespace hearth::engine {

class NullRenderBackend final : public RenderBackend {
public:
    NullRenderBackend(int width, int height)
        : mWidth(width), mHeight(height),
          mDescription("null (draws nothing, " + std::to_string(width) + "x" + std::to_string(height) + ")") {}

    const std::string& Describe() const override { return mDescription; }
    bool IsHeadless() const override { return true; }
    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    TextureId CreateTexture(int, int) override { return ++mNextId; }
    bool UpdateTexture(TextureId, const Color32*) override { return true; }
    bool UpdateTextureRect(TextureId, int, int, int, int, const Color32*) override { return true; }
    TextureId CreateRenderTarget(int, int) override { return ++mNextId; }
    void DestroyTexture(TextureId) override {}
    ProgramId CreateProgram(const std::string&, const std::string&, std::string&) override { return ++mNextId; }
    void DestroyProgram(ProgramId) override {}
    void Draw(const DrawList&) override {}
    void Present() override {}
    bool ReadPixels(TextureId, PixelImage&) override { return false; }
    void PollEvents(std::vector<InputEvent>&) override {}

private:
    int mWidth;
    int mHeight;
    std::string mDescription;
    std::uint32_t mNextId = 0;
};

}  // namespace hearth::engine
