#include "Packer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "app/AppConst.h"
#include "boot/HostComponents.h"
#include "app/SettingsFile.h"
#include "assets/AssetManager.h"
#include "assets/BundleNaming.h"
#include "engine/AssetBundleManifest.h"
#include "engine/BundleWriter.h"
#include "engine/ComponentRegistry.h"
#include "engine/GlRenderBackend.h"
#include "update/ContentSignature.h"
#include "engine/ImageDecode.h"
#include "engine/Material.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/Shader.h"
#include "app/Util.h"
#include "platform/LangManager.h"
#include "sproto/SprotoSchema.h"
#include "TiledImport.h"
#include "TiledMap.h"

namespace hearth::pack {

namespace fs = std::filesystem;
using engine::AssetType;
using engine::BundleWriter;
using nlohmann::json;

namespace {

constexpr const char* MARKER = ".hearth-pack";  // marks a folder as hearth-pack output
constexpr const char* SIDECAR = ".meta";        // image settings beside an image: bg.png.meta
constexpr const char* LUA_ROOTS[] = {"Lua64", "Lua32"};
constexpr const char* LUA_EXT = ".bytes";  // main.lua -> Lua64/main.lua.bytes
constexpr const char* MANIFEST_BUNDLE = "index.ab";
constexpr const char* CONFIG_BUNDLE = "assetconfig.ab";
constexpr const char* LUA_CONFIG_BUNDLE = "luaconfig.ab";
constexpr const char* SCHEMA_TEXT_EXT = "sproto";  // content/Proto/game.sproto -> Proto/game.spb
constexpr const char* SCHEMA_BINARY_EXT = "spb";

struct Problems {
    std::ostream& err;
    int count = 0;
    void Add(const std::string& text) {
        err << "hearth-pack: " << text << "\n";
        ++count;
    }
    void Warn(const std::string& text) { err << "hearth-pack: warning: " << text << "\n"; }
};

struct Asset {
    std::string path;    // inside its bundle: "UI/Main/bg.png", "Lua64/main.lua.bytes"
    std::string source;  // the game-folder file: "content/UI/Main/bg.png", "lua/main.lua"
    AssetType type = AssetType::TextAsset;
    std::string bundle;
    std::string bytes;
    std::vector<BundleWriter::SpriteDef> sprites;
    bool readable = false;
    bool sidecarSprites = false;                  // the sidecar cut the sprites itself
    int width = 0, height = 0;                    // textures: the image's size in pixels
    std::vector<std::string> references;          // content paths used by templates and materials
    std::vector<std::string> optionalReferences;  // the same, used only when the game has them
};

std::string Lower(std::string_view s) { return ToLowerAscii(s); }

std::string ExtensionOf(const std::string& path) {
    std::string file = engine::AssetFileOf(path);
    auto dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(file.substr(dot + 1));
}

AssetType TypeOf(const std::string& path) {
    static const std::map<std::string, AssetType> BY_EXTENSION = {
        {"png", AssetType::Texture},   {"jpg", AssetType::Texture},         {"jpeg", AssetType::Texture},
        {"mat", AssetType::Material},  {"prefab", AssetType::NodeTemplate}, {"wav", AssetType::AudioClip},
        {"ogg", AssetType::AudioClip}, {"mp3", AssetType::AudioClip},       {"ttf", AssetType::Font},
        {"otf", AssetType::Font},      {"shader", AssetType::Shader},
    };
    auto it = BY_EXTENSION.find(ExtensionOf(path));
    return it == BY_EXTENSION.end() ? AssetType::TextAsset : it->second;
}

// Tiled files: maps become node templates; tilesets are read by the maps that use them.
bool IsTiledMap(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    return ext == "tmx" || ext == "tmj";
}
bool IsTiledTileset(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    return ext == "tsx" || ext == "tsj";
}

bool ReadBytes(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = std::move(ss).str();
    return !in.bad();
}

bool WriteBytes(const fs::path& path, const std::string& bytes, Problems& problems) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) problems.Add(path.string() + ": cannot be written");
    return static_cast<bool>(out);
}

// `path` is `base` or lies below it (both canonical).
bool Inside(const fs::path& path, const fs::path& base) {
    fs::path rel = path.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

// The files below `game`/`folder`, relative to it with "/" separators, sorted. A link that leads
// out of the game folder is rejected; links to folders are not followed.
std::vector<std::string> ListFiles(const fs::path& game, const std::string& folder, Problems& problems) {
    std::vector<std::string> files;
    const fs::path root = game / folder;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string rel = entry.path().lexically_relative(root).generic_string();
        const std::string shown = folder + "/" + rel;
        std::error_code lec;
        if (entry.is_symlink(lec)) {
            fs::path target = fs::canonical(entry.path(), lec);
            if (lec || !Inside(target, game)) {
                problems.Add(shown + ": escapes the game folder (a link to " +
                             (lec ? fs::read_symlink(entry.path(), lec).string() : target.string()) + ")");
                continue;
            }
            if (fs::is_directory(target, lec)) {
                problems.Warn(shown + ": a link to a folder, not followed");
                continue;
            }
        }
        if (entry.is_regular_file(lec)) files.push_back(rel);
    }
    if (ec) problems.Add(root.string() + ": cannot be listed: " + ec.message());
    std::sort(files.begin(), files.end());
    return files;
}

// A content path as templates and materials write it: relative, "/"-separated, no "." or ".."
// segments (which could name files outside content/).
bool IsSafeContentPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// A version that names a folder of the server tree.
bool IsSafeFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// The asset config as the game writes it: CR LF line ends and a final line feed are accepted and
// dropped, giving the exact text the asset manager reads.
std::string NormalizeConfig(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Image settings from the sidecar file (docs/content.md): sprites cut from the image. Rects in
// the sidecar count from the image's top-left corner, as image editors show them; bundles count
// from the lower-left.
void ReadImageSettings(Asset& a, const fs::path& game, int width, int height, Problems& problems) {
    const std::string name = engine::AssetNameOf(a.path);
    glm::vec2 pivot{0.5f, 0.5f};
    float ppu = 100.0f;
    json doc;
    const fs::path sidecar = game / (a.source + SIDECAR);
    std::string text;
    if (fs::exists(sidecar)) {
        const std::string shown = a.source + SIDECAR;
        if (!ReadBytes(sidecar, &text)) return problems.Add(shown + ": cannot be read");
        doc = json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) return problems.Add(shown + ": expected a JSON object");
        auto readVec2 = [&](const json& j, glm::vec2& out) {
            if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
            out = {j[0].get<float>(), j[1].get<float>()};
            return true;
        };
        for (auto& [key, value] : doc.items()) {
            if (key == "readable") {
                if (!value.is_boolean()) return problems.Add(shown + ": \"readable\" is true or false");
                a.readable = value.get<bool>();
            } else if (key == "pixelsPerUnit") {
                if (!value.is_number() || value.get<float>() <= 0)
                    return problems.Add(shown + ": \"pixelsPerUnit\" is a number above 0");
                ppu = value.get<float>();
            } else if (key == "pivot") {
                if (!readVec2(value, pivot)) return problems.Add(shown + ": \"pivot\" is [x, y]");
            } else if (key != "sprites") {
                return problems.Add(shown + ": unknown key \"" + key + "\"");
            }
        }
        if (auto s = doc.find("sprites"); s != doc.end()) {
            a.sidecarSprites = true;
            if (!s->is_array()) return problems.Add(shown + ": \"sprites\" is an array");
            std::set<std::string> names;
            for (std::size_t i = 0; i < s->size(); ++i) {
                const json& d = (*s)[i];
                const std::string at = shown + ": sprite " + std::to_string(i + 1);
                if (!d.is_object() || !d.contains("name") || !d["name"].is_string() || !d.contains("rect"))
                    return problems.Add(at + " needs a \"name\" and a \"rect\" [x, y, width, height]");
                const json& r = d["rect"];
                if (!r.is_array() || r.size() != 4 ||
                    !std::all_of(r.begin(), r.end(), [](const json& v) { return v.is_number_integer(); }))
                    return problems.Add(at + ": \"rect\" is [x, y, width, height] in whole pixels");
                // 64-bit, so a rect of huge numbers is out of the image, not an overflow.
                const auto coord = [](const json& v) {
                    return v.is_number_unsigned()
                               ? static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), INT32_MAX))
                               : std::clamp<std::int64_t>(v.get<std::int64_t>(), INT32_MIN, INT32_MAX);
                };
                const std::int64_t x = coord(r[0]), y = coord(r[1]), w = coord(r[2]), h = coord(r[3]);
                if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height)
                    return problems.Add(at + ": the rect lies outside the " + std::to_string(width) + " x " +
                                        std::to_string(height) + " image");
                BundleWriter::SpriteDef def;
                def.name = d["name"].get<std::string>();
                if (!names.insert(def.name).second)
                    return problems.Add(at + ": a second sprite named \"" + def.name + "\"");
                def.rect = {static_cast<float>(x), static_cast<float>(height - y - h), static_cast<float>(w),
                            static_cast<float>(h)};
                def.pivot = pivot;
                if (auto p = d.find("pivot"); p != d.end() && !readVec2(*p, def.pivot))
                    return problems.Add(at + ": \"pivot\" is [x, y]");
                def.pixelsPerUnit = ppu;
                a.sprites.push_back(std::move(def));
            }
            return;
        }
    }
    // One sprite over the whole image, named like it.
    BundleWriter::SpriteDef whole;
    whole.name = name;
    whole.rect = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    whole.pivot = pivot;
    whole.pixelsPerUnit = ppu;
    a.sprites.push_back(std::move(whole));
}

// The content paths a node template's asset fields use, found by building it once (detached,
// never started) with a resolver that only records.
bool TemplateReferences(Asset& a, Problems& problems) {
    std::string error;
    auto tpl = engine::NodeTemplate::Parse(engine::AssetNameOf(a.path), a.bytes, &error);
    if (!tpl) {
        problems.Add(a.source + ": " + error);
        return false;
    }
    engine::TemplateContext ctx(tpl->GetName());
    ctx.SetAssetResolver([&a](const std::string& path, AssetType) {
        a.references.push_back(path);
        return engine::AnyAsset();
    });
    try {
        auto tree = ctx.Build(tpl->GetDocument(), "");
        ctx.Finish();
    } catch (const std::exception& e) {
        problems.Add(a.source + ": template \"" + tpl->GetName() + "\": " + e.what());
        return false;
    }
    return true;
}

// Compiles shaders on a GL context of its own, made at the first shader; where none can be made
// (no GL driver on the packing machine) shaders are only read, with one warning.
struct ShaderCheck {
    std::unique_ptr<engine::GlRenderBackend> gl;
    bool tried = false;
};

bool CheckShader(const Asset& a, ShaderCheck& check, Problems& problems) {
    std::string error;
    auto shader = engine::Shader::Parse(engine::AssetNameOf(a.path), a.bytes, &error);
    if (!shader) {
        problems.Add(a.source + ": " + error);
        return false;
    }
    if (!check.tried) {
        check.tried = true;
        engine::RenderBackendOptions options;
        options.width = options.height = 4;
        options.headless = true;
        check.gl = engine::GlRenderBackend::Create(options, error);
        if (!check.gl) problems.Warn("no GL context to compile shaders with (" + error + "): shaders are not checked");
    }
    if (!check.gl) return true;
    engine::ProgramId program =
        check.gl->CreateProgram(shader->CompilerVertexSource(), shader->CompilerFragmentSource(), error);
    if (!program) {
        problems.Add(a.source + ": does not compile: " + error);
        return false;
    }
    check.gl->DestroyProgram(program);
    return true;
}

// The sprites of a tileset image: one per tile, named "<image>_<tile id>", one unit per tile,
// pivot at the lower-left corner as tile-map cells place them.
std::vector<BundleWriter::SpriteDef> TileSprites(const pack::tiled::TileSheet& sheet, const std::string& imageName) {
    std::vector<BundleWriter::SpriteDef> sprites;
    for (int id = 0; id < sheet.tileCount; ++id) {
        int r[4];
        sheet.Rect(id, r);
        BundleWriter::SpriteDef def;
        def.name = imageName + "_" + std::to_string(id);
        def.rect = {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                    static_cast<float>(r[3])};
        def.pivot = {0.0f, 0.0f};
        def.pixelsPerUnit = static_cast<float>(sheet.tileWidth);
        sprites.push_back(std::move(def));
    }
    return sprites;
}

// Tiled maps (docs/content.md): each becomes a node template; their tileset images become sprite
// sheets cut on the tilesets' grids. A tileset or image must be a file of content/.
void ImportTiledMaps(std::vector<Asset>& assets, const fs::path& game, const std::set<std::string>& contentFiles,
                     Problems& problems) {
    std::map<std::string, Asset*> textures;
    for (Asset& a : assets)
        if (a.type == AssetType::Texture) textures[a.path] = &a;
    std::map<std::string, std::pair<pack::tiled::TileSheet, std::string>> cuts;  // image -> cut, first map
    for (Asset& a : assets) {
        if (!IsTiledMap(a.path)) continue;
        const std::string folder = a.path.find('/') == std::string::npos ? "" : a.path.substr(0, a.path.rfind('/'));
        auto read = [&](const std::string& rel, std::string* bytes) {
            const std::string path = (fs::path(folder) / rel).lexically_normal().generic_string();
            return contentFiles.count(path) > 0 && ReadBytes(game / "content" / path, bytes);
        };
        pack::tiled::Map map;
        std::string why = pack::tiled::ReadMap(a.bytes, pack::tiled::FormatOf(a.path), read, &map);
        pack::tiled::ImportedMap imported;
        if (why.empty())
            why = pack::tiled::ImportMap(
                map, a.path,
                [&](const std::string& image, int* w, int* h) {
                    auto it = textures.find(image);
                    if (it == textures.end()) return false;
                    *w = it->second->width;
                    *h = it->second->height;
                    return true;
                },
                &imported);
        if (!why.empty()) {
            problems.Add(a.source + ": " + why);
            continue;
        }
        a.bytes = std::move(imported.templateJson);
        if (!TemplateReferences(a, problems)) continue;
        for (const auto& sheet : imported.sheets) {
            auto [it, fresh] = cuts.emplace(sheet.image, std::pair{sheet, a.source});
            if (!fresh) {
                if (!(it->second.first == sheet))
                    problems.Add(a.source + " and " + it->second.second + ": the tileset image content/" + sheet.image +
                                 " is cut into tiles in two ways");
                continue;
            }
            Asset* texture = textures[sheet.image];
            if (texture->sidecarSprites) {
                problems.Add(texture->source + SIDECAR + ": cuts sprites from a tileset image of " + a.source +
                             " (its tileset cuts them)");
                continue;
            }
            texture->sprites = TileSprites(sheet, engine::AssetNameOf(texture->path));
        }
    }
}

std::string Manifest(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text;
    for (auto& [name, bytes] : files) text += name + "|" + Util::MD5(bytes) + "|" + std::to_string(bytes.size()) + "\n";
    return text;
}

// Why `outDir` cannot take the packer's output; empty when it can (missing, empty, or marked).
std::string OutputFolderProblem(const fs::path& outDir) {
    std::error_code ec;
    if (!fs::exists(outDir, ec)) return {};
    if (!fs::is_directory(outDir, ec)) return "not a folder";
    if (!fs::is_empty(outDir, ec) && !fs::exists(outDir / MARKER, ec))
        return std::string("not empty, and not an earlier hearth-pack output (no ") + MARKER + ")";
    return {};
}

bool MarkOutputFolder(const fs::path& outDir, Problems& problems) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    return WriteBytes(outDir / MARKER, "hearth-pack output: package/ and server/ are rewritten by every run\n",
                      problems);
}

// The "port" of the first "echo" element of the settings text, -1 without one.
bool EchoPortOf(const std::string& settingsBytes, int& port, std::string& why) {
    port = -1;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(settingsBytes.data(), settingsBytes.size());
    if (!parsed) {
        why = "not an XML document";
        return false;
    }
    const pugi::xml_node echo = doc.select_node("//echo").node();
    if (!echo) return true;
    const auto at =
        std::min(settingsBytes.size(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, echo.offset_debug())));
    const long line = 1 + static_cast<long>(std::count(settingsBytes.begin(),
                                                       settingsBytes.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    const std::string text = echo.attribute("port").as_string();
    const bool digits = !text.empty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(text) > 65535) {
        why = "line " + std::to_string(line) + ": the \"echo\" element's \"port\" must be a whole number from 0 to " +
              "65535, not \"" + text + "\"";
        return false;
    }
    port = std::stoi(text);
    return true;
}

}  // namespace

bool ReadEchoPort(const std::filesystem::path& gameDir, int& port, std::string& error) {
    std::string bytes;
    if (!ReadBytes(gameDir / "settings.xml", &bytes)) {
        error = "settings.xml: missing or unreadable";
        return false;
    }
    std::string why;
    if (!EchoPortOf(bytes, port, why)) {
        error = "settings.xml: " + why;
        return false;
    }
    return true;
}

bool ClaimOutputFolder(const std::filesystem::path& outDir, std::ostream& err) {
    Problems problems{err};
    if (std::string why = OutputFolderProblem(outDir); !why.empty()) {
        problems.Add(outDir.string() + ": " + why);
        return false;
    }
    return MarkOutputFolder(outDir, problems);
}

// The font bundle's language files. With the multi-language switch on, the host opens the font
// bundle (AppConst::FontName) from the file of the current language's font code
// (AssetManager::FontFileFor: fonts_text_th.ab) under the neutral name, so each such file holds
// the font bundle's assets under their own names. A content file beside a font asset named
// <name>_<code><ext> (Fonts/text_th.ttf beside Fonts/text.ttf) is that language's copy and goes
// into that language's file only; a language without one gets the shared font. The switch is
// Lua's to turn on at run time, so the files are always built when there is a font bundle.
using FontFiles = std::vector<std::pair<std::string, std::vector<Asset>>>;
FontFiles TakeFontLanguageFiles(std::vector<Asset>& assets) {
    std::set<std::string> codes;
    for (const auto& [language, font] : LangManager::FontTable()) codes.insert(font);
    auto variantPath = [](const std::string& path, const std::string& code) {
        const std::string file = engine::AssetFileOf(path);
        const std::string ext = file.substr(engine::AssetNameOf(path).size());
        return path.substr(0, path.size() - ext.size()) + "_" + code + ext;
    };
    std::set<std::string> fontPaths;
    for (const Asset& a : assets)
        if (a.bundle == AppConst::FontName) fontPaths.insert(a.path);
    if (fontPaths.empty()) return {};
    std::map<std::string, std::string> variantBytes;  // variant path -> bytes
    for (const std::string& path : fontPaths)
        for (const std::string& code : codes) variantBytes[variantPath(path, code)];
    std::set<std::string> taken;
    for (const Asset& a : assets)
        if (auto it = variantBytes.find(a.path); it != variantBytes.end() && !fontPaths.count(a.path)) {
            it->second = a.bytes;
            taken.insert(a.path);
        }
    FontFiles files;
    for (const std::string& code : codes) {
        std::vector<Asset> copies;
        for (const Asset& a : assets) {
            if (a.bundle != AppConst::FontName) continue;
            Asset copy = a;
            copy.bundle = AssetManager::FontFileFor(code);
            if (const std::string& own = variantBytes[variantPath(a.path, code)];
                taken.count(variantPath(a.path, code))) {
                copy.bytes = own;
                copy.source = "content/" + variantPath(a.path, code);
            }
            copies.push_back(std::move(copy));
        }
        files.emplace_back(AssetManager::FontFileFor(code), std::move(copies));
    }
    std::erase_if(assets, [&](const Asset& a) { return taken.count(a.path) != 0; });
    return files;
}

bool Pack(const PackOptions& options, std::ostream& out, std::ostream& err) {
    Problems problems{err};
    std::error_code ec;
    const fs::path game = fs::canonical(options.gameDir, ec);
    if (ec || !fs::is_directory(game)) {
        problems.Add(options.gameDir.string() + ": not a game folder");
        return false;
    }

    // settings.xml and the version --------------------------------------------------------
    std::string settingsBytes;
    Settings settings;
    std::string why;
    if (!ReadBytes(game / "settings.xml", &settingsBytes)) {
        problems.Add("settings.xml: missing or unreadable");
        return false;
    }
    if (!SettingsFile::Parse(settingsBytes, settings, &why)) {
        problems.Add("settings.xml: " + why);
        return false;
    }
    int echoPort = -1;
    if (!EchoPortOf(settingsBytes, echoPort, why)) problems.Add("settings.xml: " + why);
    const std::string version = options.version.empty() ? settings.version : options.version;
    if (!IsSafeFolderName(version))
        problems.Add("the version \"" + version + "\" (" + (options.version.empty() ? "settings.xml" : "--version") +
                     ") cannot name a folder of the server tree");

    // assetconfig.txt ------------------------------------------------------------------------
    std::string configText;
    if (!ReadBytes(game / "assetconfig.txt", &configText)) {
        problems.Add("assetconfig.txt: missing or unreadable");
        return false;
    }
    configText = NormalizeConfig(std::move(configText));
    std::vector<AssetConfigProblem> configProblems;
    const AssetConfigMap config = ParseAssetConfig(configText, &configProblems);
    for (auto& p : configProblems) problems.Add("assetconfig.txt line " + std::to_string(p.line) + ": " + p.why);
    // Content checked against a config with faults would only repeat them, file by file.
    if (!configProblems.empty()) return false;

    engine::RegisterEngineComponents();
    RegisterHostComponents();

    // content/ ---------------------------------------------------------------------------------
    std::vector<Asset> assets;
    std::set<std::string> sidecars;
    ShaderCheck shaderCheck;
    std::set<std::string> unnamedFolders;
    const std::vector<std::string> contentFiles = ListFiles(game, "content", problems);
    for (const std::string& rel : contentFiles) {
        if (rel.ends_with(SIDECAR) && TypeOf(rel.substr(0, rel.size() - 5)) == AssetType::Texture) {
            sidecars.insert(rel.substr(0, rel.size() - 5));
            continue;
        }
        if (IsTiledTileset(rel)) continue;  // read by the maps that use it
        Asset a;
        a.source = "content/" + rel;
        // A sproto schema is packed compiled, under its name with the binary's extension.
        const bool schema = ExtensionOf(rel) == SCHEMA_TEXT_EXT;
        a.path = schema ? rel.substr(0, rel.size() - std::strlen(SCHEMA_TEXT_EXT)) + SCHEMA_BINARY_EXT : rel;
        a.type = IsTiledMap(rel) ? AssetType::NodeTemplate : TypeOf(a.path);
        a.bundle = BundleNameFor(a.path, config);
        if (a.bundle.empty()) {
            // One fault, a folder without a key: named once, with the first file met.
            const std::string folder = rel.substr(0, rel.find('/'));
            if (unnamedFolders.insert(folder).second)
                problems.Add(a.source + ": no entry of assetconfig.txt names its bundle (no key \"" + folder +
                             "\"; the other files under content/" + folder + "/ need one too)");
            continue;
        }
        if (!ReadBytes(game / a.source, &a.bytes)) {
            problems.Add(a.source + ": cannot be read");
            continue;
        }
        if (schema) {
            sproto::SchemaError error;
            auto binary = sproto::CompileSchema(a.bytes, a.source, &error);
            if (!binary) {
                problems.Add(error.Text());
                continue;
            }
            a.bytes = std::move(*binary);
        } else if (a.type == AssetType::Texture) {
            int width = 0, height = 0;
            if (!engine::ReadImageSize(a.bytes, &width, &height)) {
                problems.Add(a.source + ": not a PNG or JPEG image");
                continue;
            }
            a.width = width;
            a.height = height;
            ReadImageSettings(a, game, width, height, problems);
        } else if (a.type == AssetType::Material) {
            auto material = engine::Material::Parse(engine::AssetNameOf(rel), a.bytes, nullptr, &why);
            if (!material) {
                problems.Add(a.source + ": " + why);
                continue;
            }
            for (auto& [property, path] : material->TexturePaths()) a.references.push_back(path);
            // A built-in shader needs no asset; any other name is a shader asset's content path.
            // A game's shader of a replaceable built-in name is a dependency when the game has one.
            const std::string& shader = material->GetShader();
            if (engine::Shader::IsReplaceableBuiltin(shader))
                a.optionalReferences.push_back(shader);
            else if (!shader.empty() && !engine::Shader::FindBuiltin(shader))
                a.references.push_back(shader);
        } else if (a.type == AssetType::Shader) {
            if (!CheckShader(a, shaderCheck, problems)) continue;
        } else if (a.type == AssetType::NodeTemplate && !IsTiledMap(rel)) {
            if (!TemplateReferences(a, problems)) continue;
        }
        assets.push_back(std::move(a));
    }
    ImportTiledMaps(assets, game, {contentFiles.begin(), contentFiles.end()}, problems);
    for (const std::string& image : sidecars)
        if (!fs::exists(game / "content" / image))
            problems.Warn("content/" + image + SIDECAR + ": no image " + image + " beside it");

    // lua/ -------------------------------------------------------------------------------------
    std::set<std::string> luaBundles;
    std::set<std::string> unnamedRoots;
    for (const std::string& rel : ListFiles(game, "lua", problems)) {
        if (!rel.ends_with(".lua")) {
            problems.Warn("lua/" + rel + ": not a .lua file, not packed");
            continue;
        }
        std::string bytes;
        if (!ReadBytes(game / "lua" / rel, &bytes)) {
            problems.Add("lua/" + rel + ": cannot be read");
            continue;
        }
        for (const char* root : LUA_ROOTS) {
            Asset a;
            // Named as the Lua loader asks: "Lua64/" + the chunk's path with ".lua".
            a.bundle = BundleNameFor(std::string(root) + "/" + rel, config);
            if (a.bundle.empty()) {
                if (unnamedRoots.insert(root).second)
                    problems.Add("lua/" + rel + ": no entry of assetconfig.txt names a bundle for \"" + root + "\"");
                continue;
            }
            a.path = std::string(root) + "/" + rel + LUA_EXT;
            a.source = "lua/" + rel;
            a.type = AssetType::TextAsset;
            a.bytes = bytes;
            luaBundles.insert(a.bundle);
            assets.push_back(std::move(a));
        }
    }

    // data/ ------------------------------------------------------------------------------------
    const std::vector<std::string> dataFiles = ListFiles(game, "data", problems);

    const FontFiles fontFiles = TakeFontLanguageFiles(assets);

    // Names that would collide --------------------------------------------------------------------
    // The asset manager memoizes paths in lower case, and a cache folder may not tell case apart.
    {
        std::map<std::string, std::string> seen;  // lower-cased path -> first source
        for (const Asset& a : assets)
            if (auto [it, fresh] = seen.emplace(Lower(a.path), a.source); !fresh && it->second != a.source)
                problems.Add(it->second + " and " + a.source + ": the same name in lower case");
        std::map<std::string, std::string> data;
        for (const std::string& rel : dataFiles)
            if (auto [it, fresh] = data.emplace(Lower(rel), rel); !fresh)
                problems.Add("data/" + it->second + " and data/" + rel + ": the same name in lower case");
    }
    std::map<std::string, std::vector<const Asset*>> bundles;
    for (const Asset& a : assets) {
        if (a.bundle == MANIFEST_BUNDLE || a.bundle == CONFIG_BUNDLE || a.bundle == LUA_CONFIG_BUNDLE) {
            problems.Add(a.source + ": its bundle name " + a.bundle + " is reserved for the packer's own bundles");
            continue;
        }
        bundles[a.bundle].push_back(&a);
    }
    for (auto& [name, members] : bundles) {
        std::map<std::string, const Asset*> keys;  // what a load by name may ask for
        for (const Asset* a : members)
            for (const std::string& key : {Lower(engine::AssetFileOf(a->path)), Lower(engine::AssetNameOf(a->path))})
                if (auto [it, fresh] = keys.emplace(key, a); !fresh && it->second != a) {
                    problems.Add(it->second->source + " and " + a->source + ": both give the asset \"" + key +
                                 "\" in bundle " + name);
                    break;
                }
    }

    // Dependencies ------------------------------------------------------------------------------
    std::map<std::string, const Asset*> byPath, byStem;  // content assets only
    for (const Asset& a : assets) {
        if (a.source.starts_with("lua/")) continue;
        byPath.emplace(a.path, &a);
        std::string stem =
            a.path.substr(0, a.path.size() - engine::AssetFileOf(a.path).size()) + engine::AssetNameOf(a.path);
        byStem.emplace(stem, &a);
    }
    // A reference written with its extension or without it, as loads by path accept both.
    auto lookup = [&](const std::string& ref) -> const Asset* {
        if (auto it = byPath.find(ref); it != byPath.end()) return it->second;
        if (auto st = byStem.find(ref); st != byStem.end()) return st->second;
        return nullptr;
    };
    std::map<std::string, std::set<std::string>> direct;
    for (auto& [name, members] : bundles) direct[name];
    for (const Asset& a : assets)
        for (const std::string& ref : a.references) {
            if (!IsSafeContentPath(ref)) {
                problems.Add(a.source + ": the reference \"" + ref +
                             "\" escapes the game folder (not a plain content path)");
                continue;
            }
            const Asset* target = lookup(ref);
            if (!target) {
                problems.Warn(a.source + ": \"" + ref + "\" is not in content/ (the field stays empty)");
                continue;
            }
            if (target->bundle != a.bundle) direct[a.bundle].insert(target->bundle);
        }
    for (const Asset& a : assets)
        for (const std::string& ref : a.optionalReferences) {
            const Asset* target = lookup(ref);
            if (target && target->type == AssetType::Shader && target->bundle != a.bundle)
                direct[a.bundle].insert(target->bundle);
        }
    std::map<std::string, std::vector<std::string>> dependencies;
    for (auto& [name, deps] : direct) {
        std::set<std::string> all;
        std::vector<std::string> todo(deps.begin(), deps.end());
        while (!todo.empty()) {
            std::string next = todo.back();
            todo.pop_back();
            if (next == name || !all.insert(next).second) continue;
            for (const std::string& d : direct[next]) todo.push_back(d);
        }
        dependencies[name] = {all.begin(), all.end()};
    }

    // The font bundle's language files are bundles of their own, outside the dependency manifest
    // (the host knows them by the neutral name).
    for (const auto& [file, copies] : fontFiles) {
        if (bundles.count(file)) {
            problems.Add(bundles[file].front()->source + ": its bundle " + file +
                         " is the font bundle's file for a language (name the font " + std::string(AppConst::FontName) +
                         "'s language copies <name>_<code>.<ext>)");
            continue;
        }
        for (const Asset& a : copies) bundles[file].push_back(&a);
    }

    // The output folder -----------------------------------------------------------------------
    const fs::path outDir = fs::weakly_canonical(fs::absolute(options.outDir), ec);
    for (const char* folder : {"content", "lua", "data"})
        if (Inside(outDir, game / folder))
            problems.Add("--out " + options.outDir.string() + ": lies inside the game's " + folder + "/ folder");
    if (std::string why = OutputFolderProblem(outDir); !why.empty())
        problems.Add("--out " + options.outDir.string() + ": " + why);
    if (problems.count > 0) return false;

    if (!MarkOutputFolder(outDir, problems)) return false;
    for (const char* tree : {"package", "server"}) fs::remove_all(outDir / tree, ec);
    const fs::path packageAb = outDir / "package" / "ab";
    fs::create_directories(packageAb, ec);

    // Bundles ------------------------------------------------------------------------------------
    std::vector<std::pair<std::string, BundleWriter>> writers;
    for (auto& [name, members] : bundles) {
        BundleWriter w;
        for (const Asset* a : members) {
            if (a->type == AssetType::Texture)
                w.AddTexture(a->path, a->bytes, a->sprites, a->readable);
            else
                w.Add(a->path, a->type, a->bytes);
        }
        writers.emplace_back(name, std::move(w));
    }
    {
        BundleWriter index;
        index.Add("AssetBundleManifest", AssetType::Manifest, engine::AssetBundleManifest(dependencies).ToJson());
        writers.emplace_back(MANIFEST_BUNDLE, std::move(index));
        BundleWriter assetConfig;
        assetConfig.Add("AssetConfig", AssetType::TextAsset, configText);
        writers.emplace_back(CONFIG_BUNDLE, std::move(assetConfig));
        std::string luaConfig;
        for (const std::string& name : luaBundles) luaConfig += (luaConfig.empty() ? "" : "\n") + name;
        BundleWriter lua;
        lua.Add("LuaConfig", AssetType::TextAsset, luaConfig);
        writers.emplace_back(LUA_CONFIG_BUNDLE, std::move(lua));
    }
    std::sort(writers.begin(), writers.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::string>> bundleFiles;  // name, bytes
    std::size_t done = 0;
    for (auto& [name, w] : writers) {
        out << "hearth-pack: [" << ++done << "/" << writers.size() << "] " << name << " (" << w.Count() << " assets)\n";
        std::string error, bytes;
        if (!w.Write((packageAb / name).string(), &error)) {
            problems.Add(error);
            return false;
        }
        if (!ReadBytes(packageAb / name, &bytes)) {
            problems.Add((packageAb / name).string() + ": cannot be read back");
            return false;
        }
        bundleFiles.emplace_back(name, std::move(bytes));
    }
    const std::string versionTxt = Manifest(bundleFiles);
    if (!WriteBytes(packageAb / AppConst::VerionName, versionTxt, problems)) return false;

    // Settings -----------------------------------------------------------------------------------
    // The server address without trailing slashes, as settings.xml writes it.
    std::string serverUrl = options.serverUrl;
    while (!serverUrl.empty() && serverUrl.back() == '/') serverUrl.pop_back();
    const std::string server = serverUrl.empty() ? settings.server : serverUrl;
    std::string settingOut = settingsBytes;
    const bool newEcho = options.echoPort >= 0 && echoPort >= 0;
    if (version != settings.version || !serverUrl.empty() || newEcho) {
        pugi::xml_document doc;
        doc.load_buffer(settingsBytes.data(), settingsBytes.size());
        auto set = [](pugi::xml_node node, const char* name, const std::string& value) {
            pugi::xml_attribute attr = node.attribute(name);
            (attr ? attr : node.append_attribute(name)).set_value(value.c_str());
        };
        for (const pugi::xpath_node& found : doc.select_nodes("//setting")) {
            set(found.node(), "version", version);
            if (!serverUrl.empty()) set(found.node(), "server", serverUrl);
        }
        if (newEcho)
            for (const pugi::xpath_node& found : doc.select_nodes("//echo"))
                set(found.node(), "port", std::to_string(options.echoPort));
        std::ostringstream ss;
        doc.save(ss, "  ");
        settingOut = ss.str();
    }
    if (!WriteBytes(outDir / "package" / "Setting.xml", settingOut, problems)) return false;

    // Data files and the first-install archive ---------------------------------------------------
    std::vector<std::pair<std::string, std::string>> data;
    for (const std::string& rel : dataFiles) {
        std::string bytes;
        if (!ReadBytes(game / "data" / rel, &bytes)) {
            problems.Add("data/" + rel + ": cannot be read");
            return false;
        }
        data.emplace_back(rel, std::move(bytes));
    }
    const std::string xversionTxt = Manifest(data);
    std::vector<engine::ZipEntry> archive;
    for (auto& [name, bytes] : data) archive.push_back({name, bytes, true});
    archive.push_back({AppConst::XVersionName, xversionTxt, true});
    std::string error;
    if (!engine::WriteZipFile((outDir / "package" / "ab.zip").string(), archive, &error)) {
        problems.Add(error);
        return false;
    }

    // The server tree ----------------------------------------------------------------------------
    const fs::path serverTree = outDir / "server";
    std::string configTxt;
    if (!ReadBytes(game / "config.txt", &configTxt)) configTxt = "ASSET#" + server + "/\n";
    bool ok = WriteBytes(serverTree / version / "config.txt", configTxt, problems);
    for (auto& [name, bytes] : bundleFiles) ok = ok && WriteBytes(serverTree / AppConst::OS / name, bytes, problems);
    ok = ok && WriteBytes(serverTree / AppConst::OS / AppConst::VerionName, versionTxt, problems);
    for (auto& [name, bytes] : data) ok = ok && WriteBytes(serverTree / "data" / name, bytes, problems);
    ok = ok && WriteBytes(serverTree / "data" / AppConst::XVersionName, xversionTxt, problems);
    if (!ok) return false;

    // Signatures beside the server's manifests, the public key in the package -------------------
    if (!options.signingSeed.empty()) {
        std::string why;
        const std::string pub = ContentSignature::PublicKeyOf(options.signingSeed, why);
        const std::pair<fs::path, const std::string*> manifests[] = {
            {serverTree / version / "config.txt", &configTxt},
            {serverTree / AppConst::OS / AppConst::VerionName, &versionTxt},
            {serverTree / "data" / AppConst::XVersionName, &xversionTxt}};
        for (const auto& [path, text] : manifests) {
            const std::string signature =
                pub.empty() ? std::string() : ContentSignature::Sign(options.signingSeed, *text, why);
            if (signature.empty()) {
                problems.Add("--sign: " + why);
                return false;
            }
            ok = ok && WriteBytes(path.string() + ContentSignature::SUFFIX, signature, problems);
        }
        ok = ok && WriteBytes(outDir / "package" / ContentSignature::PUBLIC_KEY_FILE, pub, problems);
        if (!ok) return false;
    } else {
        // An earlier signed pack into this folder leaves no stale key or signatures behind.
        std::error_code ec;
        fs::remove(outDir / "package" / ContentSignature::PUBLIC_KEY_FILE, ec);
        for (const fs::path& path :
             {serverTree / version / "config.txt", serverTree / AppConst::OS / AppConst::VerionName,
              serverTree / "data" / AppConst::XVersionName})
            fs::remove(path.string() + ContentSignature::SUFFIX, ec);
    }

    out << "hearth-pack: " << bundleFiles.size() << " bundles, " << data.size() << " data files, version " << version
        << " -> " << outDir.string() << "\n";
    return true;
}

}  // namespace hearth::pack
