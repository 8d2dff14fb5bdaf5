#include "engine/Asset.h"

#include "engine/TextAsset.h"

namespace hearth::engine {

namespace {
struct TypeEntry {
    AssetType type;
    const char* name;
};
constexpr TypeEntry TYPE_NAMES[] = {
    {AssetType::Any, "Any"},
    {AssetType::Texture, "Texture"},
    {AssetType::Sprite, "Sprite"},
    {AssetType::TextAsset, "TextAsset"},
    {AssetType::Material, "Material"},
    {AssetType::AudioClip, "AudioClip"},
    {AssetType::Font, "Font"},
    {AssetType::NodeTemplate, "NodeTemplate"},
    {AssetType::Manifest, "AssetBundleManifest"},
    {AssetType::Shader, "Shader"},
};
}  // namespace

const char* AssetTypeName(AssetType type) {
    for (const auto& e : TYPE_NAMES)
        if (e.type == type) return e.name;
    return "Any";
}

std::optional<AssetType> AssetTypeFromName(std::string_view name) {
    for (const auto& e : TYPE_NAMES)
        if (name == e.name) return e.type;
    return std::nullopt;
}

std::string AssetFileOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AssetNameOf(const std::string& path) {
    std::string file = AssetFileOf(path);
    auto dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string_view TextAsset::GetText() const {
    std::string_view text = mBytes;
    // Text editors put a byte order mark in front of UTF-8 files; it is not part of the text.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    return text;
}

}  // namespace hearth::engine
