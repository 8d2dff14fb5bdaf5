#pragma once
// Draws the current scene through a render backend at the render stage of every frame: the
// main camera's background, then the sprite renderers, tile maps, skeletons
// (SkeletonAnimation.h) and particle systems outside canvases (ParticleSystem.h) seen through
// the main camera, then the UI canvases (particle systems under a canvas draw there, in
// hierarchy order), then the overlay (a full-screen movie, MoviePlayer.h) when one is set.
//
// UI: every root canvas and every canvas that overrides sorting is drawn as one layer, layers in
// sorting order (equal orders in hierarchy order); inside a layer, graphics draw in hierarchy
// order (a node before its children, children in sibling order; a nested canvas without its own
// sorting draws in place). Images (simple and filled), raw images (uv rect) and texts (glyph
// atlases) are tinted by their colour times the alpha of the canvas groups above them; mesh
// effects on a graphic's node change its mesh first (MeshEffect.h); ClipRect components clip
// their subtrees (ClipRect.h). The root canvas's scaler puts canvas units onto screen pixels;
// screen pixels (AppFacts) map onto the backend's output.
//
// Batching: every graphic's triangles go into one vertex list per frame, in drawing order, and
// consecutive triangles that share texture, material, clip and blend mode are one draw call.
// Materials pick the shader (Material.h, Shader.h): a shader that fails to compile is reported
// once, naming the asset and the compiler's message, and draws with the default shader; a
// material whose shader is found nowhere draws with the default shader, with one error line.
//
// Textures are uploaded on first use and again whenever their version moves on (Texture::Apply);
// a texture or shader nobody holds any more is released the frame after. Textures of sprites and
// glyph atlases up to 256 texels a side share one 2048 × 2048 atlas page (with a repeated
// one-texel border; untextured graphics sample its white corner), so graphics alternating
// between them still batch; raw images, render textures, larger textures and material texture
// properties keep textures of their own.
//
// Ownership: an engine service (Engine::GetService<Renderer>()); it owns its backend. Main
// thread only.
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/RenderBackend.h"

namespace hearth::engine {

class RenderTexture;
class Texture;

class Renderer : public EngineService {
public:
    struct Stats {
        int drawCalls = 0;  // draw calls of the last frame
        int triangles = 0;
        int textureUploads = 0;  // texture pixels sent to the backend this frame
        int graphics = 0;        // UI graphics and sprites drawn
    };

    explicit Renderer(Engine& engine);
    ~Renderer() override;

    // Takes the backend: from now on every frame is drawn, and the backend's device events feed
    // the Input service (in screen pixels). Null turns drawing off.
    void SetBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend* GetBackend() const;

    // A picture over everything else, fitted to the screen with its aspect kept, on black (a
    // full-screen movie's frame; rows from the bottom). Null removes it.
    void SetOverlay(std::shared_ptr<Texture> picture);

    // Draws the current scene now and shows it (the render stage calls this).
    void RenderFrame();
    const Stats& GetStats() const;
    // The draw list of the last frame (vertices and batches), for measurements and tests; its
    // material pointers are only good while those materials live.
    const DrawList& GetLastDrawList() const;

    // Writes a PNG of frame `frame` (Time::FrameCount(), from 1) once it is drawn. Requests add
    // up: one run can take a picture of several frames (several of one frame too).
    void RequestScreenshot(std::string path, long long frame);
    // Over every request: Failed once one failed, else Pending while one waits, else Written
    // (None without a request).
    enum class ScreenshotState { None, Pending, Written, Failed };
    ScreenshotState GetScreenshotState() const;
    // The last frame drawn, read back from the backend; false without a backend that reads back.
    bool ReadPixels(PixelImage& out);

    // Draws `root`'s subtree into `target` now (RenderTexture.h says how it is placed), cleared
    // to `clear`; false without a backend or for an empty target.
    bool RenderToTexture(Node* root, const std::shared_ptr<RenderTexture>& target, const glm::vec4& clear);
    // What was last drawn into `target`, rows from the top; false when nothing was drawn into it.
    bool ReadTexture(const RenderTexture& target, PixelImage& out);

    // RGBA8, rows from the top. False with `error` set when the file cannot be written.
    static bool WritePng(const PixelImage& image, const std::string& path, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace hearth::engine
