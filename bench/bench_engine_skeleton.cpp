// Skeletons through the GL renderer, headless on SDL's offscreen driver.
//   skeleton_100x30_vs_sprites_3000  a frame (update and draw, ended with glFinish) of 100
//       skeletons of 30 bones each (a chain, every bone turning and moving on Bézier and
//       linear keys, one region attachment per bone from one atlas), against a frame of
//       100 × 30 plain sprite renderers drawing regions of the same texture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchRunner.h"
#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/GlRenderBackend.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture.h"

using namespace hearth::engine;

namespace {

constexpr int WIDTH = 720, HEIGHT = 1280;
// The atlas holds 128 / 16 = 8 regions a row, so 30 bones fill four rows, the last one partly. The
// JSON text repeats 16 and 128 as literals, which must change together with these constants.
constexpr int SKELETONS = 100, BONES = 30, REGION = 16, ATLAS_SIDE = 128;

std::shared_ptr<Texture> AtlasTexture() {
    auto texture = Texture::Create(ATLAS_SIDE, ATLAS_SIDE);
    std::vector<Color32> pixels(static_cast<std::size_t>(ATLAS_SIDE) * ATLAS_SIDE);
    // Both colour terms fit a byte: i % 251 is at most 250, and i / 97 at most 16383 / 97 = 168.
    for (int i = 0; i < ATLAS_SIDE * ATLAS_SIDE; ++i)
        pixels[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 251), static_cast<std::uint8_t>(i / 97),
                                               180, 255};
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}

// Builds one armature whose parts are linked by name: slot s5 hangs on bone b5 and shows display
// r5, which AtlasJson must define under the same name.
std::string SkeletonJson() {
    // The root bone b0 is written here because it has no parent; the loop adds bones from b1 on,
    // each 12 along x from the one before.
    std::string bones = R"({"name": "b0"})", slots, skin, timelines;
    for (int i = 0; i < BONES; ++i) {
        const std::string n = std::to_string(i);
        if (i)
            bones +=
                R"(, {"name": "b)" + n + R"(", "parent": "b)" + std::to_string(i - 1) + R"(", "transform": {"x": 12}})";
        slots += std::string(i ? ", " : "") + R"({"name": "s)" + n + R"(", "parent": "b)" + n + "\"}";
        skin += std::string(i ? ", " : "") + R"({"name": "s)" + n + R"(", "display": [{"name": "r)" + n + "\"}]}";
        // Both timelines fill the animation's 24 frames: 12 + 12 + 0 for the rotation and 24 + 0
        // for the translation. At 24 frames a second, one wave lasts a second.
        timelines += std::string(i ? ", " : "") + R"({"name": "b)" + n + R"(", "rotateFrame": [
            {"duration": 12, "curve": [0.42, 0, 0.58, 1], "rotate": 0}, {"duration": 12, "tweenEasing": 0, "rotate": 8},
            {"duration": 0, "rotate": 0}], "translateFrame": [{"duration": 24, "tweenEasing": 0, "x": 0}, {"duration": 0, "x": 2}]})";
    }
    return R"({"frameRate": 24, "armature": [{"name": "snake", "bone": [)" + bones + R"(], "slot": [)" + slots +
           R"(], "skin": [{"slot": [)" + skin +
           R"(]}], "animation": [{"name": "wave", "duration": 24, "playTimes": 0, "bone": [)" + timelines + "]}]}]}";
}

// Lays the regions out row by row: r9 is in column 9 % 8 = 1 and row 9 / 8 = 1, so x = 16 and y =
// 16.
std::string AtlasJson() {
    std::string regions;
    const int perRow = ATLAS_SIDE / REGION;
    for (int i = 0; i < BONES; ++i)
        regions += std::string(i ? ", " : "") + R"({"name": "r)" + std::to_string(i) + R"(", "x": )" +
                   std::to_string(i % perRow * REGION) + R"(, "y": )" + std::to_string(i / perRow * REGION) +
                   R"(, "width": 16, "height": 16})";
    return R"({"width": 128, "height": 128, "SubTexture": [)" + regions + "]}";
}

// A fresh engine, GL backend and camera for each benchmark function call. Members are built before
// the constructor body, so the engine and the texture exist when the backend is created. The
// renderer pointer is borrowed from the engine and must not outlive it.
struct Scene {
    Engine engine;
    Renderer* renderer = nullptr;
    std::shared_ptr<Texture> texture = AtlasTexture();
    Scene() {
        // Must come before the backend is created, since SDL picks its video driver when video
        // starts. The last argument replaces a value already set.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        AppFacts::Shared().SetScreenSize(WIDTH, HEIGHT);
        RegisterEngineComponents();
        RenderBackendOptions options;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.headless = true;
        std::string error;
        auto backend = GlRenderBackend::Create(options, error);
        if (!backend) throw std::runtime_error(error);
        renderer = &engine.GetService<Renderer>();
        renderer->SetBackend(std::move(backend));
        Node* cam = Node::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetLocalPosition({0, 0, -10});
        // Half the view height in units: 1280 / 200 = 6.4, so 12.8 units cover 1280 pixels.
        cam->Add<Camera>()->orthographicSize = HEIGHT / 200.0f;  // 100 pixels a unit
    }
    // The destructor body runs before the members are destroyed, so the loaded skeleton data is
    // cleared while the engine is still alive.
    ~Scene() { SkeletonRuntime::Clear(); }
    // Ten columns 0.7 apart and rows 1.2 apart: i = 37 is column 7, row 3, at (1.7, -2.4). Both
    // benchmarks use it, so they cover the same part of the view.
    static glm::vec3 Place(int i) { return {-3.2f + 0.7f * (i % 10), -6.0f + 1.2f * (i / 10), 0.0f}; }
};

void Skeletons(benchmark::State& state) {
    Scene scene;
    std::string error;
    // The data is loaded once under a name, and the 100 components refer to it by that name.
    if (!SkeletonRuntime::Load("snake", SkeletonJson(), AtlasJson(), scene.texture, &error))
        throw std::runtime_error(error);
    for (int i = 0; i < SKELETONS; ++i) {
        Node* n = Node::Create("Snake");
        n->GetTransform()->SetLocalPosition(Scene::Place(i));
        auto* s = n->Add<SkeletonAnimation>();
        s->skeletonDataName = "snake";
        s->animationName = "wave";
        s->Play();
    }
    // One untimed frame, so work that only the first frame does stays out of the measurement.
    scene.engine.Step(0.016);
    // The step is fixed, so the animation advances equally per frame however long a frame takes: a
    // one-second wave spans 62.5 frames.
    for (auto _ : state) scene.engine.Step(0.016);  // the frame ends with Present: glFinish
    state.counters["draw_calls"] = scene.renderer->GetStats().drawCalls;
    state.counters["triangles"] = scene.renderer->GetStats().triangles;
}

void Sprites(benchmark::State& state) {
    Scene scene;
    const int perRow = ATLAS_SIDE / REGION;
    std::vector<std::shared_ptr<Sprite>> regions;
    // The 30 sprites are made once and shared by the 3000 renderers. Their rects count y from the
    // opposite edge to the atlas JSON: region 9 has y = 16 there and 128 - 16 - 16 = 96 here.
    for (int i = 0; i < BONES; ++i)
        regions.push_back(Sprite::Create(scene.texture,
                                         {float(i % perRow * REGION), float(ATLAS_SIDE - REGION - i / perRow * REGION),
                                          float(REGION), float(REGION)},
                                         {0.5f, 0.5f}, 100.0f));
    for (int i = 0; i < SKELETONS; ++i)
        for (int b = 0; b < BONES; ++b) {
            Node* n = Node::Create("Sprite");
            glm::vec3 at = Scene::Place(i);
            // 0.12 units is 12 pixels at 100 pixels a unit, the same spacing as the bones in
            // SkeletonJson. The sprites stay where they are put; nothing here animates them.
            n->GetTransform()->SetLocalPosition({at.x + 0.12f * b, at.y, 0.0f});
            n->Add<SpriteRenderer>()->SetSprite(regions[static_cast<std::size_t>(b)]);
        }
    scene.engine.Step(0.016);
    for (auto _ : state) scene.engine.Step(0.016);
    state.counters["draw_calls"] = scene.renderer->GetStats().drawCalls;
    state.counters["triangles"] = scene.renderer->GetStats().triangles;
}

}  // namespace

BENCHMARK(Skeletons)->Name("skeleton_100x30_vs_sprites_3000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Sprites)->Name("skeleton_100x30_vs_sprites_3000/peer")->Unit(benchmark::kMillisecond);

HEARTH_BENCH_MAIN()
