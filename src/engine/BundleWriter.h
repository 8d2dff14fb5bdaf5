#pragma once
// Writes bundle files (docs/formats.md) and plain zip archives, byte for byte the same for the
// same input: entries in a fixed order, one fixed entry time (2000-01-01 00:00, independent of
// the time zone), fixed attributes. The content packer and the tests make bundles with it.
// Any thread (each writer is independent).
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Rect.h"

namespace hearth::engine {

struct ZipEntry {
    std::string name;
    std::string data;
    bool compress = true;  // false: stored (data that is compressed already: PNG, audio)
};

// Writes `entries` in the given order to `path` (replaced whole, by a temporary file and a
// rename); false with `error` set on failure or for an empty list.
bool WriteZipFile(const std::string& path, const std::vector<ZipEntry>& entries, std::string* error = nullptr);

class BundleWriter {
public:
    // A sprite cut from a texture: rect in texture pixels from the lower-left corner, pivot as a
    // fraction of the rect.
    struct SpriteDef {
        std::string name;
        Rect rect;
        glm::vec2 pivot{0.5f, 0.5f};
        float pixelsPerUnit = 100.0f;
    };

    // Adds an asset under its content path ("UI/Main/bg.png"; for the index assets the bare name,
    // "AssetConfig"). False, adding nothing, when another asset of the bundle answers to the same
    // file name or name without extension (letters in any case).
    bool Add(const std::string& path, AssetType type, std::string bytes);
    // A texture (PNG or JPEG bytes) with the sprites cut from it (none: a plain texture).
    bool AddTexture(const std::string& path, std::string imageBytes, std::vector<SpriteDef> sprites,
                    bool readable = false);

    // "bundle.json" then the assets, sorted by content path. False with `error` set on failure.
    bool Write(const std::string& path, std::string* error = nullptr) const;
    std::size_t Count() const { return mAssets.size(); }

private:
    struct Pending {
        std::string path;
        AssetType type;
        std::string bytes;
        std::vector<SpriteDef> sprites;
        bool readable = false;
    };
    bool Claim(const std::string& path);
    std::vector<Pending> mAssets;
    std::vector<std::string> mKeys;
};

}  // namespace hearth::engine
