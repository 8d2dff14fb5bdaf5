#pragma once
// A bundle: the engine's packed asset archive, a zip file (".ab") with one entry per asset and
// "bundle.json", its asset index (docs/formats.md). Opening reads the index only; each asset is
// read and decoded when it is first loaded, then kept by the open bundle, so loading it again
// gives the same object.
//
// Assets are found by their file name ("bg.png", "main.lua.bytes") or by that name without its
// last extension ("bg", "main.lua"), letters in any case. A texture entry may carry sprites cut
// from it (one for a plain sprite, several for a sliced sheet): loading it as a Sprite gives the
// sprite of the same name (else its first one); loading it with its sub-assets gives the texture
// followed by every sprite.
//
// Ownership: whoever opened a bundle owns it (std::shared_ptr); the assets loaded from it are
// shared with their users and outlive the bundle: Unload(false) closes the archive and keeps
// them, Unload(true) empties them too. Destroying an open bundle is Unload(false).
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Asset.h"

namespace hearth::engine {

class AssetBundle {
public:
    // An entry is read only when its declared size is within this many times the bundle file's
    // size (plus MAX_ENTRY_SLACK) and within MAX_ENTRY_BYTES, and it never inflates past what it
    // declares: a small hostile bundle cannot ask for gigabytes.
    static constexpr std::uint64_t MAX_ENTRY_RATIO = 100;
    static constexpr std::uint64_t MAX_ENTRY_SLACK = 64u << 10;
    static constexpr std::uint64_t MAX_ENTRY_BYTES = 1u << 30;

    // Opens the bundle at `path`, synchronously; a "://" location is read whole through the
    // packaged data reader. Null, with `error` set, when the file is missing or unreadable, is
    // not a zip archive, or has no valid index.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
    // The same from the bytes of a bundle file; `name` names it in error lines.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, const std::string& name,
                                                       std::string* error = nullptr);
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // The bundle's file name ("ui_main.ab").
    const std::string& GetName() const;
    // False once unloaded: loads then give nothing.
    bool IsOpen() const;
    // The content paths of the assets in the bundle, in index order.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(const std::string& name) const;
    // True when the bundle lists `name` and a load of it failed to read or decode its entry (a
    // damaged file, not a wrong name or type).
    bool IsUnreadable(const std::string& name) const;

    // The asset called `name`, of `type` (Any: the main asset of the entry); empty when the
    // bundle has no such asset or the bundle is closed. An entry that cannot be decoded gives
    // empty too, with an error line naming the bundle and the entry.
    AnyAsset LoadAsset(const std::string& name, AssetType type = AssetType::Any);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        return LoadAsset(name, AssetTypeOf<T>::value).template As<T>();
    }
    // The asset with its sub-assets (a texture and the sprites cut from it), those of `type`
    // only unless Any; empty when there is no such asset.
    std::vector<AnyAsset> LoadAssetWithSubAssets(const std::string& name, AssetType type = AssetType::Any);

    // Closes the archive. With true, every asset loaded from this bundle is unloaded as well.
    void Unload(bool unloadAllLoadedObjects);

    // Empties one loaded asset for every holder; an open bundle that handed it out forgets it, so
    // a later load reads it again. Node templates are only forgotten: their nodes live on.
    static void UnloadAsset(const AnyAsset& asset);
    // Forgets, in every open bundle, the loaded assets that nothing outside the bundles holds any
    // more, which frees them.
    static void UnloadUnusedAssets();

    // The resolver that node templates and materials loaded from bundles use for asset
    // references by content path; null: such references stay empty (templates report them).
    static void SetAssetResolver(AssetResolver resolver);
    static const AssetResolver& GetAssetResolver();

    struct Impl;

private:
    explicit AssetBundle(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

// Empties a loaded asset in place (see UnloadAsset); nothing for an empty one.
void UnloadAssetObject(const AnyAsset& asset);

}  // namespace hearth::engine
