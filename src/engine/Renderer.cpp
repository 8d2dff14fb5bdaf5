#include "engine/Renderer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/DefaultFont.h"
#include "engine/FontAtlas.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/MeshEffect.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/SpriteRenderer.h"
#include "engine/Text.h"
#include "engine/TextGenerator.h"
#include "engine/Tilemap.h"
#include "engine/Time.h"
#include "engine/UIRect.h"

namespace hearth::engine {
namespace {

// Frames an atlas may go unused before it is dropped (a text that tweens its scale passes
// through many pixel sizes).
constexpr long long ATLAS_IDLE_FRAMES = 300;

std::uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

Color32 ToColor32(const glm::vec4& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

void AddQuad(std::vector<UIVertex>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
             Color32 color) {
    UIVertex ll{{x0, y0, 0.0f}, color, {u0, v0}};
    UIVertex ul{{x0, y1, 0.0f}, color, {u0, v1}};
    UIVertex ur{{x1, y1, 0.0f}, color, {u1, v1}};
    UIVertex lr{{x1, y0, 0.0f}, color, {u1, v0}};
    out.insert(out.end(), {ul, ur, lr, lr, ll, ul});
}

template <class T>
T* EnabledOn(const Node* node) {
    for (auto& c : node->GetComponents())
        if (c->IsActiveAndEnabled())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

} // namespace

struct Renderer::Impl {
    enum class Kind { Image, RawImage, Text, Sprite, Tilemap };
    struct Item {
        Component* component;
        Kind kind;
        glm::mat4 world;  // to screen pixels (y up)
        float alpha;
    };
    struct SpriteItem {
        Component* renderer;  // a sprite renderer or a tile-map layer
        Kind kind;
        glm::mat4 world;
        int order;
        float z;
        std::size_t seq;
    };
    struct Layer {
        Node* node;
        int order;
        std::size_t seq;
    };
    struct TextureEntry {
        std::weak_ptr<Texture> ref;
        TextureId id = 0;
        std::uint64_t version = 0;
    };
    struct AtlasEntry {
        std::unique_ptr<FontAtlas> atlas;
        long long lastUsed = 0;
    };

    explicit Impl(Engine& e) : engine(e), input(e.GetService<Input>()) {}

    Engine& engine;
    // Made before this service, so it is destroyed after it (reverse order of creation).
    Input& input;
    std::unique_ptr<RenderBackend> backend;
    int renderHook = 0;
    int inputSource = 0;
    Stats stats;

    float sx = 1, sy = 1;  // output pixels per screen pixel
    float outHeight = 0;

    std::vector<Item> items;
    std::vector<SpriteItem> sprites;
    std::vector<Layer> layers;
    std::vector<UIVertex> stream;
    std::vector<RenderVertex> batch;
    std::vector<int> batchIndices;
    TextureId batchTexture = 0;
    std::vector<InputEvent> deviceEvents;

    std::unordered_map<const Texture*, TextureEntry> textures;
    std::map<std::pair<const Font*, int>, AtlasEntry> atlases;

    std::string shotPath;
    long long shotFrame = 0;
    ScreenshotState shotState = ScreenshotState::None;

    // --- textures -------------------------------------------------------------------------
    TextureId Upload(const std::shared_ptr<Texture>& texture) {
        if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return 0;
        auto it = textures.find(texture.get());
        if (it != textures.end() && it->second.ref.expired()) {  // a dead texture's address, reused
            backend->DestroyTexture(it->second.id);
            textures.erase(it);
            it = textures.end();
        }
        if (it == textures.end()) {
            TextureId id = backend->CreateTexture(texture->Width(), texture->Height());
            if (!id) return 0;
            it = textures.emplace(texture.get(), TextureEntry{texture, id, 0}).first;
        }
        TextureEntry& entry = it->second;
        if (entry.version != texture->Version()) {
            backend->UpdateTexture(entry.id, texture->Pixels().data());
            entry.version = texture->Version();
            ++stats.textureUploads;
        }
        return entry.id;
    }

    void ReleaseUnused() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.ref.expired()) {
                backend->DestroyTexture(it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        long long now = Time::FrameCount();
        for (auto it = atlases.begin(); it != atlases.end();)
            it = now - it->second.lastUsed > ATLAS_IDLE_FRAMES ? atlases.erase(it) : std::next(it);
    }

    FontAtlas* AtlasFor(const std::shared_ptr<Font>& font, int pixelSize) {
        pixelSize = std::clamp(pixelSize, 1, FontAtlas::MAX_PIXEL_SIZE);
        AtlasEntry& entry = atlases[{font.get(), pixelSize}];
        if (entry.atlas && !entry.atlas->IsCurrent()) entry.atlas.reset();  // the font was unloaded
        if (!entry.atlas) entry.atlas = std::make_unique<FontAtlas>(font, pixelSize);
        entry.lastUsed = Time::FrameCount();
        return entry.atlas.get();
    }

    // --- gathering ------------------------------------------------------------------------
    void CollectLayers(Node* node, bool underCanvas, std::size_t& seq) {
        if (!node->IsActiveInHierarchy()) return;
        Canvas* canvas = EnabledOn<Canvas>(node);
        if (canvas && (!underCanvas || canvas->overrideSorting)) layers.push_back({node, canvas->sortingOrder, seq++});
        for (std::size_t i = 0; i < node->GetChildCount(); ++i)
            CollectLayers(node->GetChild(i), underCanvas || canvas, seq);
    }

    void CollectUI(Node* node, const glm::mat4& parentWorld, float parentAlpha, bool layerRoot) {
        if (!node->IsActiveInHierarchy()) return;
        if (!layerRoot)
            if (Canvas* c = EnabledOn<Canvas>(node); c && c->overrideSorting) return;  // a layer of its own
        glm::mat4 world = layerRoot ? node->GetTransform()->GetWorldMatrix()
                                    : parentWorld * node->GetTransform()->GetLocalMatrix();
        float alpha = parentAlpha;
        for (auto& c : node->GetComponents())
            if (c->IsEnabled() && !c->IsDestroyed())
                if (auto* group = dynamic_cast<CanvasGroup*>(c.get())) alpha *= group->GetAlpha();
        if (!(alpha > 0.0f)) return;  // nothing below can show
        if (node->IsUI()) {
            for (auto& c : node->GetComponents()) {
                if (!c->IsActiveAndEnabled()) continue;
                Component* comp = c.get();
                if (dynamic_cast<Image*>(comp))
                    items.push_back({comp, Kind::Image, world, alpha});
                else if (dynamic_cast<RawImage*>(comp))
                    items.push_back({comp, Kind::RawImage, world, alpha});
                else if (dynamic_cast<Text*>(comp))
                    items.push_back({comp, Kind::Text, world, alpha});
            }
        }
        for (std::size_t i = 0; i < node->GetChildCount(); ++i) CollectUI(node->GetChild(i), world, alpha, false);
    }

    void CollectSprites(Node* node, const glm::mat4& parentWorld, std::size_t& seq) {
        if (!node->IsActiveInHierarchy()) return;
        glm::mat4 world = parentWorld * node->GetTransform()->GetLocalMatrix();
        for (auto& c : node->GetComponents()) {
            if (!c->IsActiveAndEnabled()) continue;
            if (auto* r = dynamic_cast<SpriteRenderer*>(c.get()); r && r->GetSprite())
                sprites.push_back({r, Kind::Sprite, world, r->GetSortingOrder(), world[3].z, seq++});
            else if (auto* t = dynamic_cast<Tilemap*>(c.get()); t && t->TileCount())
                sprites.push_back({t, Kind::Tilemap, world, t->GetSortingOrder(), world[3].z, seq++});
        }
        for (std::size_t i = 0; i < node->GetChildCount(); ++i) CollectSprites(node->GetChild(i), world, seq);
    }

    template <class Fn>
    void ForEachRoot(Fn&& fn) {
        for (auto* roots : {&engine.GetRoots(), &engine.GetKeptRoots()})
            for (std::size_t i = 0; i < roots->size(); ++i) fn((*roots)[i].get());
    }

    // --- meshes ---------------------------------------------------------------------------
    static Rect RectOf(const Component* c) {
        UIRect* rect = c->GetNode()->GetRect();
        return rect ? rect->GetRect() : Rect{};
    }

    TextureId BuildImage(const Image& image) {
        Rect r = RectOf(&image);
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        TextureId texture = 0;
        if (const auto& sprite = image.GetSprite(); sprite && sprite->GetTexture()) {
            const auto& t = sprite->GetTexture();
            texture = Upload(t);
            const Rect& sr = sprite->GetRect();
            u0 = sr.x / t->Width();
            u1 = sr.XMax() / t->Width();
            v0 = sr.y / t->Height();
            v1 = sr.YMax() / t->Height();
        }
        float x1 = r.XMax(), y1 = r.YMax();
        if (image.GetType() == Image::Type::Filled) {
            float f = image.GetFillAmount();
            if (!(f > 0.0f)) return texture;
            if (image.GetFillMethod() == Image::FillMethod::Horizontal) {
                x1 = r.x + r.width * f;
                u1 = u0 + (u1 - u0) * f;
            } else {
                y1 = r.y + r.height * f;
                v1 = v0 + (v1 - v0) * f;
            }
        }
        AddQuad(stream, r.x, r.y, x1, y1, u0, v0, u1, v1, ToColor32(image.GetDrawColor()));
        return texture;
    }

    TextureId BuildRawImage(const RawImage& raw) {
        Rect r = RectOf(&raw);
        const Rect& uv = raw.GetUVRect();
        TextureId texture = Upload(raw.GetTexture());
        AddQuad(stream, r.x, r.y, r.XMax(), r.YMax(), uv.x, uv.y, uv.XMax(), uv.YMax(), ToColor32(raw.GetDrawColor()));
        return texture;
    }

    TextureId BuildText(const Text& text, const glm::mat4& world) {
        std::shared_ptr<Font> font = text.GetFont() ? text.GetFont() : DefaultFont();
        // Glyphs are rasterised at the size they show: canvas units times output pixels per unit.
        float scale = glm::length(glm::vec3(world[1])) * sy;
        int pixelSize = static_cast<int>(std::lround(text.GetFontSize() * scale));
        if (!font || pixelSize < 1 || text.GetText().empty()) return 0;
        FontAtlas* atlas = AtlasFor(font, pixelSize);
        TextSettings settings;
        settings.rect = RectOf(&text);
        settings.fontSize = static_cast<float>(text.GetFontSize());
        settings.alignment = text.GetAlignment();
        settings.color = ToColor32(text.GetDrawColor());
        TextGenerator::Populate(text.GetText(), settings, *atlas, stream);
        return Upload(atlas->GetTexture());
    }

    TextureId BuildSprite(const SpriteRenderer& r) {
        const auto& sprite = r.GetSprite();
        const Rect& sr = sprite->GetRect();
        glm::vec2 size = sprite->GetWorldSize(), pivot = sprite->GetPivot();
        float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
        float x1 = x0 + size.x, y1 = y0 + size.y;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        TextureId texture = 0;
        if (const auto& t = sprite->GetTexture()) {
            texture = Upload(t);
            u0 = sr.x / t->Width();
            u1 = sr.XMax() / t->Width();
            v0 = sr.y / t->Height();
            v1 = sr.YMax() / t->Height();
        }
        // Mirroring swaps the texture across the pivot, as a scale of -1 would.
        if (r.GetFlipX()) {
            std::tie(x0, x1) = std::pair(-x1, -x0);
            std::swap(u0, u1);
        }
        if (r.GetFlipY()) {
            std::tie(y0, y1) = std::pair(-y1, -y0);
            std::swap(v0, v1);
        }
        AddQuad(stream, x0, y0, x1, y1, u0, v0, u1, v1, ToColor32(r.GetColor()));
        return texture;
    }

    void ApplyEffects(const Component* c) {
        const Graphic* graphic = dynamic_cast<const Graphic*>(c);
        if (!graphic) return;
        for (auto& other : c->GetNode()->GetComponents())
            if (other->IsActiveAndEnabled())
                if (auto* effect = dynamic_cast<MeshEffect*>(other.get())) effect->ModifyMesh(*graphic, stream);
        stream.resize(stream.size() - stream.size() % 3);
    }

    // --- output ---------------------------------------------------------------------------
    void Flush() {
        if (batchIndices.empty()) return;
        backend->DrawTriangles(batchTexture, batch.data(), static_cast<int>(batch.size()), batchIndices.data(),
                               static_cast<int>(batchIndices.size()));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(batchIndices.size() / 3);
        batch.clear();
        batchIndices.clear();
    }

    RenderVertex ToOutput(const UIVertex& v, const glm::mat4& world, float alpha) const {
        glm::vec4 p = world * glm::vec4(v.position, 1.0f);
        RenderVertex out;
        out.x = p.x * sx;
        out.y = outHeight - p.y * sy;
        out.color = v.color;
        out.color.a = ToByte(v.color.a / 255.0f * alpha);
        out.u = v.uv.x;
        out.v = v.uv.y;
        return out;
    }

    static bool Same(const UIVertex& a, const UIVertex& b) {
        return a.position == b.position && a.color == b.color && a.uv == b.uv;
    }
    // Nothing to draw: no area (an empty glyph) or fully transparent.
    static bool Invisible(const RenderVertex* v, int n) {
        bool opaque = false;
        for (int k = 0; k < n; ++k) opaque |= v[k].color.a != 0;
        float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        return !opaque || area == 0.0f;
    }

    void Emit(const glm::mat4& world, float alpha, TextureId texture) {
        if (stream.empty()) return;
        if (texture != batchTexture) {
            Flush();
            batchTexture = texture;
        }
        for (std::size_t i = 0; i + 3 <= stream.size();) {
            int base = static_cast<int>(batch.size());
            // A quad written as two triangles on a shared diagonal goes out as 4 vertices.
            if (i + 6 <= stream.size() && Same(stream[i + 2], stream[i + 3]) && Same(stream[i], stream[i + 5])) {
                RenderVertex q[4] = {ToOutput(stream[i], world, alpha), ToOutput(stream[i + 1], world, alpha),
                                     ToOutput(stream[i + 2], world, alpha), ToOutput(stream[i + 4], world, alpha)};
                RenderVertex other[3] = {q[2], q[3], q[0]};
                i += 6;
                if (Invisible(q, 3) && Invisible(other, 3)) continue;
                batch.insert(batch.end(), q, q + 4);
                batchIndices.insert(batchIndices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
                continue;
            }
            RenderVertex tri[3] = {ToOutput(stream[i], world, alpha), ToOutput(stream[i + 1], world, alpha),
                                   ToOutput(stream[i + 2], world, alpha)};
            i += 3;
            if (Invisible(tri, 3)) continue;
            batch.insert(batch.end(), tri, tri + 3);
            batchIndices.insert(batchIndices.end(), {base, base + 1, base + 2});
        }
    }

    // A tile-map layer: one quad per tile over its cell, one run per texture in first-use order.
    void DrawTilemap(const Item& item) {
        const Tilemap& map = *static_cast<Tilemap*>(item.component);
        const CellBounds b = map.GetCellBounds();
        const glm::vec2 cell = map.GetCellSize();
        const Color32 color = ToColor32(map.GetColor());
        std::vector<const Texture*> done;
        for (const Tile* first : map.GetTilesBlock(b)) {
            if (!first) continue;
            const Texture* texture = first->sprite->GetTexture().get();
            if (std::find(done.begin(), done.end(), texture) != done.end()) continue;
            done.push_back(texture);
            stream.clear();
            for (int y = b.y; y < b.y + b.height; ++y)
                for (int x = b.x; x < b.x + b.width; ++x) {
                    const Tile* t = map.GetTile(x, y);
                    if (!t || t->sprite->GetTexture().get() != texture) continue;
                    const Rect& sr = t->sprite->GetRect();
                    float tw = texture ? float(texture->Width()) : 1.0f, th = texture ? float(texture->Height()) : 1.0f;
                    float u0 = sr.x / tw, u1 = sr.XMax() / tw, v0 = sr.y / th, v1 = sr.YMax() / th;
                    float x0 = x * cell.x, y0 = y * cell.y, x1 = x0 + cell.x, y1 = y0 + cell.y;
                    // Corners ll, ul, ur, lr with their texture corners; flips permute them.
                    glm::vec2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
                    if (t->flags & Tile::FLIP_DIAGONAL) std::swap(uv[0], uv[2]);  // image x and y swapped, y down
                    if (t->flags & Tile::FLIP_X) std::swap(uv[0], uv[3]), std::swap(uv[1], uv[2]);
                    if (t->flags & Tile::FLIP_Y) std::swap(uv[0], uv[1]), std::swap(uv[2], uv[3]);
                    UIVertex ll{{x0, y0, 0.0f}, color, uv[0]}, ul{{x0, y1, 0.0f}, color, uv[1]};
                    UIVertex ur{{x1, y1, 0.0f}, color, uv[2]}, lr{{x1, y0, 0.0f}, color, uv[3]};
                    stream.insert(stream.end(), {ul, ur, lr, lr, ll, ul});
                }
            Emit(item.world, item.alpha, texture ? Upload(first->sprite->GetTexture()) : 0);
        }
        ++stats.graphics;
    }

    void DrawItem(const Item& item) {
        if (item.kind == Kind::Tilemap) return DrawTilemap(item);
        stream.clear();
        TextureId texture = 0;
        switch (item.kind) {
        case Kind::Image: texture = BuildImage(*static_cast<Image*>(item.component)); break;
        case Kind::RawImage: texture = BuildRawImage(*static_cast<RawImage*>(item.component)); break;
        case Kind::Text: texture = BuildText(*static_cast<Text*>(item.component), item.world); break;
        case Kind::Sprite: texture = BuildSprite(*static_cast<SpriteRenderer*>(item.component)); break;
        case Kind::Tilemap: break;
        }
        ApplyEffects(item.component);
        Emit(item.world, item.alpha, texture);
        ++stats.graphics;
    }

    void Frame() {
        stats = Stats{};
        const AppFacts& facts = AppFacts::Shared();
        float outW = static_cast<float>(backend->Width()), outH = static_cast<float>(backend->Height());
        float screenW = facts.ScreenWidth() > 0 ? static_cast<float>(facts.ScreenWidth()) : outW;
        float screenH = facts.ScreenHeight() > 0 ? static_cast<float>(facts.ScreenHeight()) : outH;
        sx = outW / screenW;
        sy = outH / screenH;
        outHeight = outH;

        Camera* camera = Camera::Main();
        backend->BeginFrame(camera ? ToColor32(camera->backgroundColor) : Color32{0, 0, 0, 255});
        batchTexture = 0;

        // Sprites through the main camera: world units to screen pixels.
        items.clear();
        sprites.clear();
        if (camera && camera->orthographicSize > 0.0f) {
            std::size_t seq = 0;
            ForEachRoot([&](Node* root) { CollectSprites(root, glm::mat4(1.0f), seq); });
            std::stable_sort(sprites.begin(), sprites.end(), [](const SpriteItem& a, const SpriteItem& b) {
                if (a.order != b.order) return a.order < b.order;
                if (a.z != b.z) return a.z > b.z;
                return a.seq < b.seq;
            });
            glm::vec3 eye = camera->GetTransform()->GetPosition();
            float perUnit = screenH / (camera->orthographicSize * 2.0f);
            glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(screenW * 0.5f, screenH * 0.5f, 0.0f));
            view = glm::scale(view, glm::vec3(perUnit, perUnit, 1.0f));
            view = glm::translate(view, glm::vec3(-eye.x, -eye.y, 0.0f));
            for (const SpriteItem& s : sprites) items.push_back({s.renderer, s.kind, view * s.world, 1.0f});
        }

        // UI layers in sorting order, each in hierarchy order.
        layers.clear();
        std::size_t seq = 0;
        ForEachRoot([&](Node* root) { CollectLayers(root, false, seq); });
        std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.order < b.order; });
        for (const Layer& layer : layers) {
            Node* parent = layer.node->GetParent();
            CollectUI(layer.node, glm::mat4(1.0f), parent ? CanvasGroup::EffectiveAlpha(parent) : 1.0f, true);
        }

        for (const Item& item : items) DrawItem(item);
        Flush();

        if (shotState == ScreenshotState::Pending && Time::FrameCount() == shotFrame) TakeScreenshot();
        backend->EndFrame();
        ReleaseUnused();
    }

    void TakeScreenshot() {
        PixelImage image;
        std::string error;
        if (!backend->ReadPixels(image)) {
            error = "the backend cannot read its pixels back";
        } else if (WritePng(image, shotPath, error)) {
            shotState = ScreenshotState::Written;
            Log::Info("screenshot of frame " + std::to_string(shotFrame) + " written to " + shotPath);
            return;
        }
        shotState = ScreenshotState::Failed;
        Log::Error("screenshot of frame " + std::to_string(shotFrame) + " failed: " + error);
    }
};

Renderer::Renderer(Engine& engine) : mImpl(std::make_unique<Impl>(engine)) {
    mImpl->renderHook = engine.AddStageHook(Stage::Render, [this] { RenderFrame(); });
}

Renderer::~Renderer() {
    SetBackend(nullptr);
    mImpl->engine.RemoveStageHook(mImpl->renderHook);
}

void Renderer::SetBackend(std::unique_ptr<RenderBackend> backend) {
    Impl& m = *mImpl;
    Input& input = m.input;
    if (m.inputSource) input.RemoveSource(std::exchange(m.inputSource, 0));
    input.SetTextInputHook(nullptr);
    if (m.backend)
        for (auto& [texture, entry] : m.textures) m.backend->DestroyTexture(entry.id);
    m.textures.clear();
    m.atlases.clear();
    m.backend = std::move(backend);
    if (!m.backend) return;
    input.SetTextInputHook([&m](bool active) {
        if (m.backend) m.backend->SetTextInput(active);
    });
    m.inputSource = input.AddSource([&m](Input& in) {
        m.deviceEvents.clear();
        m.backend->PollEvents(m.deviceEvents);
        // Output pixels to screen pixels, the space everything else measures in.
        const AppFacts& facts = AppFacts::Shared();
        float kx = facts.ScreenWidth() > 0 ? float(facts.ScreenWidth()) / m.backend->Width() : 1.0f;
        float ky = facts.ScreenHeight() > 0 ? float(facts.ScreenHeight()) / m.backend->Height() : 1.0f;
        for (InputEvent& e : m.deviceEvents) {
            e.position *= glm::vec2(kx, ky);
            in.Push(std::move(e));
        }
    });
}

RenderBackend* Renderer::GetBackend() const { return mImpl->backend.get(); }

void Renderer::RenderFrame() {
    if (mImpl->backend) mImpl->Frame();
}

const Renderer::Stats& Renderer::GetStats() const { return mImpl->stats; }

void Renderer::RequestScreenshot(std::string path, long long frame) {
    mImpl->shotPath = std::move(path);
    mImpl->shotFrame = frame;
    mImpl->shotState = ScreenshotState::Pending;
}

Renderer::ScreenshotState Renderer::GetScreenshotState() const { return mImpl->shotState; }

bool Renderer::ReadPixels(PixelImage& out) { return mImpl->backend && mImpl->backend->ReadPixels(out); }

bool Renderer::WritePng(const PixelImage& image, const std::string& path, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        error = "no pixels to write";
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(),
                        image.width * static_cast<int>(sizeof(Color32)))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace hearth::engine
