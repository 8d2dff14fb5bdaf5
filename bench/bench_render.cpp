// A headless frame of 2,000 UI images and 200 texts through the renderer, against the plainest
// way to draw the very same triangles: one direct SDL_RenderGeometry call per quad on an SDL
// software renderer of its own, with the same textures. The peer's input is recorded from our
// frame (vertices, indices, texture pixels), so both sides draw exactly the same pixels.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchRunner.h"
#include "engine/AppFacts.h"
#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/SdlRenderBackend.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/UIRect.h"

using namespace hearth::engine;

namespace {

constexpr int WIDTH = 720, HEIGHT = 1280;
constexpr int IMAGES = 2000, TEXTS = 200;

// Passes every call on to the real backend and keeps what the last frame drew.
class Recorder final : public RenderBackend {
public:
    struct Draw {
        TextureId texture;
        std::vector<RenderVertex> vertices;
        std::vector<int> indices;
    };
    struct TextureData {
        int width = 0, height = 0;
        std::vector<Color32> pixels;
    };

    explicit Recorder(std::unique_ptr<RenderBackend> inner) : mInner(std::move(inner)) {}
    const std::string& Describe() const override { return mInner->Describe(); }
    bool IsHeadless() const override { return true; }
    int Width() const override { return mInner->Width(); }
    int Height() const override { return mInner->Height(); }
    TextureId CreateTexture(int w, int h) override {
        TextureId id = mInner->CreateTexture(w, h);
        textures[id] = {w, h, {}};
        return id;
    }
    bool UpdateTexture(TextureId id, const Color32* pixels) override {
        TextureData& t = textures[id];
        t.pixels.assign(pixels, pixels + static_cast<std::size_t>(t.width) * t.height);
        return mInner->UpdateTexture(id, pixels);
    }
    void DestroyTexture(TextureId id) override {
        textures.erase(id);
        mInner->DestroyTexture(id);
    }
    void BeginFrame(Color32 clear) override {
        if (recording) draws.clear();
        clearColor = clear;
        mInner->BeginFrame(clear);
    }
    void DrawTriangles(TextureId texture, const RenderVertex* v, int n, const int* idx, int ni) override {
        if (recording) draws.push_back({texture, std::vector<RenderVertex>(v, v + n), std::vector<int>(idx, idx + ni)});
        mInner->DrawTriangles(texture, v, n, idx, ni);
    }
    void EndFrame() override { mInner->EndFrame(); }
    bool ReadPixels(PixelImage& out) override { return mInner->ReadPixels(out); }
    void PollEvents(std::vector<InputEvent>&) override {}

    bool recording = true;  // only the set-up frame: the measured ones pass straight through
    std::vector<Draw> draws;
    std::map<TextureId, TextureData> textures;
    Color32 clearColor{};

private:
    std::unique_ptr<RenderBackend> mInner;
};

Node* Placed(Node* parent, float x, float y, float w, float h) {
    Node* n = Node::Create("Cell", parent, Node::Kind::UI);
    UIRect* r = n->GetRect();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetAnchoredPosition({x, y});
    r->SetSizeDelta({w, h});
    return n;
}

// The scene: a grid of 2,000 small images (half plain, half from four sprite textures) in rows of
// 40, and 200 one-line labels over them, each after its ten images in the hierarchy.
struct Scene {
    Scene() {
        Log::SetConsole(false);
        AppFacts::Shared().SetScreenSize(WIDTH, HEIGHT);
        RenderBackendOptions options;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.headless = true;
        std::string error;
        auto sdl = SdlRenderBackend::Create(options, error);
        if (!sdl) throw std::runtime_error(error);
        auto rec = std::make_unique<Recorder>(std::move(sdl));
        recorder = rec.get();
        renderer = &engine.GetService<Renderer>();
        renderer->SetBackend(std::move(rec));

        Node* root = Node::Create("Canvas", nullptr, Node::Kind::UI);
        root->Add<Canvas>();
        root->Add<CanvasScaler>();
        std::vector<std::shared_ptr<Sprite>> sprites;
        for (int t = 0; t < 4; ++t) {
            auto texture = Texture::Create(32, 32);
            std::vector<Color32> pixels(32 * 32);
            for (int i = 0; i < 32 * 32; ++i)
                pixels[i] = {static_cast<std::uint8_t>(60 * t), static_cast<std::uint8_t>(i % 256), 200, 255};
            texture->SetPixels32(pixels);
            texture->Apply();
            sprites.push_back(Sprite::Create(texture));
        }
        for (int i = 0; i < IMAGES; ++i) {
            int col = i % 40, row = i / 40;
            auto* image = Placed(root, col * 18.0f, row * 25.0f, 16, 22)->Add<Image>();
            image->SetColor({0.2f + 0.001f * (i % 400), 0.5f, 0.7f, 1.0f});
            if (i % 2) image->SetSprite(sprites[(i / 2) % 4]);
            if (i % 10 == 9) {
                int t = i / 10;
                auto* text = Placed(root, (t % 8) * 90.0f, (t / 8) * 50.0f, 88, 24)->Add<Text>();
                text->SetText("Item " + std::to_string(1000 + t));
                text->SetFontSize(18);
                text->SetAlignment(TextAnchor::MiddleCenter);
            }
        }
        engine.Step(0.016);  // uploads the textures, fills the glyph atlas, records the frame
        recorder->recording = false;
    }
    Engine engine;
    Renderer* renderer = nullptr;
    Recorder* recorder = nullptr;
};

void RenderFrameOurs(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.engine.Step(0.016);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads"] = scene.renderer->GetStats().triangles / 2.0;
    state.counters["draw_calls"] = scene.renderer->GetStats().drawCalls;
}

void RenderFramePeer(benchmark::State& state) {
    Scene scene;  // only to record the frame's triangles and textures
    Recorder& rec = *scene.recorder;

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    std::map<TextureId, SDL_Texture*> textures;
    for (auto& [id, t] : rec.textures) {
        SDL_Texture* tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.width, t.height);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(tex, nullptr, t.pixels.data(), t.width * 4);
        textures[id] = tex;
    }
    // One call per quad (4 vertices, 6 indices), or per triangle for anything else.
    struct Call {
        SDL_Texture* texture;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    std::vector<Call> calls;
    for (auto& d : rec.draws) {
        SDL_Texture* tex = d.texture ? textures[d.texture] : nullptr;
        for (std::size_t i = 0; i < d.indices.size();) {
            bool quad = i + 6 <= d.indices.size() && d.indices[i + 3] == d.indices[i + 2] && d.indices[i + 5] == d.indices[i];
            std::size_t n = quad ? 6 : 3;
            Call c{tex, {}, {}};
            std::map<int, int> local;
            for (std::size_t k = 0; k < n; ++k) {
                int src = d.indices[i + k];
                auto [it, added] = local.emplace(src, static_cast<int>(c.vertices.size()));
                if (added) c.vertices.push_back(reinterpret_cast<const SDL_Vertex&>(d.vertices[src]));
                c.indices.push_back(it->second);
            }
            calls.push_back(std::move(c));
            i += n;
        }
    }
    const Color32 clear = rec.clearColor;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(sdl, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(sdl);
        for (const Call& c : calls)
            SDL_RenderGeometry(sdl, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                               static_cast<int>(c.indices.size()));
        SDL_RenderPresent(sdl);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads"] = static_cast<double>(calls.size());
    for (auto& [id, tex] : textures) SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

} // namespace

BENCHMARK(RenderFrameOurs)->Name("render_frame_2000_images_200_texts/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RenderFramePeer)->Name("render_frame_2000_images_200_texts/peer")->Unit(benchmark::kMillisecond);

HEARTH_BENCH_MAIN()
