// Drawing through the GL renderer, headless on SDL's offscreen driver (Mesa's llvmpipe here).
//   render_frame_2000_images_200_texts  a frame of 2,000 UI images and 200 texts, ended with
//       glFinish, against a plain GL ES 3 program in the same context drawing the very same
//       triangles (recorded from our frame) with one glDrawElements per texture into a frame
//       buffer of the same size, textures resident, also ended with glFinish.
//   sprites_lua_16000_vs_1000  a frame of 16,000 sprites that Lua moves every frame, against the
//       same frame with 1,000 (the ratio shows how the cost grows: 16 is linear).
//   draw_calls_title_screen  the draw calls of a title screen (a scroll list of buttons with
//       icons and labels, a clipped viewport, a material panel) against the number of maximal
//       runs of consecutive triangles sharing texture, material, clip and blend: 1 when the
//       batcher never splits a run and never merges across a change. Counts, not times: both
//       sides report their count as the time of one iteration.
#include <benchmark/benchmark.h>

#define GL_GLES_PROTOTYPES 1
#include <GLES3/gl3.h>
#include <lua.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchRunner.h"
#include "boot/Binders.h"
#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/ClipRect.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/GlRenderBackend.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/UIRect.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"

using namespace hearth::engine;

namespace {

constexpr int WIDTH = 720, HEIGHT = 1280;
constexpr int IMAGES = 2000, TEXTS = 200;

// Passes every call on to the GL backend and keeps the textures' pixels and the last frame's
// draw list, so the peer can draw exactly what we drew.
class Recorder final : public RenderBackend {
public:
    struct TextureData {
        int width = 0, height = 0;
        std::vector<Color32> pixels;
    };

    explicit Recorder(std::unique_ptr<GlRenderBackend> inner) : gl(std::move(inner)) {}
    const std::string& Describe() const override { return gl->Describe(); }
    bool IsHeadless() const override { return true; }
    int Width() const override { return gl->Width(); }
    int Height() const override { return gl->Height(); }
    TextureId CreateTexture(int w, int h) override {
        TextureId id = gl->CreateTexture(w, h);
        textures[id] = {w, h, std::vector<Color32>(static_cast<std::size_t>(w) * h)};
        return id;
    }
    bool UpdateTexture(TextureId id, const Color32* pixels) override {
        TextureData& t = textures[id];
        t.pixels.assign(pixels, pixels + static_cast<std::size_t>(t.width) * t.height);
        return gl->UpdateTexture(id, pixels);
    }
    bool UpdateTextureRect(TextureId id, int x, int y, int w, int h, const Color32* pixels) override {
        TextureData& t = textures[id];
        for (int row = 0; row < h; ++row)
            std::copy_n(pixels + static_cast<std::size_t>(row) * w, w,
                        t.pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * t.width + x);
        return gl->UpdateTextureRect(id, x, y, w, h, pixels);
    }
    TextureId CreateRenderTarget(int w, int h) override { return gl->CreateRenderTarget(w, h); }
    void DestroyTexture(TextureId id) override {
        textures.erase(id);
        gl->DestroyTexture(id);
    }
    ProgramId CreateProgram(const std::string& v, const std::string& f, std::string& e) override {
        return gl->CreateProgram(v, f, e);
    }
    void DestroyProgram(ProgramId p) override { gl->DestroyProgram(p); }
    void Draw(const DrawList& list) override {
        if (recording) last = list;
        gl->Draw(list);
    }
    void Present() override { gl->Present(); }  // headless: glFinish
    bool ReadPixels(TextureId t, PixelImage& out) override { return gl->ReadPixels(t, out); }
    void PollEvents(std::vector<InputEvent>&) override {}

    std::unique_ptr<GlRenderBackend> gl;
    bool recording = true;  // only the set-up frame: the measured ones pass straight through
    DrawList last;
    std::map<TextureId, TextureData> textures;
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

std::shared_ptr<Sprite> Pattern(int seed, int size = 32) {
    auto texture = Texture::Create(size, size);
    std::vector<Color32> pixels(static_cast<std::size_t>(size) * size);
    for (int i = 0; i < size * size; ++i)
        pixels[i] = {static_cast<std::uint8_t>(60 * seed), static_cast<std::uint8_t>(i % 256), 200, 255};
    texture->SetPixels32(pixels);
    texture->Apply();
    return Sprite::Create(texture);
}

// An engine drawing headless through a recording GL backend.
struct Stage {
    Stage() {
        Log::SetConsole(false);
        AppFacts::Shared().SetScreenSize(WIDTH, HEIGHT);
        RegisterEngineComponents();
        RenderBackendOptions options;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.headless = true;
        std::string error;
        auto gl = GlRenderBackend::Create(options, error);
        if (!gl) throw std::runtime_error(error);
        auto rec = std::make_unique<Recorder>(std::move(gl));
        recorder = rec.get();
        renderer = &engine.GetService<Renderer>();
        renderer->SetBackend(std::move(rec));
    }
    Node* Canvas() {
        Node* root = Node::Create("Canvas", nullptr, Node::Kind::UI);
        root->Add<hearth::engine::Canvas>();
        root->Add<CanvasScaler>();
        return root;
    }
    Engine engine;
    Renderer* renderer = nullptr;
    Recorder* recorder = nullptr;
};

// The scene: a grid of 2,000 small images (half plain, half from four sprite textures) in rows of
// 40, and 200 one-line labels over them, each after its ten images in the hierarchy.
struct GridScene : Stage {
    GridScene() {
        Node* root = Canvas();
        std::vector<std::shared_ptr<Sprite>> sprites;
        for (int t = 0; t < 4; ++t) sprites.push_back(Pattern(t));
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
};

void RenderFrameOurs(benchmark::State& state) {
    GridScene scene;
    for (auto _ : state) scene.engine.Step(0.016);  // the frame ends with Present: glFinish
    state.counters["draw_calls"] = scene.renderer->GetStats().drawCalls;
    state.counters["triangles"] = scene.renderer->GetStats().triangles;
}

GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) throw std::runtime_error("peer shader does not compile");
    return s;
}

void RenderFramePeer(benchmark::State& state) {
    GridScene scene;  // for its context, and to record the frame's triangles and textures
    Recorder& rec = *scene.recorder;

    const char* vs = "#version 300 es\nuniform mat4 m; in vec2 p; in vec2 t; in vec4 c; out vec2 vt; out vec4 vc;\n"
                     "void main() { vt = t; vc = c; gl_Position = m * vec4(p, 0.0, 1.0); }\n";
    const char* fs = "#version 300 es\nprecision mediump float; uniform sampler2D s; in highp vec2 vt; in vec4 vc;\n"
                     "out vec4 o; void main() { o = texture(s, vt) * vc; }\n";
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fs));
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "t");
    glBindAttribLocation(program, 2, "c");
    glLinkProgram(program);

    // The same textures, resident; texture 0 (untextured) is a white texel as in ours.
    std::map<TextureId, GLuint> textures;
    auto make = [](int w, int h, const void* pixels) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return t;
    };
    const Color32 white{255, 255, 255, 255};
    textures[0] = make(1, 1, &white);
    for (auto& [id, t] : rec.textures) textures[id] = make(t.width, t.height, t.pixels.data());

    // The recorded triangles as quads (4 vertices, 6 indices), one index list per texture.
    std::vector<RenderVertex> vertices;
    std::map<TextureId, std::vector<GLuint>> byTexture;
    for (const DrawBatch& b : rec.last.batches)
        for (int i = b.firstVertex; i + 6 <= b.firstVertex + b.vertexCount; i += 6) {
            const RenderVertex* q = &rec.last.vertices[static_cast<std::size_t>(i)];
            auto base = static_cast<GLuint>(vertices.size());
            vertices.insert(vertices.end(), {q[0], q[1], q[2], q[4]});
            auto& list = byTexture[b.texture];
            list.insert(list.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
        }
    std::vector<GLuint> indices;
    std::vector<std::pair<GLuint, std::pair<GLsizei, std::size_t>>> draws;  // texture, count, offset
    for (auto& [id, list] : byTexture) {
        draws.push_back({textures[id], {static_cast<GLsizei>(list.size()), indices.size() * sizeof(GLuint)}});
        indices.insert(indices.end(), list.begin(), list.end());
    }
    GLuint vao = 0, buffers[2] = {0, 0};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(RenderVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(RenderVertex));
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RenderVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RenderVertex, u)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(RenderVertex, color)));

    // A frame buffer of the same size as our output.
    GLuint target = 0, fbo = 0;
    target = make(WIDTH, HEIGHT, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

    const float matrix[16] = {2.0f / WIDTH, 0, 0, 0, 0, -2.0f / HEIGHT, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "m"), 1, GL_FALSE, matrix);
    glUniform1i(glGetUniformLocation(program, "s"), 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const Color32 clear = rec.last.clear;
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (auto& [texture, range] : draws) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glDrawElements(GL_TRIANGLES, range.first, GL_UNSIGNED_INT, reinterpret_cast<void*>(range.second));
        }
        glFinish();
    }
    state.counters["draw_calls"] = static_cast<double>(draws.size());
    state.counters["triangles"] = static_cast<double>(indices.size() / 3);
    glDeleteFramebuffers(1, &fbo);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    for (auto& [id, t] : textures) glDeleteTextures(1, &t);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
}

// N sprites in the world under one root; Lua moves every one of them each frame through its
// transform, then the frame is drawn.
void MovingSprites(benchmark::State& state, int count) {
    Stage stage;
    Node* cam = Node::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->GetTransform()->SetLocalPosition({0, 0, -10});
    cam->Add<Camera>()->orthographicSize = HEIGHT / 200.0f;
    auto sprite = Pattern(1, 16);
    Node* root = Node::Create("Sprites");
    hearth::lua::LuaState lua;
    lua.OpenStandardLibraries();
    lua_State* L = lua.L();
    hearth::InstallBinders();
    hearth::lua::Registry registry;
    hearth::lua::RegisterAllBindings(registry);
    registry.Install(L);
    lua_newtable(L);
    for (int i = 0; i < count; ++i) {
        Node* n = Node::Create("S", root);
        n->Add<SpriteRenderer>()->SetSprite(sprite);
        hearth::lua::Push(L, n->GetTransform());
        lua_rawseti(L, -2, i + 1);
    }
    lua_setglobal(L, "sprites");
    lua.DoString(R"(
        local V3 = Engine.Vector3.New
        local t = 0
        function Move()
            t = t + 1
            local list = sprites
            for i = 1, #list do
                local k = i + t
                list[i].localPosition = V3((k * 7) % 700 / 100 - 3.5, (k * 13) % 1200 / 100 - 6, 0)
            end
        end)");
    lua_getglobal(L, "Move");
    int move = luaL_ref(L, LUA_REGISTRYINDEX);
    auto frame = [&] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, move);
        if (lua_pcall(L, 0, 0, 0) != 0) throw std::runtime_error(lua_tostring(L, -1));
        stage.engine.Step(0.016);
    };
    frame();
    stage.recorder->recording = false;
    for (auto _ : state) frame();
    state.counters["draw_calls"] = stage.renderer->GetStats().drawCalls;
    luaL_unref(L, LUA_REGISTRYINDEX, move);
    stage.engine.Clear();
}

void Sprites16000(benchmark::State& state) { MovingSprites(state, 16000); }
void Sprites1000(benchmark::State& state) { MovingSprites(state, 1000); }

// A title screen: backdrop, logo, a clipped scroll list of 12 rows (button, icon, label each),
// a panel drawn with a material, and a footer text.
struct TitleScene : Stage {
    TitleScene() {
        Node* root = Canvas();
        auto ui = Pattern(0, 64), icons = Pattern(2, 64);
        auto tint = std::make_shared<Material>("Sprites/Default");
        tint->SetColor("_Color", {1.0f, 0.8f, 0.6f, 1.0f});
        Placed(root, 0, 0, WIDTH, HEIGHT)->Add<Image>()->SetSprite(ui);
        Placed(root, 160, 1000, 400, 160)->Add<Image>()->SetSprite(icons);
        auto* title = Placed(root, 160, 940, 400, 50)->Add<Text>();
        title->SetText("Hearth");
        title->SetFontSize(40);
        Node* viewport = Placed(root, 100, 200, 520, 700);
        viewport->Add<ClipRect>();
        for (int i = 0; i < 12; ++i) {
            Node* row = Placed(viewport, 0, 640 - i * 70.0f, 520, 60);
            row->Add<Image>()->SetSprite(ui);
            Placed(row, 10, 5, 50, 50)->Add<Image>()->SetSprite(icons);
            auto* label = Placed(row, 70, 5, 400, 50)->Add<Text>();
            label->SetText("Level " + std::to_string(i + 1));
            label->SetFontSize(24);
        }
        auto* panel = Placed(root, 100, 100, 520, 80)->Add<Image>();
        panel->SetSprite(ui);
        panel->SetMaterial(tint);
        auto* footer = Placed(root, 100, 40, 520, 40)->Add<Text>();
        footer->SetText("Tap to start");
        footer->SetFontSize(24);
        engine.Step(0.016);
    }
};

struct RunKey {
    TextureId texture;
    const Material* material;
    bool clipped;
    ClipBox clip;
    BlendMode blend;
    bool operator==(const RunKey&) const = default;
};

void DrawCallsOurs(benchmark::State& state) {
    TitleScene scene;
    double calls = scene.renderer->GetStats().drawCalls;
    for (auto _ : state) state.SetIterationTime(calls * 1e-9);
    state.counters["draw_calls"] = calls;
}

void DrawCallsPeer(benchmark::State& state) {
    TitleScene scene;
    // Every triangle's key, in drawing order; a run ends where the key changes.
    std::vector<RunKey> keys;
    const DrawList& list = scene.recorder->last;
    for (const DrawBatch& b : list.batches)
        for (int i = 0; i < b.vertexCount / 3; ++i) keys.push_back({b.texture, b.material, b.clipped, b.clip, b.blend});
    double runs = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) runs += i == 0 || !(keys[i] == keys[i - 1]);
    for (auto _ : state) state.SetIterationTime(runs * 1e-9);
    state.counters["runs"] = runs;
}

}  // namespace

BENCHMARK(RenderFrameOurs)->Name("render_frame_2000_images_200_texts/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RenderFramePeer)->Name("render_frame_2000_images_200_texts/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(Sprites16000)->Name("sprites_lua_16000_vs_1000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Sprites1000)->Name("sprites_lua_16000_vs_1000/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(DrawCallsOurs)->Name("draw_calls_title_screen/ours")->UseManualTime()->Iterations(1);
BENCHMARK(DrawCallsPeer)->Name("draw_calls_title_screen/peer")->UseManualTime()->Iterations(1);

HEARTH_BENCH_MAIN()
