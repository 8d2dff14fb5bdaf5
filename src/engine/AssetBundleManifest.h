#pragma once
// The bundle dependency manifest: for every bundle name, the flat list of all bundles it depends
// on, directly or indirectly (a bundle never lists itself). It travels in "index.ab" as the asset
// "AssetBundleManifest", a JSON document (docs/formats.md):
//     {"bundles": {"ui_main.ab": ["ui_common.ab", "fonts_text.ab"], "ui_common.ab": []}}
// Ownership: shared (std::shared_ptr); it outlives "index.ab", which is closed once it is read.
// Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hearth::engine {

class AssetBundleManifest {
public:
    AssetBundleManifest() = default;
    explicit AssetBundleManifest(std::map<std::string, std::vector<std::string>> dependencies)
        : mDependencies(std::move(dependencies)) {}

    // Null with `error` set when the document is malformed.
    static std::shared_ptr<AssetBundleManifest> Parse(const std::string& text, std::string* error);
    // The document for these dependency lists (keys and lists in the given order).
    std::string ToJson() const;

    // Every bundle the manifest knows, sorted by name.
    std::vector<std::string> GetAllAssetBundles() const;
    // The flat dependency list of `abname`, in the manifest's order; empty for an unknown name.
    const std::vector<std::string>& GetAllDependencies(const std::string& abname) const;

    void Unload() { mDependencies.clear(); }

private:
    std::map<std::string, std::vector<std::string>> mDependencies;
};

}  // namespace hearth::engine
