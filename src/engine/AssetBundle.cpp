#include "engine/AssetBundle.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <zip.h>

#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/Font.h"
#include "engine/ImageDecode.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/PackagedData.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"

namespace hearth::engine {

using nlohmann::json;

namespace {

constexpr const char* INDEX_ENTRY = "bundle.json";

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ExtensionOf(const std::string& path) {
    std::string file = AssetFileOf(path);
    auto dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(file.substr(dot + 1));
}

AssetResolver& Resolver() {
    static AssetResolver resolver;
    return resolver;
}

// Texture version numbers only grow, so a renderer never mistakes an emptied texture for the
// pixels it uploaded before.
void EmptyTexture(Texture& texture) {
    const std::uint64_t version = texture.Version();
    std::string name = texture.GetName();
    texture = Texture(0, 0, false);
    texture.SetName(std::move(name));
    while (texture.Version() <= version) texture.Apply();
}

void EmptySprite(Sprite& sprite) {
    std::string name = sprite.GetName();
    sprite = Sprite(nullptr, Rect{});
    sprite.SetName(std::move(name));
}

}  // namespace

void UnloadAssetObject(const AnyAsset& asset) {
    switch (asset.Type()) {
    case AssetType::Texture: EmptyTexture(*asset.As<Texture>()); break;
    case AssetType::Sprite: EmptySprite(*asset.As<Sprite>()); break;
    case AssetType::TextAsset: asset.As<TextAsset>()->Unload(); break;
    case AssetType::Material: asset.As<Material>()->Unload(); break;
    case AssetType::AudioClip: asset.As<AudioClip>()->Unload(); break;
    case AssetType::Font: asset.As<Font>()->Unload(); break;
    case AssetType::Manifest: asset.As<AssetBundleManifest>()->Unload(); break;
    case AssetType::Shader: asset.As<Shader>()->Unload(); break;
    case AssetType::NodeTemplate:  // the nodes made from it own their state; nothing to empty
    case AssetType::Any: break;
    }
}

struct AssetBundle::Impl {
    struct SpriteDef {
        std::string name;
        Rect rect;
        glm::vec2 pivot;
        float pixelsPerUnit;
    };
    struct Entry {
        std::string path;
        AssetType type = AssetType::TextAsset;
        zip_int64_t index = -1;
        bool readable = false;
        std::vector<SpriteDef> sprites;
    };
    // What one entry gave when it was first loaded: the main asset and, for textures, its sprites.
    struct Loaded {
        AnyAsset main;
        std::vector<std::shared_ptr<Sprite>> sprites;
    };

    std::string name;
    std::string memory;              // the archive's bytes when opened from memory
    std::uint64_t archiveBytes = 0;  // the bundle file's size
    zip_t* zip = nullptr;
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> byKey;  // lower-cased file name and name -> entry
    std::unordered_map<std::size_t, Loaded> loaded;
    std::unordered_set<std::size_t> unreadable;  // entries that failed to read or decode

    static std::vector<Impl*>& OpenBundles() {
        static std::vector<Impl*> open;
        return open;
    }

    ~Impl() { Close(false); }

    void Close(bool unloadAll) {
        if (!zip) return;
        zip_discard(zip);  // read-only: nothing to write back
        zip = nullptr;
        memory = std::string();
        auto& open = OpenBundles();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
        if (unloadAll)
            for (auto& [index, l] : loaded) {
                UnloadAssetObject(l.main);
                for (auto& s : l.sprites) UnloadAssetObject(AnyAsset(s));
            }
        loaded.clear();
    }

    // The index, with every error of the JSON library caught here: a bad index is a bad bundle.
    bool ReadIndex(std::string* error) {
        try {
            return ReadIndexEntries(error);
        } catch (const json::exception& e) {
            if (error) *error = std::string(INDEX_ENTRY) + ": " + e.what();
            return false;
        }
    }

    bool ReadIndexEntries(std::string* error) {
        zip_int64_t at = zip_name_locate(zip, INDEX_ENTRY, 0);
        std::string text;
        if (at < 0 || !ReadEntry(at, &text)) {
            if (error) *error = "no " + std::string(INDEX_ENTRY);
            return false;
        }
        json doc = json::parse(text, nullptr, false);
        auto assets = doc.is_object() ? doc.find("assets") : doc.end();
        if (doc.is_discarded() || !doc.is_object() || assets == doc.end() || !assets->is_array()) {
            if (error) *error = std::string(INDEX_ENTRY) + ": expected an object with an array \"assets\"";
            return false;
        }
        for (std::size_t i = 0; i < assets->size(); ++i) {
            const json& a = (*assets)[i];
            auto bad = [&](const std::string& why) {
                if (error) *error = std::string(INDEX_ENTRY) + ": at /assets/" + std::to_string(i) + ": " + why;
                return false;
            };
            if (!a.is_object() || !a.contains("path") || !a["path"].is_string() || !a.contains("type") ||
                !a["type"].is_string())
                return bad("expected \"path\" and \"type\" strings");
            Entry e;
            e.path = a["path"].get<std::string>();
            auto type = AssetTypeFromName(a["type"].get<std::string>());
            if (!type || *type == AssetType::Any || *type == AssetType::Sprite) return bad("unknown asset type");
            e.type = *type;
            e.index = zip_name_locate(zip, e.path.c_str(), 0);
            if (e.index < 0) return bad("no entry \"" + e.path + "\"");
            if (auto r = a.find("readable"); r != a.end()) {
                if (!r->is_boolean()) return bad("\"readable\" is true or false");
                e.readable = r->get<bool>();
            }
            if (auto s = a.find("sprites"); s != a.end()) {
                if (!s->is_array()) return bad("expected an array \"sprites\"");
                for (const json& d : *s) {
                    if (!d.is_object() || !d.contains("name") || !d["name"].is_string() || !d.contains("rect") ||
                        !d["rect"].is_array() || d["rect"].size() != 4)
                        return bad("a sprite needs a \"name\" and a \"rect\" [x, y, width, height]");
                    SpriteDef def;
                    def.name = d["name"].get<std::string>();
                    const json& r = d["rect"];
                    for (const json& v : r)
                        if (!v.is_number())
                            return bad("a sprite needs a \"name\" and a \"rect\" [x, y, width, height]");
                    def.rect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
                    def.pivot = {0.5f, 0.5f};
                    if (auto p = d.find("pivot"); p != d.end()) {
                        if (!p->is_array() || p->size() != 2 || !(*p)[0].is_number() || !(*p)[1].is_number())
                            return bad("a sprite pivot is [x, y]");
                        def.pivot = {(*p)[0].get<float>(), (*p)[1].get<float>()};
                    }
                    def.pixelsPerUnit = Sprite::DEFAULT_PIXELS_PER_UNIT;
                    if (auto u = d.find("pixelsPerUnit"); u != d.end()) {
                        if (!u->is_number()) return bad("a sprite's \"pixelsPerUnit\" is a number");
                        def.pixelsPerUnit = u->get<float>();
                    }
                    e.sprites.push_back(std::move(def));
                }
            }
            // A second asset answering to a name already taken is unreachable by it.
            byKey.emplace(Lower(AssetFileOf(e.path)), entries.size());
            byKey.emplace(Lower(AssetNameOf(e.path)), entries.size());
            entries.push_back(std::move(e));
        }
        return true;
    }

    bool ReadEntry(zip_int64_t index, std::string* out) const {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return false;
        const std::uint64_t cap = std::min(MAX_ENTRY_BYTES, archiveBytes * MAX_ENTRY_RATIO + MAX_ENTRY_SLACK);
        if (st.size > cap) {
            Log::Error("bundle \"" + name + "\": entry \"" + (st.name ? st.name : "?") + "\" declares " +
                       std::to_string(st.size) + " bytes, more than the " + std::to_string(cap) + " a bundle of " +
                       std::to_string(archiveBytes) + " bytes may hold");
            return false;
        }
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
        if (!file) return false;
        out->resize(static_cast<std::size_t>(st.size));
        zip_int64_t got = out->empty() ? 0 : zip_fread(file, out->data(), st.size);
        // One byte more must not come: an entry inflating past its declared size is damaged.
        char extra = 0;
        const bool longer = got == static_cast<zip_int64_t>(st.size) && zip_fread(file, &extra, 1) != 0;
        zip_fclose(file);
        if (longer) {
            Log::Error("bundle \"" + name + "\": entry \"" + (st.name ? st.name : "?") +
                       "\" inflates past its declared " + std::to_string(st.size) + " bytes");
            return false;
        }
        return got == static_cast<zip_int64_t>(st.size);
    }

    const Entry* Find(const std::string& assetName) const {
        auto it = byKey.find(Lower(assetName));
        return it == byKey.end() ? nullptr : &entries[it->second];
    }

    // The shader asset at content path `path` in this bundle, or empty.
    AnyAsset OwnShader(const std::string& path) {
        const Entry* e = Find(AssetNameOf(path));
        if (e && e->type == AssetType::Shader && SamePath(e->path, path))
            if (const Loaded* l = Load(*e)) return l->main;
        return {};
    }

    // What a material of this bundle resolves through: its shader is looked up in this bundle
    // first. A built-in shader's name then goes no further, except that a game's own shader of a
    // replaceable built-in name in any open bundle (the material's dependencies are open while
    // it loads) wins over the built-in one. Other shader names, and everything else, go to the
    // shared resolver, which reaches the bundles this one depends on.
    AssetResolver MaterialResolver() {
        return [this](const std::string& path, AssetType type) -> AnyAsset {
            if (type == AssetType::Shader) {
                if (AnyAsset own = OwnShader(path)) return own;
                if (Shader::IsReplaceableBuiltin(path))
                    for (Impl* b : OpenBundles())
                        if (AnyAsset found = b->OwnShader(path)) return found;
                if (Shader::FindBuiltin(path)) return {};
            }
            const AssetResolver& shared = Resolver();
            return shared ? shared(path, type) : AnyAsset();
        };
    }
    // A content path given with or without its extension, letters in any case.
    static bool SamePath(const std::string& entryPath, const std::string& path) {
        std::string a = Lower(entryPath), b = Lower(path);
        if (a == b) return true;
        auto dot = a.rfind('.');
        return dot != std::string::npos && a.find('/', dot) == std::string::npos && a.substr(0, dot) == b;
    }

    // Reads and decodes an entry the first time; the cached result afterwards. Null on failure.
    const Loaded* Load(const Entry& e) {
        const std::size_t at = static_cast<std::size_t>(&e - entries.data());
        if (auto it = loaded.find(at); it != loaded.end()) return &it->second;
        std::string bytes;
        if (!ReadEntry(e.index, &bytes)) {
            Log::Error("bundle \"" + name + "\": " + e.path + ": the entry cannot be read");
            unreadable.insert(at);
            return nullptr;
        }
        const std::string assetName = AssetNameOf(e.path);
        std::string error;
        Loaded l;
        switch (e.type) {
        case AssetType::Texture: {
            auto texture = DecodeTexture(bytes, e.readable, &error);
            if (!texture) break;
            texture->SetName(assetName);
            for (auto& def : e.sprites) {
                auto sprite = Sprite::Create(texture, def.rect, def.pivot, def.pixelsPerUnit);
                sprite->SetName(def.name);
                l.sprites.push_back(std::move(sprite));
            }
            l.main = AnyAsset(std::move(texture));
            break;
        }
        case AssetType::TextAsset: l.main = AnyAsset(std::make_shared<TextAsset>(assetName, std::move(bytes))); break;
        case AssetType::AudioClip:
            l.main = AnyAsset(std::make_shared<AudioClip>(assetName, ExtensionOf(e.path), std::move(bytes)));
            break;
        case AssetType::Font: l.main = AnyAsset(std::make_shared<Font>(assetName, std::move(bytes))); break;
        case AssetType::Material:
            l.main = AnyAsset(Material::Parse(assetName, bytes, MaterialResolver(), &error));
            break;
        case AssetType::Shader: l.main = AnyAsset(Shader::Parse(assetName, bytes, &error)); break;
        case AssetType::NodeTemplate: {
            auto tpl = NodeTemplate::Parse(assetName, bytes, &error);
            if (tpl) tpl->SetAssetResolver(Resolver());
            l.main = AnyAsset(std::move(tpl));
            break;
        }
        case AssetType::Manifest: l.main = AnyAsset(AssetBundleManifest::Parse(bytes, &error)); break;
        case AssetType::Sprite:
        case AssetType::Any: break;
        }
        if (!l.main) {
            Log::Error("bundle \"" + name + "\": " + e.path + ": " + (error.empty() ? "cannot be decoded" : error));
            unreadable.insert(at);
            return nullptr;
        }
        // A material's resolver may have loaded from this very bundle meanwhile: never hold a
        // place in the cache across the decoding.
        return &loaded.insert_or_assign(at, std::move(l)).first->second;
    }

    // Drops the cache entry holding `object`, if any.
    bool Forget(const void* object) {
        for (auto it = loaded.begin(); it != loaded.end(); ++it) {
            bool holds = it->second.main.Get() == object;
            for (auto& s : it->second.sprites) holds |= s.get() == object;
            if (holds) {
                loaded.erase(it);
                return true;
            }
        }
        return false;
    }

    // Drops the cache entries nothing else holds; true when one went.
    bool ForgetUnused() {
        bool any = false;
        for (auto it = loaded.begin(); it != loaded.end();) {
            const Loaded& l = it->second;
            // Each cached sprite holds its texture once.
            bool unused = l.main.UseCount() == 1 + static_cast<long>(l.sprites.size());
            for (auto& s : l.sprites) unused &= s.use_count() == 1;
            if (unused) {
                it = loaded.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        return any;
    }
};

AssetBundle::AssetBundle(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    if (path.find("://") != std::string::npos) {
        auto bytes = PackagedData::Shared().ReadBytes(path);
        if (!bytes) {
            if (error) *error = "cannot read " + path;
            return nullptr;
        }
        return LoadFromMemory(std::move(*bytes), AssetFileOf(path), error);
    }
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!zip) {
        if (error) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, code);
            *error = path + ": " + zip_error_strerror(&ze);
            zip_error_fini(&ze);
        }
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->name = AssetFileOf(path);
    impl->zip = zip;
    std::error_code ec;
    const auto fileBytes = std::filesystem::file_size(path, ec);
    impl->archiveBytes = ec ? 0 : static_cast<std::uint64_t>(fileBytes);
    Impl::OpenBundles().push_back(impl.get());
    if (!impl->ReadIndex(error)) {
        if (error) *error = path + ": " + *error;
        return nullptr;
    }
    return std::shared_ptr<AssetBundle>(new AssetBundle(std::move(impl)));
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, const std::string& name,
                                                         std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->name = name;
    impl->memory = std::move(bytes);
    impl->archiveBytes = impl->memory.size();
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(impl->memory.data(), impl->memory.size(), 0, &ze);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &ze) : nullptr;
    if (!zip) {
        if (error) *error = name + ": " + zip_error_strerror(&ze);
        if (source) zip_source_free(source);
        zip_error_fini(&ze);
        return nullptr;
    }
    zip_error_fini(&ze);
    impl->zip = zip;
    Impl::OpenBundles().push_back(impl.get());
    if (!impl->ReadIndex(error)) {
        if (error) *error = name + ": " + *error;
        return nullptr;
    }
    return std::shared_ptr<AssetBundle>(new AssetBundle(std::move(impl)));
}

const std::string& AssetBundle::GetName() const { return mImpl->name; }

bool AssetBundle::IsOpen() const { return mImpl->zip != nullptr; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (auto& e : mImpl->entries) out.push_back(e.path);
    return out;
}

bool AssetBundle::Contains(const std::string& name) const { return IsOpen() && mImpl->Find(name) != nullptr; }

bool AssetBundle::IsUnreadable(const std::string& name) const {
    const Impl::Entry* e = IsOpen() ? mImpl->Find(name) : nullptr;
    return e && mImpl->unreadable.count(static_cast<std::size_t>(e - mImpl->entries.data()));
}

AnyAsset AssetBundle::LoadAsset(const std::string& name, AssetType type) {
    if (!IsOpen()) return {};
    const Impl::Entry* e = mImpl->Find(name);
    if (!e) return {};
    const bool sprite = type == AssetType::Sprite;
    if (type != AssetType::Any && !sprite && type != e->type) return {};
    if (sprite && (e->type != AssetType::Texture || e->sprites.empty())) return {};
    const Impl::Loaded* l = mImpl->Load(*e);
    if (!l) return {};
    if (!sprite) return l->main;
    const std::string wanted = AssetNameOf(e->path);
    for (auto& s : l->sprites)
        if (s->GetName() == wanted) return AnyAsset(s);
    return AnyAsset(l->sprites.front());
}

std::vector<AnyAsset> AssetBundle::LoadAssetWithSubAssets(const std::string& name, AssetType type) {
    std::vector<AnyAsset> out;
    if (!IsOpen()) return out;
    const Impl::Entry* e = mImpl->Find(name);
    if (!e) return out;
    const Impl::Loaded* l = mImpl->Load(*e);
    if (!l) return out;
    if (type == AssetType::Any || type == l->main.Type()) out.push_back(l->main);
    if (type == AssetType::Any || type == AssetType::Sprite)
        for (auto& s : l->sprites) out.emplace_back(s);
    return out;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) { mImpl->Close(unloadAllLoadedObjects); }

void AssetBundle::UnloadAsset(const AnyAsset& asset) {
    if (!asset) return;
    for (Impl* b : Impl::OpenBundles())
        if (b->Forget(asset.Get())) break;
    UnloadAssetObject(asset);
}

void AssetBundle::UnloadUnusedAssets() {
    // Forgetting a material may free the last holder of a texture cached by another bundle.
    for (bool again = true; again;) {
        again = false;
        for (Impl* b : Impl::OpenBundles()) again |= b->ForgetUnused();
    }
}

void AssetBundle::SetAssetResolver(AssetResolver resolver) { Resolver() = std::move(resolver); }

const AssetResolver& AssetBundle::GetAssetResolver() { return Resolver(); }

}  // namespace hearth::engine
