#pragma once
// What a bundle holds: the asset types, and AnyAsset, one loaded asset of any of them (what an
// untyped load hands out). Assets are shared objects (std::shared_ptr): they stay usable after
// their bundle closes, unless they were unloaded explicitly, which empties them in place (a
// texture becomes 0 × 0, a text asset empty, and so on) for every holder at once.
//
// AssetResolver is the seam through which node templates and materials that come out of bundles
// reach assets by content path ("UI/Common/icon.png"): the asset manager installs it.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hearth::engine {

class Texture;
class Sprite;
class TextAsset;
class Material;
class AudioClip;
class Font;
class NodeTemplate;
class AssetBundleManifest;
class Shader;

// Any: no type restriction (a load by name alone).
enum class AssetType { Any, Texture, Sprite, TextAsset, Material, AudioClip, Font, NodeTemplate, Manifest, Shader };

// "Texture", "Sprite", ... as written in a bundle's index; "Any" for Any.
const char* AssetTypeName(AssetType type);
std::optional<AssetType> AssetTypeFromName(std::string_view name);

template <class T>
struct AssetTypeOf;
template <>
struct AssetTypeOf<Texture> {
    static constexpr AssetType value = AssetType::Texture;
};
template <>
struct AssetTypeOf<Sprite> {
    static constexpr AssetType value = AssetType::Sprite;
};
template <>
struct AssetTypeOf<TextAsset> {
    static constexpr AssetType value = AssetType::TextAsset;
};
template <>
struct AssetTypeOf<Material> {
    static constexpr AssetType value = AssetType::Material;
};
template <>
struct AssetTypeOf<AudioClip> {
    static constexpr AssetType value = AssetType::AudioClip;
};
template <>
struct AssetTypeOf<Font> {
    static constexpr AssetType value = AssetType::Font;
};
template <>
struct AssetTypeOf<NodeTemplate> {
    static constexpr AssetType value = AssetType::NodeTemplate;
};
template <>
struct AssetTypeOf<AssetBundleManifest> {
    static constexpr AssetType value = AssetType::Manifest;
};
template <>
struct AssetTypeOf<Shader> {
    static constexpr AssetType value = AssetType::Shader;
};

class AnyAsset {
public:
    AnyAsset() = default;
    template <class T>
    AnyAsset(std::shared_ptr<T> object)
        : mType(object ? AssetTypeOf<T>::value : AssetType::Any), mObject(std::move(object)) {}

    // Any when empty.
    AssetType Type() const { return mType; }
    explicit operator bool() const { return mObject != nullptr; }
    // The object when it is exactly a T, else null.
    template <class T>
    std::shared_ptr<T> As() const {
        if (!mObject || mType != AssetTypeOf<T>::value) return nullptr;
        return std::static_pointer_cast<T>(mObject);
    }
    // The object's identity (the same asset loaded twice from an open bundle is the same object).
    const void* Get() const { return mObject.get(); }
    long UseCount() const { return mObject.use_count(); }
    bool operator==(const AnyAsset& other) const { return mObject == other.mObject; }

private:
    AssetType mType = AssetType::Any;
    std::shared_ptr<void> mObject;
};

// The name an asset answers to, from its content path: the file name without its last extension
// ("UI/Main/bg.png" -> "bg", "Lua64/main.lua.bytes" -> "main.lua").
std::string AssetNameOf(const std::string& path);
// The file name of a content path ("UI/Main/bg.png" -> "bg.png").
std::string AssetFileOf(const std::string& path);

// The asset at a content path, of a type (Any: the main asset); empty when there is none (the
// resolver reports why).
using AssetResolver = std::function<AnyAsset(const std::string& path, AssetType type)>;

}  // namespace hearth::engine
