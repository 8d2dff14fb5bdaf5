#include "engine/Renderer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/ClipRect.h"
#include "engine/Mask.h"
#include "engine/DefaultFont.h"
#include "engine/FontAtlas.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/MeshEffect.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/QualitySettings.h"
#include "engine/RawImage.h"
#include "engine/RenderTexture.h"
#include "engine/Shader.h"
#include "engine/SkeletonAnimation.h"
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

// Small textures (sprite sheets, icons, glyph atlases up to this side) share one page texture,
// each with a one-texel border repeating its edge (nearest sampling then never reads a
// neighbour), so graphics that alternate between them still draw in one call. Untextured
// graphics sample a white block at the page's corner. A full page starts over at the end of the
// frame; until then a texture that found no room draws from a texture of its own.
constexpr int PAGE_SIZE = 2048;
constexpr int MAX_PACKED_SIDE = 256;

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

}  // namespace

struct Renderer::Impl {
    enum class Kind { Image, RawImage, Text, Sprite, Tilemap, Skeleton, Particles };
    struct Item {
        Component* component;
        Kind kind;
        glm::mat4 world;  // to screen pixels (y up)
        float alpha;
        int clip;  // index into clips; -1: none
    };
    struct SpriteItem {
        Component* renderer;  // a sprite renderer, a tile-map layer, a skeleton or a particle system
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
        TextureId id = 0;  // a texture of its own; 0 when packed in the page
        std::uint64_t version = 0;
        bool drawn = false;  // render targets: a pass has drawn into it
        bool packed = false;
        int px = 0, py = 0;  // packed: the lower-left corner of its bordered block in the page
    };
    // A texture as a draw uses it: the backend texture and where the graphic's texture
    // coordinates land in it (u' = uv.x + u * uv.z, v' = uv.y + v * uv.w).
    struct Bound {
        TextureId id = 0;
        glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    };
    struct ProgramEntry {
        std::weak_ptr<Shader> ref;
        ProgramId id = 0;  // 0: it failed (reported once) and draws with the default program
        std::uint64_t version = 0;
    };
    struct AtlasEntry {
        std::unique_ptr<FontAtlas> atlas;
        long long lastUsed = 0;
    };
    // Screen pixels (y up) to the pass's target pixels (y down).
    struct Mapping {
        float originX = 0, originY = 0;
        float sx = 1, sy = 1;
        float height = 0;
    };

    explicit Impl(Engine& e) : engine(e), input(e.GetService<Input>()) {}

    Engine& engine;
    // Made before this service, so it is destroyed after it (reverse order of creation).
    Input& input;
    std::unique_ptr<RenderBackend> backend;
    int renderHook = 0;
    int inputSource = 0;
    Stats stats;

    Mapping map;
    std::vector<Item> items;
    std::vector<SpriteItem> sprites;
    std::vector<Layer> layers;
    std::vector<Rect> clips;  // screen space
    std::vector<UIVertex> stream;
    std::vector<std::size_t> beneath;  // ApplyEffects' scratch, reused
    DrawList frame;
    DrawList* out = &frame;  // the pass being built
    std::vector<InputEvent> deviceEvents;

    std::unordered_map<const Texture*, TextureEntry> textures;
    TextureId page = 0;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    bool pageFull = false;
    std::vector<Color32> border;  // scratch for bordered uploads
    std::unordered_map<const Shader*, ProgramEntry> programs;
    std::set<std::string> missingShaders;  // reported once each
    std::map<std::pair<const Font*, int>, AtlasEntry> atlases;

    std::shared_ptr<Texture> overlay;

    struct Shot {
        std::string path;
        long long frame = 0;
        ScreenshotState state = ScreenshotState::Pending;
    };
    std::vector<Shot> shots;
    int qualityRevision = -1;  // of the quality settings the backend was last given

    // --- textures and programs --------------------------------------------------------------
    // Room for a w × h block in the page (made on first use); false when there is none.
    bool Place(int w, int h, int& x, int& y) {
        if (!page) {
            page = backend->CreateTexture(PAGE_SIZE, PAGE_SIZE);
            if (!page) return false;
            const std::vector<Color32> white(9, Color32{255, 255, 255, 255});
            backend->UpdateTextureRect(page, 0, 0, 3, 3, white.data());
            shelfX = 3, shelfY = 0, shelfHeight = 3;
        }
        if (shelfX + w > PAGE_SIZE) shelfY += shelfHeight, shelfX = 0, shelfHeight = 0;
        if (shelfY + h > PAGE_SIZE) {
            pageFull = true;
            return false;
        }
        x = shelfX, y = shelfY;
        shelfX += w;
        shelfHeight = std::max(shelfHeight, h);
        return true;
    }

    void ResetPage() {
        for (auto it = textures.begin(); it != textures.end();)
            it = it->second.packed ? textures.erase(it) : std::next(it);
        if (page) shelfX = 3, shelfY = 0, shelfHeight = 3;
        pageFull = false;
    }

    Bound White() {
        int x = 0, y = 0;
        if (!page && !Place(0, 0, x, y)) return {};
        return Bound{page, {1.5f / PAGE_SIZE, 1.5f / PAGE_SIZE, 0.0f, 0.0f}};
    }

    void UploadPacked(const Texture& texture, const TextureEntry& e) {
        const int w = texture.Width(), h = texture.Height(), bw = w + 2, bh = h + 2;
        const std::vector<Color32>& src = texture.Pixels();
        border.resize(static_cast<std::size_t>(bw) * bh);
        for (int y = 0; y < bh; ++y) {
            const int sy = std::clamp(y - 1, 0, h - 1);
            for (int x = 0; x < bw; ++x)
                border[static_cast<std::size_t>(y) * bw + x] =
                    src[static_cast<std::size_t>(sy) * w + std::clamp(x - 1, 0, w - 1)];
        }
        backend->UpdateTextureRect(page, e.px, e.py, bw, bh, border.data());
    }

    // The texture uploaded (on first use, and again when its version moved on), packed in the
    // page when `pack` and it is small enough.
    Bound Bind(const std::shared_ptr<Texture>& texture, bool pack) {
        if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return {};
        auto it = textures.find(texture.get());
        if (it != textures.end() && it->second.ref.expired()) {  // a dead texture's address, reused
            if (it->second.id) backend->DestroyTexture(it->second.id);
            textures.erase(it);
            it = textures.end();
        }
        if (it == textures.end()) {
            TextureEntry e;
            e.ref = texture;
            const bool target = texture->IsRenderTarget();
            if (pack && !target && texture->Width() <= MAX_PACKED_SIDE && texture->Height() <= MAX_PACKED_SIDE &&
                Place(texture->Width() + 2, texture->Height() + 2, e.px, e.py)) {
                e.packed = true;
            } else {
                e.id = target ? backend->CreateRenderTarget(texture->Width(), texture->Height())
                              : backend->CreateTexture(texture->Width(), texture->Height());
                if (!e.id) return {};
                if (target) e.version = texture->Version();  // its pixels come from the device
            }
            it = textures.emplace(texture.get(), e).first;
        }
        TextureEntry& entry = it->second;
        if (entry.version != texture->Version() && !texture->IsRenderTarget()) {
            if (entry.packed)
                UploadPacked(*texture, entry);
            else
                backend->UpdateTexture(entry.id, texture->Pixels().data());
            entry.version = texture->Version();
            ++stats.textureUploads;
        }
        if (!entry.packed) return Bound{entry.id};
        const float k = 1.0f / PAGE_SIZE;
        return Bound{page, {(entry.px + 1) * k, (entry.py + 1) * k, texture->Width() * k, texture->Height() * k}};
    }

    ProgramId ProgramFor(const Material* material) {
        if (!material) return 0;
        std::shared_ptr<Shader> shader = material->GetShaderAsset();
        if (!shader || shader->IsEmpty()) shader = Shader::FindBuiltin(material->GetShader());
        if (!shader) {
            if (!material->GetShader().empty() && missingShaders.insert(material->GetShader()).second)
                Log::Error(
                    "material \"" + material->GetName() + "\": no shader \"" + material->GetShader() +
                    "\" in its bundle, its dependencies or the built-in shaders; drawing with the default shader");
            return 0;
        }
        if (shader == Shader::Default()) return 0;
        auto it = programs.find(shader.get());
        if (it != programs.end() && (it->second.ref.expired() || it->second.version != shader->Version())) {
            backend->DestroyProgram(it->second.id);
            programs.erase(it);
            it = programs.end();
        }
        if (it != programs.end()) return it->second.id;
        std::string error;
        ProgramId id = backend->CreateProgram(shader->CompilerVertexSource(), shader->CompilerFragmentSource(), error);
        if (!id)
            Log::Error("shader \"" + shader->GetName() + "\" does not compile: " + error +
                       " (drawing with the default shader)");
        programs.emplace(shader.get(), ProgramEntry{shader, id, shader->Version()});
        return id;
    }

    void ReleaseUnused() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.ref.expired()) {
                if (it->second.id) backend->DestroyTexture(it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = programs.begin(); it != programs.end();) {
            if (it->second.ref.expired()) {
                backend->DestroyProgram(it->second.id);
                it = programs.erase(it);
            } else {
                ++it;
            }
        }
        long long now = Time::FrameCount();
        for (auto it = atlases.begin(); it != atlases.end();)
            it = now - it->second.lastUsed > ATLAS_IDLE_FRAMES ? atlases.erase(it) : std::next(it);
        if (pageFull) ResetPage();
    }

    void DropAll() {
        if (backend) {
            for (auto& [texture, entry] : textures)
                if (entry.id) backend->DestroyTexture(entry.id);
            for (auto& [shader, entry] : programs) backend->DestroyProgram(entry.id);
            if (page) backend->DestroyTexture(page);
        }
        page = 0;
        pageFull = false;
        textures.clear();
        programs.clear();
        atlases.clear();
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

    // The clip of a node with a ClipRect: its area's box on screen within the clip above.
    // False when nothing of the subtree can show.
    bool ClipOf(const ClipRect& c, const glm::mat4& world, int& clip) {
        Rect area = c.GetClipArea();
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (glm::vec2 corner :
             {area.Min(), area.Max(), glm::vec2(area.x, area.YMax()), glm::vec2(area.XMax(), area.y)}) {
            glm::vec4 p = world * glm::vec4(corner, 0.0f, 1.0f);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        if (clip >= 0) {
            const Rect& up = clips[static_cast<std::size_t>(clip)];
            x0 = std::max(x0, up.x), y0 = std::max(y0, up.y), x1 = std::min(x1, up.XMax()),
            y1 = std::min(y1, up.YMax());
        }
        if (!(x1 > x0 && y1 > y0)) return false;
        clips.push_back(Rect{x0, y0, x1 - x0, y1 - y0});
        clip = static_cast<int>(clips.size() - 1);
        return true;
    }

    void CollectUI(Node* node, const glm::mat4& parentWorld, float parentAlpha, bool layerRoot, int clip) {
        if (!node->IsActiveInHierarchy()) return;
        if (!layerRoot)
            if (Canvas* c = EnabledOn<Canvas>(node); c && c->overrideSorting) return;  // a layer of its own
        glm::mat4 world =
            layerRoot ? node->GetTransform()->GetWorldMatrix() : parentWorld * node->GetTransform()->GetLocalMatrix();
        float alpha = parentAlpha;
        for (auto& c : node->GetComponents())
            if (c->IsEnabled() && !c->IsDestroyed())
                if (auto* group = dynamic_cast<CanvasGroup*>(c.get())) alpha *= group->GetAlpha();
        if (!(alpha > 0.0f)) return;  // nothing below can show
        if (ClipRect* c = EnabledOn<ClipRect>(node))
            if (!ClipOf(*c, world, clip)) return;
        // A mask that hides its own graphic still clips what is below it.
        const Mask* mask = EnabledOn<Mask>(node);
        if (node->IsUI() && (!mask || mask->GetShowMaskGraphic())) {
            for (auto& c : node->GetComponents()) {
                if (!c->IsActiveAndEnabled()) continue;
                Component* comp = c.get();
                if (dynamic_cast<Image*>(comp))
                    items.push_back({comp, Kind::Image, world, alpha, clip});
                else if (dynamic_cast<RawImage*>(comp))
                    items.push_back({comp, Kind::RawImage, world, alpha, clip});
                else if (dynamic_cast<Text*>(comp))
                    items.push_back({comp, Kind::Text, world, alpha, clip});
            }
        }
        // Particle systems under a canvas draw in the UI, on any node.
        for (auto& c : node->GetComponents())
            if (c->IsActiveAndEnabled())
                if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && p->GetParticleCount())
                    items.push_back({p, Kind::Particles, world, alpha, clip});
        for (std::size_t i = 0; i < node->GetChildCount(); ++i) CollectUI(node->GetChild(i), world, alpha, false, clip);
    }

    // Particle systems under a canvas (`underCanvas`) are the UI's (CollectUI).
    void CollectSprites(Node* node, const glm::mat4& parentWorld, std::size_t& seq, bool underCanvas = false) {
        if (!node->IsActiveInHierarchy()) return;
        glm::mat4 world = parentWorld * node->GetTransform()->GetLocalMatrix();
        underCanvas = underCanvas || EnabledOn<Canvas>(node);
        for (auto& c : node->GetComponents()) {
            if (!c->IsActiveAndEnabled()) continue;
            if (auto* r = dynamic_cast<SpriteRenderer*>(c.get()); r && r->GetSprite())
                sprites.push_back({r, Kind::Sprite, world, r->GetSortingOrder(), world[3].z, seq++});
            else if (auto* t = dynamic_cast<Tilemap*>(c.get()); t && t->TileCount())
                sprites.push_back({t, Kind::Tilemap, world, t->GetSortingOrder(), world[3].z, seq++});
            else if (auto* k = dynamic_cast<SkeletonAnimation*>(c.get()))
                sprites.push_back({k, Kind::Skeleton, world, k->sortingOrder, world[3].z, seq++});
            else if (auto* p = dynamic_cast<ParticleSystem*>(c.get()); p && !underCanvas && p->GetParticleCount())
                sprites.push_back({p, Kind::Particles, world, p->sortingOrder, world[3].z, seq++});
        }
        for (std::size_t i = 0; i < node->GetChildCount(); ++i)
            CollectSprites(node->GetChild(i), world, seq, underCanvas);
    }

    // Sorted sprites (from sprites) become items seen through the camera.
    void SpriteItems(const Camera& camera, float screenW, float screenH) {
        std::stable_sort(sprites.begin(), sprites.end(), [](const SpriteItem& a, const SpriteItem& b) {
            if (a.order != b.order) return a.order < b.order;
            if (a.z != b.z) return a.z > b.z;
            return a.seq < b.seq;
        });
        glm::vec3 eye = camera.GetTransform()->GetPosition();
        float perUnit = screenH / (camera.orthographicSize * 2.0f);
        glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(screenW * 0.5f, screenH * 0.5f, 0.0f));
        view = glm::scale(view, glm::vec3(perUnit, perUnit, 1.0f));
        view = glm::translate(view, glm::vec3(-eye.x, -eye.y, 0.0f));
        for (const SpriteItem& s : sprites) items.push_back({s.renderer, s.kind, view * s.world, 1.0f, -1});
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

    Bound BuildImage(const Image& image) {
        Rect r = RectOf(&image);
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        Bound texture;
        if (const auto& sprite = image.GetSprite(); sprite && sprite->GetTexture()) {
            const auto& t = sprite->GetTexture();
            texture = Bind(t, true);
            const Rect& sr = sprite->GetRect();
            u0 = sr.x / t->Width();
            u1 = sr.XMax() / t->Width();
            v0 = sr.y / t->Height();
            v1 = sr.YMax() / t->Height();
        }
        float x1 = r.XMax(), y1 = r.YMax();
        if (image.GetType() == Image::Type::Filled) {
            float f = image.GetFillAmount();
            if (!(f > 0.0f)) return {};
            if (image.GetFillMethod() == Image::FillMethod::Horizontal) {
                x1 = r.x + r.width * f;
                u1 = u0 + (u1 - u0) * f;
            } else {
                y1 = r.y + r.height * f;
                v1 = v0 + (v1 - v0) * f;
            }
        }
        AddQuad(stream, r.x, r.y, x1, y1, u0, v0, u1, v1, ToColor32(image.GetDrawColor()));
        return texture.id ? texture : White();
    }

    Bound BuildRawImage(const RawImage& raw) {
        Rect r = RectOf(&raw);
        const Rect& uv = raw.GetUVRect();
        // Its own texture: a uv rect may reach past the edges, where clamping must hold.
        Bound texture = raw.GetTexture() ? Bind(raw.GetTexture(), false) : White();
        AddQuad(stream, r.x, r.y, r.XMax(), r.YMax(), uv.x, uv.y, uv.XMax(), uv.YMax(), ToColor32(raw.GetDrawColor()));
        return texture;
    }

    Bound BuildText(const Text& text, const glm::mat4& world) {
        std::shared_ptr<Font> font = text.GetFont() ? text.GetFont() : DefaultFont();
        // Glyphs are rasterised at the size they show: canvas units times output pixels per unit.
        float scale = glm::length(glm::vec3(world[1])) * map.sy;
        int pixelSize = static_cast<int>(std::lround(text.GetFontSize() * scale));
        if (!font || pixelSize < 1 || text.GetText().empty()) return {};
        FontAtlas* atlas = AtlasFor(font, pixelSize);
        TextSettings settings;
        settings.rect = RectOf(&text);
        settings.fontSize = static_cast<float>(text.GetFontSize());
        settings.alignment = text.GetAlignment();
        settings.color = ToColor32(text.GetDrawColor());
        TextGenerator::Populate(text.GetText(), settings, *atlas, stream);
        return Bind(atlas->GetTexture(), true);
    }

    Bound BuildSprite(const SpriteRenderer& r) {
        const auto& sprite = r.GetSprite();
        const Rect& sr = sprite->GetRect();
        glm::vec2 size = sprite->GetWorldSize(), pivot = sprite->GetPivot();
        float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
        float x1 = x0 + size.x, y1 = y0 + size.y;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        Bound texture = White();
        if (const auto& t = sprite->GetTexture()) {
            texture = Bind(t, true);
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
        // Where each effect that draws its additions beneath began appending, in run order.
        beneath.clear();
        for (auto& other : c->GetNode()->GetComponents())
            if (other->IsActiveAndEnabled())
                if (auto* effect = dynamic_cast<MeshEffect*>(other.get())) {
                    const std::size_t before = stream.size();
                    effect->ModifyMesh(*graphic, stream);
                    if (effect->AddsBeneath() && stream.size() > before) beneath.push_back(before);
                }
        stream.resize(stream.size() - stream.size() % 3);
        // Each such effect's tail goes under everything before it, the last effect's tail first:
        // [base][tail 1][tail 2] is drawn as [tail 2][tail 1][base].
        const std::size_t n = stream.size();
        std::size_t placed = 0;  // vertices already moved to the front
        for (auto it = beneath.rbegin(); it != beneath.rend(); ++it) {
            // The tail's start within the part not yet placed (a later effect may have shrunk it).
            const std::size_t start = std::min(*it - *it % 3, n - placed);
            std::rotate(stream.begin() + static_cast<std::ptrdiff_t>(placed),
                        stream.begin() + static_cast<std::ptrdiff_t>(placed + start), stream.end());
            placed = n - start;
        }
    }

    // --- output ---------------------------------------------------------------------------
    RenderVertex ToOutput(const UIVertex& v, const glm::mat4& world, float alpha, const glm::vec4& uv) const {
        glm::vec4 p = world * glm::vec4(v.position, 1.0f);
        RenderVertex o;
        o.x = (p.x - map.originX) * map.sx;
        o.y = map.height - (p.y - map.originY) * map.sy;
        o.color = v.color;
        o.color.a = ToByte(v.color.a / 255.0f * alpha);
        o.u = uv.x + v.uv.x * uv.z;
        o.v = uv.y + v.uv.y * uv.w;
        return o;
    }

    // Nothing to draw: no area (an empty glyph) or fully transparent.
    static bool Invisible(const RenderVertex* v) {
        bool opaque = v[0].color.a != 0 || v[1].color.a != 0 || v[2].color.a != 0;
        float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        return !opaque || area == 0.0f;
    }

    ClipBox BoxOf(int clip) const {
        const Rect& r = clips[static_cast<std::size_t>(clip)];
        // Whole pixels whose centres lie inside.
        int x0 = static_cast<int>(std::lround((r.x - map.originX) * map.sx));
        int x1 = static_cast<int>(std::lround((r.XMax() - map.originX) * map.sx));
        int top = static_cast<int>(std::lround(map.height - (r.YMax() - map.originY) * map.sy));
        int bottom = static_cast<int>(std::lround(map.height - (r.y - map.originY) * map.sy));
        return ClipBox{x0, top, x1 - x0, bottom - top};
    }

    // Appends the stream's triangles, continuing the last batch when texture, material, clip and
    // blend are the same, else in a new one.
    void Emit(const glm::mat4& world, float alpha, Bound bound, const Material* material, int clip) {
        if (stream.empty()) return;
        DrawList& list = *out;
        if (list.target && bound.id == list.target) bound = White();  // never sample the target drawn into
        const TextureId texture = bound.id;
        const ProgramId program = ProgramFor(material);
        const BlendMode blend = material ? material->GetBlend() : BlendMode::Alpha;
        const bool clipped = clip >= 0;
        const ClipBox box = clipped ? BoxOf(clip) : ClipBox{};
        bool same = !list.batches.empty();
        if (same) {
            const DrawBatch& b = list.batches.back();
            same = b.texture == texture && b.material == material && b.program == program && b.blend == blend &&
                   b.clipped == clipped && (!clipped || b.clip == box);
        }
        if (!same) {
            DrawBatch b;
            b.firstVertex = static_cast<int>(list.vertices.size());
            b.texture = texture;
            b.program = program;
            b.material = material;
            b.blend = blend;
            b.clipped = clipped;
            b.clip = box;
            if (material) {
                b.firstSampler = static_cast<int>(list.samplers.size());
                for (const auto& [name, t] : material->Textures()) list.samplers.push_back({&name, Bind(t, false).id});
                b.samplerCount = static_cast<int>(list.samplers.size()) - b.firstSampler;
            }
            list.batches.push_back(b);
        }
        DrawBatch& batch = list.batches.back();
        for (std::size_t i = 0; i + 3 <= stream.size(); i += 3) {
            RenderVertex tri[3] = {ToOutput(stream[i], world, alpha, bound.uv),
                                   ToOutput(stream[i + 1], world, alpha, bound.uv),
                                   ToOutput(stream[i + 2], world, alpha, bound.uv)};
            if (Invisible(tri)) continue;
            list.vertices.insert(list.vertices.end(), tri, tri + 3);
        }
        batch.vertexCount = static_cast<int>(list.vertices.size()) - batch.firstVertex;
        if (batch.vertexCount == 0) {  // nothing visible: the batch before may go on
            list.samplers.resize(static_cast<std::size_t>(batch.firstSampler));
            list.batches.pop_back();
        }
    }

    static const Material* MaterialOf(const Item& item) {
        if (item.kind == Kind::Tilemap || item.kind == Kind::Skeleton) return nullptr;
        if (item.kind == Kind::Particles) return static_cast<ParticleSystem*>(item.component)->GetMaterial().get();
        if (item.kind == Kind::Sprite) return static_cast<SpriteRenderer*>(item.component)->GetMaterial().get();
        return static_cast<Graphic*>(item.component)->GetMaterial().get();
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
            Emit(item.world, item.alpha, texture ? Bind(first->sprite->GetTexture(), true) : White(), nullptr,
                 item.clip);
        }
        ++stats.graphics;
    }

    // A posed skeleton: one quad per shown region attachment, in its draw order, all from its
    // atlas texture (so skeletons sharing an atlas, or packed in the page, batch together).
    // Skeleton pixels (y down) become node units at its pixels per unit (y up).
    void DrawSkeleton(const Item& item) {
        auto& skeleton = *static_cast<SkeletonAnimation*>(item.component);
        const std::vector<SkeletonQuad>& quads = skeleton.GetQuads();
        std::shared_ptr<Texture> texture = skeleton.GetTexture();
        if (quads.empty() || !texture) return;
        const float k = skeleton.pixelsPerUnit > 0.0f ? 1.0f / skeleton.pixelsPerUnit : 1.0f;
        const glm::vec4 tint = skeleton.color;
        stream.clear();
        stream.reserve(quads.size() * 6);
        for (const SkeletonQuad& q : quads) {
            const Color32 color = ToColor32(q.color * tint);
            UIVertex v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = UIVertex{{q.corners[i].x * k, -q.corners[i].y * k, 0.0f}, color, q.uv[i]};
            stream.insert(stream.end(), {v[1], v[2], v[3], v[3], v[0], v[1]});
        }
        Emit(item.world, item.alpha, Bind(texture, true), nullptr, item.clip);
        ++stats.graphics;
    }

    // A particle system: one square quad per live particle, in its list order, all from one
    // texture and its material (so systems sharing them, or textures packed in the page, batch
    // together). World-space
    // particles are placed through the inverse of the node's world matrix.
    void DrawParticles(const Item& item) {
        auto& system = *static_cast<ParticleSystem*>(item.component);
        const std::vector<ParticleSystem::Particle>& particles = system.GetParticles();
        if (particles.empty()) return;
        const std::shared_ptr<Texture>& own = system.GetTexture();
        const Bound texture = Bind(own ? own : ParticleSystem::DefaultTexture(), true);
        glm::mat4 world = item.world;
        if (system.simulationSpace == ParticleSystem::SimulationSpace::World)
            world = item.world * glm::inverse(system.GetTransform()->GetWorldMatrix());
        stream.clear();
        stream.reserve(particles.size() * 6);
        for (const ParticleSystem::Particle& p : particles) {
            const float h = system.SizeOf(p) * 0.5f;
            AddQuad(stream, p.position.x - h, p.position.y - h, p.position.x + h, p.position.y + h, 0, 0, 1, 1,
                    ToColor32(system.ColorOf(p)));
        }
        Emit(world, item.alpha, texture, MaterialOf(item), item.clip);
        ++stats.graphics;
    }

    void DrawItem(const Item& item) {
        if (item.kind == Kind::Tilemap) return DrawTilemap(item);
        if (item.kind == Kind::Skeleton) return DrawSkeleton(item);
        if (item.kind == Kind::Particles) return DrawParticles(item);
        stream.clear();
        Bound texture;
        switch (item.kind) {
        case Kind::Image: texture = BuildImage(*static_cast<Image*>(item.component)); break;
        case Kind::RawImage: texture = BuildRawImage(*static_cast<RawImage*>(item.component)); break;
        case Kind::Text: texture = BuildText(*static_cast<Text*>(item.component), item.world); break;
        case Kind::Sprite: texture = BuildSprite(*static_cast<SpriteRenderer*>(item.component)); break;
        case Kind::Tilemap:
        case Kind::Skeleton:
        case Kind::Particles: break;
        }
        ApplyEffects(item.component);
        Emit(item.world, item.alpha, texture, MaterialOf(item), item.clip);
        ++stats.graphics;
    }

    // The overlay picture over the whole screen: black, then the picture as large as fits.
    void DrawOverlay() {
        const glm::vec2 screen = ScreenSize();
        const glm::mat4 identity(1.0f);
        stream.clear();
        AddQuad(stream, 0, 0, screen.x, screen.y, 0, 0, 1, 1, Color32{0, 0, 0, 255});
        Emit(identity, 1.0f, White(), nullptr, -1);
        const float w = static_cast<float>(overlay->Width()), h = static_cast<float>(overlay->Height());
        if (!(w > 0.0f && h > 0.0f)) return;
        const float k = std::min(screen.x / w, screen.y / h);
        const float x0 = (screen.x - w * k) * 0.5f, y0 = (screen.y - h * k) * 0.5f;
        stream.clear();
        AddQuad(stream, x0, y0, x0 + w * k, y0 + h * k, 0, 0, 1, 1, Color32{255, 255, 255, 255});
        Emit(identity, 1.0f, Bind(overlay, false), nullptr, -1);
    }

    void DrawItems(DrawList& list, bool withOverlay = false) {
        out = &list;
        for (const Item& item : items) DrawItem(item);
        if (withOverlay && overlay) DrawOverlay();
        backend->Draw(list);
        out = &frame;
    }

    glm::vec2 ScreenSize() const {
        const AppFacts& facts = AppFacts::Shared();
        float outW = static_cast<float>(backend->Width()), outH = static_cast<float>(backend->Height());
        return {facts.ScreenWidth() > 0 ? static_cast<float>(facts.ScreenWidth()) : outW,
                facts.ScreenHeight() > 0 ? static_cast<float>(facts.ScreenHeight()) : outH};
    }

    // The swap interval and the output's samples follow the quality settings when they change.
    void ApplyQuality() {
        const QualitySettings& q = QualitySettings::Shared();
        if (q.Revision() == qualityRevision) return;
        qualityRevision = q.Revision();
        backend->SetSwapInterval(q.VSyncCount());
        backend->SetOutputSamples(q.AntiAliasing());
    }

    void Frame() {
        ApplyQuality();
        stats = Stats{};
        glm::vec2 screen = ScreenSize();
        const float outH = static_cast<float>(backend->Height());
        map = Mapping{0, 0, static_cast<float>(backend->Width()) / screen.x, outH / screen.y, outH};

        Camera* camera = Camera::Main();
        frame.Clear();
        frame.target = 0;
        frame.clear = camera ? ToColor32(camera->backgroundColor) : Color32{0, 0, 0, 255};
        items.clear();
        clips.clear();

        // Sprites through the main camera: world units to screen pixels.
        sprites.clear();
        if (camera && camera->orthographicSize > 0.0f) {
            std::size_t seq = 0;
            ForEachRoot([&](Node* root) { CollectSprites(root, glm::mat4(1.0f), seq); });
            SpriteItems(*camera, screen.x, screen.y);
        }

        // UI layers in sorting order, each in hierarchy order.
        layers.clear();
        std::size_t seq = 0;
        ForEachRoot([&](Node* root) { CollectLayers(root, false, seq); });
        std::stable_sort(layers.begin(), layers.end(),
                         [](const Layer& a, const Layer& b) { return a.order < b.order; });
        for (const Layer& layer : layers) {
            Node* parent = layer.node->GetParent();
            CollectUI(layer.node, glm::mat4(1.0f), parent ? CanvasGroup::EffectiveAlpha(parent) : 1.0f, true, -1);
        }

        DrawItems(frame, true);
        stats.drawCalls = static_cast<int>(frame.batches.size());
        stats.triangles = static_cast<int>(frame.vertices.size() / 3);

        for (Shot& shot : shots)
            if (shot.state == ScreenshotState::Pending && Time::FrameCount() == shot.frame) TakeScreenshot(shot);
        backend->Present();
        ReleaseUnused();
    }

    bool RenderSubtree(Node* root, const std::shared_ptr<RenderTexture>& target, const glm::vec4& clear) {
        if (!Bind(target, false).id) return false;
        TextureEntry* entry = &textures.at(target.get());
        const float tw = static_cast<float>(target->Width()), th = static_cast<float>(target->Height());
        const Mapping saved = map;
        items.clear();
        clips.clear();
        sprites.clear();
        if (UIRect* rect = root->GetRect()) {
            // The node's rect on screen, stretched over the whole texture.
            Rect r = rect->GetRect();
            glm::mat4 world = root->GetTransform()->GetWorldMatrix();
            glm::vec4 a = world * glm::vec4(r.x, r.y, 0, 1), b = world * glm::vec4(r.XMax(), r.YMax(), 0, 1);
            float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
            float w = std::abs(b.x - a.x), h = std::abs(b.y - a.y);
            if (!(w > 0.0f && h > 0.0f)) return false;
            map = Mapping{x0, y0, tw / w, th / h, th};
            Node* parent = root->GetParent();
            CollectUI(root, glm::mat4(1.0f), parent ? CanvasGroup::EffectiveAlpha(parent) : 1.0f, true, -1);
        } else if (Camera* camera = Camera::Main(); camera && camera->orthographicSize > 0.0f) {
            glm::vec2 screen = ScreenSize();
            map = Mapping{0, 0, tw / screen.x, th / screen.y, th};
            Node* parent = root->GetParent();
            std::size_t seq = 0;
            CollectSprites(root, parent ? parent->GetTransform()->GetWorldMatrix() : glm::mat4(1.0f), seq);
            SpriteItems(*camera, screen.x, screen.y);
        }
        DrawList pass;
        pass.target = entry->id;
        pass.clear = ToColor32(clear);
        DrawItems(pass);
        entry->drawn = true;
        map = saved;
        items.clear();
        return true;
    }

    void TakeScreenshot(Shot& shot) {
        PixelImage image;
        std::string error;
        if (!backend->ReadPixels(0, image)) {
            error = "the backend cannot read its pixels back";
        } else if (WritePng(image, shot.path, error)) {
            shot.state = ScreenshotState::Written;
            Log::Info("screenshot of frame " + std::to_string(shot.frame) + " written to " + shot.path);
            return;
        }
        shot.state = ScreenshotState::Failed;
        Log::Error("screenshot of frame " + std::to_string(shot.frame) + " failed: " + error);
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
    m.DropAll();
    m.frame.Clear();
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

void Renderer::SetOverlay(std::shared_ptr<Texture> picture) { mImpl->overlay = std::move(picture); }

void Renderer::RenderFrame() {
    if (mImpl->backend) mImpl->Frame();
}

const Renderer::Stats& Renderer::GetStats() const { return mImpl->stats; }

const DrawList& Renderer::GetLastDrawList() const { return mImpl->frame; }

void Renderer::RequestScreenshot(std::string path, long long frame) {
    mImpl->shots.push_back({std::move(path), frame, ScreenshotState::Pending});
}

Renderer::ScreenshotState Renderer::GetScreenshotState() const {
    if (mImpl->shots.empty()) return ScreenshotState::None;
    ScreenshotState all = ScreenshotState::Written;
    for (const Impl::Shot& shot : mImpl->shots) {
        if (shot.state == ScreenshotState::Failed) return ScreenshotState::Failed;
        if (shot.state == ScreenshotState::Pending) all = ScreenshotState::Pending;
    }
    return all;
}

bool Renderer::ReadPixels(PixelImage& out) { return mImpl->backend && mImpl->backend->ReadPixels(0, out); }

bool Renderer::RenderToTexture(Node* root, const std::shared_ptr<RenderTexture>& target, const glm::vec4& clear) {
    if (!mImpl->backend || !root || !target) return false;
    return mImpl->RenderSubtree(root, target, clear);
}

bool Renderer::ReadTexture(const RenderTexture& target, PixelImage& out) {
    if (!mImpl->backend) return false;
    auto it = mImpl->textures.find(&target);
    if (it == mImpl->textures.end() || !it->second.drawn || it->second.ref.expired()) return false;
    return mImpl->backend->ReadPixels(it->second.id, out);
}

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

}  // namespace hearth::engine
