// The UI effects' costs, headless through the GL renderer (Mesa's llvmpipe here).
//   particles_10000_vs_1000  a frame (step, draw, glFinish) of a canvas with particle systems
//       keeping 10,000 particles alive (births and deaths every frame, gravity, colour and size
//       over lifetime), against the same with 1,000: 10 is linear.
//   scrape_brush_512  one pressed frame of a 512 × 512 scratch cover under a moving pointer: the
//       10-pixel brush, the whole-texture upload and the rest of the frame's work, ended with
//       glFinish (the cover's rasterisation left out: it is the same rubbed or not), against a plain loop clearing the same disc in an RGBA byte array and uploading the whole
//       texture with glTexSubImage2D, ended with glFinish like ours.
//   gradient_text_2000_glyphs  the glyph mesh of a 2,000-character text built and recoloured by
//       its gradient effect, against the same mesh built without the effect.
#include <benchmark/benchmark.h>

#define GL_GLES_PROTOTYPES 1
#include <GLES3/gl3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchRunner.h"
#include "effects/UIGradientText.h"
#include "effects/UIScrapeImage.h"
#include "engine/AppFacts.h"
#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/ComponentRegistry.h"
#include "engine/DefaultFont.h"
#include "engine/Engine.h"
#include "engine/FontAtlas.h"
#include "engine/GlRenderBackend.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/InputEvent.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/TextGenerator.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "engine/UIRect.h"

using namespace hearth::engine;

namespace {

constexpr double DT = 1.0 / 60;

// Passes texture uploads on to GL and ends each frame with glFinish, but rasterises nothing:
// drawing the cover costs the same whether it was rubbed or not, so the brush figure leaves it
// out on both sides.
class UploadOnly final : public RenderBackend {
public:
    explicit UploadOnly(std::unique_ptr<GlRenderBackend> inner) : gl(std::move(inner)) {}
    const std::string& Describe() const override { return gl->Describe(); }
    bool IsHeadless() const override { return true; }
    int Width() const override { return gl->Width(); }
    int Height() const override { return gl->Height(); }
    TextureId CreateTexture(int w, int h) override { return gl->CreateTexture(w, h); }
    bool UpdateTexture(TextureId id, const Color32* pixels) override { return gl->UpdateTexture(id, pixels); }
    bool UpdateTextureRect(TextureId id, int x, int y, int w, int h, const Color32* pixels) override {
        return gl->UpdateTextureRect(id, x, y, w, h, pixels);
    }
    TextureId CreateRenderTarget(int w, int h) override { return gl->CreateRenderTarget(w, h); }
    void DestroyTexture(TextureId id) override { gl->DestroyTexture(id); }
    ProgramId CreateProgram(const std::string& v, const std::string& f, std::string& e) override {
        return gl->CreateProgram(v, f, e);
    }
    void DestroyProgram(ProgramId p) override { gl->DestroyProgram(p); }
    void Draw(const DrawList&) override {}
    void Present() override { glFinish(); }
    bool ReadPixels(TextureId, PixelImage&) override { return false; }
    void PollEvents(std::vector<InputEvent>&) override {}

    std::unique_ptr<GlRenderBackend> gl;
};

// An engine drawing headless through the GL backend (or only uploading, `draw` false) onto a
// w × h screen with a root canvas of the same size in canvas units.
struct Stage {
    Stage(int w, int h, bool draw = true) {
        Log::SetConsole(false);
        AppFacts::Shared().SetScreenSize(w, h);
        RegisterEngineComponents();
        RenderBackendOptions options;
        options.width = w;
        options.height = h;
        options.headless = true;
        std::string error;
        auto gl = GlRenderBackend::Create(options, error);
        if (!gl) throw std::runtime_error(error);
        renderer = &engine.GetService<Renderer>();
        if (draw)
            renderer->SetBackend(std::move(gl));
        else
            renderer->SetBackend(std::make_unique<UploadOnly>(std::move(gl)));
        canvas = Node::Create("Canvas", nullptr, Node::Kind::UI);
        canvas->Add<Canvas>();
        canvas->Add<CanvasScaler>()->SetReferenceResolution({static_cast<float>(w), static_cast<float>(h)});
    }
    ~Stage() { engine.Clear(); }
    Engine engine;
    Renderer* renderer = nullptr;
    Node* canvas = nullptr;
};

// ---- particles ------------------------------------------------------------------------------

// Ten systems spread over a 720 × 1280 canvas, each emitting `total` / 10 particles a lifetime
// (2 s), warmed up until births and deaths balance.
void Particles(benchmark::State& state, int total) {
    Stage stage(720, 1280);
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 10; ++i) {
        Node* n = Node::Create("Sparks", stage.canvas);
        n->GetTransform()->SetLocalPosition({-270.0f + 60.0f * i, -300.0f + 60.0f * i, 0});
        auto* p = n->Add<ParticleSystem>();
        p->startLifetime = {2, 2};
        p->rateOverTime = static_cast<float>(total) / 10 / 2;
        p->maxParticles = total;
        p->startSpeed = {20, 120};
        p->startSize = {4, 10};
        p->shapeRadius = 40;
        p->gravity = {0, -60};
        p->colorOverLifetimeEnd = {1.0f, 0.5f, 0.2f, 0.0f};
        p->sizeOverLifetime = {1.0f, 0.3f};
        systems.push_back(p);
    }
    for (int i = 0; i < 150; ++i) stage.engine.Step(DT);
    for (auto _ : state) stage.engine.Step(DT);
    int live = 0;
    for (ParticleSystem* p : systems) live += p->GetParticleCount();
    state.counters["particles"] = live;
    state.counters["draw_calls"] = stage.renderer->GetStats().drawCalls;
}
void Particles10000(benchmark::State& state) { Particles(state, 10000); }
void Particles1000(benchmark::State& state) { Particles(state, 1000); }

// ---- scratch cover --------------------------------------------------------------------------

constexpr int COVER = 512, SCREEN = 128, RADIUS = 10;

// The brush centres both sides visit, in cover pixels: a lattice wide enough never to clear the
// whole cover (so it never finishes), walked in the same order.
std::vector<std::pair<int, int>> BrushPath() {
    std::vector<std::pair<int, int>> path;
    for (int y = 12; y < COVER; y += 24)
        for (int x = 12; x < COVER; x += 24) path.push_back({x, y});
    return path;
}

void ScrapeOurs(benchmark::State& state) {
    Stage stage(SCREEN, SCREEN, false);
    // The canvas shows the whole cover: 512 canvas units on 128 pixels.
    stage.canvas->Get<CanvasScaler>()->SetReferenceResolution({COVER, COVER});
    auto texture = Texture::Create(COVER, COVER);
    texture->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(COVER) * COVER, Color32{90, 90, 90, 255}));
    texture->Apply();
    Node* node = Node::Create("Cover", stage.canvas, Node::Kind::UI);
    node->GetRect()->SetSizeDelta({COVER, COVER});
    node->Add<Image>()->SetSprite(Sprite::Create(texture));
    auto* cover = node->Add<hearth::UIScrapeImage>();
    cover->radius = RADIUS;
    stage.engine.Step(DT);  // starts it: the private copy
    cover->PointerDown();
    Input& input = stage.engine.GetService<Input>();
    const auto path = BrushPath();
    std::size_t next = 0;
    auto frame = [&] {
        if (next == path.size()) {
            // A lap of the path is done: cover it again (untimed), so every timed brush clears
            // pixels and uploads, as the peer's does.
            state.PauseTiming();
            cover->Reset();
            cover->PointerDown();
            state.ResumeTiming();
            next = 0;
        }
        auto [x, y] = path[next++];
        // Cover pixel (x, y) on the screen: a quarter, the cover's lower-left corner at the origin.
        input.Push(InputEvent::Pointer(InputEventType::PointerMove, {(x + 0.5f) / 4, (y + 0.5f) / 4}));
        stage.engine.Step(DT);  // the brush, the upload, the rest of the frame, glFinish
    };
    frame();
    if (cover->ChangedPixels() == 0) throw std::runtime_error("the brush cleared nothing");
    for (auto _ : state) frame();
    state.counters["uploads"] = stage.renderer->GetStats().textureUploads;
}

void ScrapePeer(benchmark::State& state) {
    Stage stage(SCREEN, SCREEN);  // for its GL context
    std::vector<unsigned char> pixels(static_cast<std::size_t>(COVER) * COVER * 4, 90);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, COVER, COVER, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const auto path = BrushPath();
    std::size_t next = 0;
    for (auto _ : state) {
        auto [cx, cy] = path[next];
        next = (next + 1) % path.size();
        for (int i = -RADIUS; i < RADIUS; ++i)
            for (int j = -RADIUS; j < RADIUS; ++j) {
                const int x = cx + j, y = cy + i;
                if (x < 0 || y < 0 || x >= COVER || y >= COVER || i * i + j * j > RADIUS * RADIUS) continue;
                pixels[(static_cast<std::size_t>(y) * COVER + x) * 4 + 3] = 0;
            }
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, COVER, COVER, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
}

// ---- gradient text --------------------------------------------------------------------------

struct Glyphs {
    Glyphs() : atlas(DefaultFont(), 18) {
        for (int i = 0; text.size() < 2000; ++i) text += (i % 40 == 39) ? '\n' : static_cast<char>('a' + i % 26);
        settings.rect = {0, 0, 720, 1280};
        settings.fontSize = 18;
        TextGenerator::Populate(text, settings, atlas, mesh);  // fills the atlas
        gradient.topColor = {255, 220, 0, 255};
        gradient.bottomColor = {200, 40, 0, 255};
    }
    std::string text;
    TextSettings settings;
    FontAtlas atlas;
    std::vector<UIVertex> mesh;
    Text graphic;
    hearth::UIGradientText gradient;
};

void GradientOurs(benchmark::State& state) {
    Glyphs g;
    for (auto _ : state) {
        g.mesh.clear();
        TextGenerator::Populate(g.text, g.settings, g.atlas, g.mesh);
        g.gradient.ModifyMesh(g.graphic, g.mesh);
        benchmark::DoNotOptimize(g.mesh.data());
    }
    state.counters["quads"] = static_cast<double>(g.mesh.size() / 6);
}

void GradientPeer(benchmark::State& state) {
    Glyphs g;
    for (auto _ : state) {
        g.mesh.clear();
        TextGenerator::Populate(g.text, g.settings, g.atlas, g.mesh);
        benchmark::DoNotOptimize(g.mesh.data());
    }
}

}  // namespace

BENCHMARK(Particles10000)->Name("particles_10000_vs_1000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Particles1000)->Name("particles_10000_vs_1000/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ScrapeOurs)->Name("scrape_brush_512/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ScrapePeer)->Name("scrape_brush_512/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(GradientOurs)->Name("gradient_text_2000_glyphs/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(GradientPeer)->Name("gradient_text_2000_glyphs/peer")->Unit(benchmark::kMicrosecond);

HEARTH_BENCH_MAIN()
