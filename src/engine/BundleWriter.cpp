#include "engine/BundleWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <zip.h>

namespace hearth::engine {

using nlohmann::ordered_json;

namespace {

// 2000-01-01 00:00 in MS-DOS form: set directly, so no time zone enters the archive.
constexpr zip_uint16_t FIXED_DOS_DATE = ((2000 - 1980) << 9) | (1 << 5) | 1;
constexpr zip_uint16_t FIXED_DOS_TIME = 0;
constexpr zip_uint32_t FILE_MODE = 0100644;  // a regular file, rw-r--r--

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string ZipError(zip_t* zip) { return zip_error_strerror(zip_get_error(zip)); }

}  // namespace

bool WriteZipFile(const std::string& path, const std::vector<ZipEntry>& entries, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (entries.empty()) return fail("an archive needs at least one entry");
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return fail(why);
    }
    for (const ZipEntry& e : entries) {
        // The data stays in `entries` until zip_close has written it.
        zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
        zip_int64_t index = source ? zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            std::string why = ZipError(zip);
            if (source) zip_source_free(source);
            zip_discard(zip);
            return fail(e.name + ": " + why);
        }
        auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(zip, at, e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, e.compress ? 9 : 0) != 0 ||
            zip_file_set_dostime(zip, at, FIXED_DOS_TIME, FIXED_DOS_DATE, 0) != 0 ||
            zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, FILE_MODE << 16) != 0) {
            std::string why = ZipError(zip);
            zip_discard(zip);
            return fail(e.name + ": " + why);
        }
    }
    if (zip_close(zip) != 0) {
        std::string why = ZipError(zip);
        zip_discard(zip);
        return fail(why);
    }
    return true;
}

bool BundleWriter::Claim(const std::string& path) {
    std::string file = Lower(AssetFileOf(path));
    std::string name = Lower(AssetNameOf(path));
    for (const std::string& k : mKeys)
        if (k == file || k == name) return false;
    mKeys.push_back(file);
    if (name != file) mKeys.push_back(name);
    return true;
}

bool BundleWriter::Add(const std::string& path, AssetType type, std::string bytes) {
    if (type == AssetType::Any || type == AssetType::Sprite || !Claim(path)) return false;
    mAssets.push_back({path, type, std::move(bytes), {}, false});
    return true;
}

bool BundleWriter::AddTexture(const std::string& path, std::string imageBytes, std::vector<SpriteDef> sprites,
                              bool readable) {
    if (!Claim(path)) return false;
    mAssets.push_back({path, AssetType::Texture, std::move(imageBytes), std::move(sprites), readable});
    return true;
}

bool BundleWriter::Write(const std::string& path, std::string* error) const {
    std::vector<const Pending*> order;
    for (auto& a : mAssets) order.push_back(&a);
    std::sort(order.begin(), order.end(), [](const Pending* a, const Pending* b) { return a->path < b->path; });

    ordered_json assets = ordered_json::array();
    for (const Pending* a : order) {
        ordered_json j = {{"path", a->path}, {"type", AssetTypeName(a->type)}};
        if (a->type == AssetType::Texture) {
            if (a->readable) j["readable"] = true;
            if (!a->sprites.empty()) {
                ordered_json sprites = ordered_json::array();
                for (auto& s : a->sprites)
                    sprites.push_back({{"name", s.name},
                                       {"rect", {s.rect.x, s.rect.y, s.rect.width, s.rect.height}},
                                       {"pivot", {s.pivot.x, s.pivot.y}},
                                       {"pixelsPerUnit", s.pixelsPerUnit}});
                j["sprites"] = std::move(sprites);
            }
        }
        assets.push_back(std::move(j));
    }
    std::vector<ZipEntry> entries;
    entries.push_back({"bundle.json", ordered_json{{"format", 1}, {"assets", assets}}.dump(1), true});
    for (const Pending* a : order) {
        // Images and audio are compressed already: stored, read at once.
        bool compress = a->type != AssetType::Texture && a->type != AssetType::AudioClip;
        entries.push_back({a->path, a->bytes, compress});
    }
    return WriteZipFile(path, entries, error);
}

}  // namespace hearth::engine
