#pragma once
// The bundle manager: turns an asset path ("UI/Main/bg.png") into a loaded asset. It names the
// bundle that holds a path (the asset config's rules, memoized), decides whether that bundle file
// lives in the cache folder (flagged by the update controller) or in the packaged bundle folder,
// opens bundles together with every bundle they depend on ("index.ab"), counts references and
// closes bundles when their count falls to zero. Every load is synchronous.
//
// Ownership: the manager owns the open bundles (AssetData) and the manifest; loaded assets belong
// to whoever loaded them and outlive the bundles they came from. A manager on the facade's main
// node, registered under "AssetManager". Main thread only; no locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Manager.h"
#include "assets/PathMemo.h"
#include "engine/Asset.h"

namespace hearth::engine {
class AssetBundle;
class AssetBundleManifest;
class AudioClip;
class Material;
class Sprite;
class TextAsset;
class Texture;
}  // namespace hearth::engine

namespace hearth {

class AssetManager : public Manager {
public:
    // One open bundle.
    class AssetData {
    public:
        explicit AssetData(std::shared_ptr<engine::AssetBundle> bundle) : assetbundle(std::move(bundle)) {}
        std::shared_ptr<engine::AssetBundle> assetbundle;
        std::int32_t reference = 1;  // the bundle closes when a release brings it from 1 to 0
    };
    using Bundle = std::shared_ptr<engine::AssetBundle>;

    AssetManager();
    ~AssetManager() override;

    // Reads "index.ab" and "assetconfig.ab" (cache folder first when flagged), then marks the
    // manager initialized. A missing or malformed file is logged as an error naming it; the
    // manager then answers what it can (no dependencies, or no bundle names).
    void Initialize() override;

    // Marks bundle file `name` as living in the cache folder.
    void AddAssetFlag(const std::string& name);
    // True when the bundle is loaded from the cache folder (flagged by the version check).
    bool IsServedFromCache(const std::string& abname) const { return mAssetMap.count(abname) != 0; }

    // The bundle file name that holds `path`, or the empty string (logged) when the asset config
    // has no entry for it. The reference stays valid until the next Initialize.
    const std::string& GetAssetBundleName(const std::string& path);

    // Takes one reference, opening the bundle and its dependencies when needed; null when the
    // bundle file cannot be opened.
    Bundle LoadAssetBundle(const std::string& abname);
    // Gives one reference back; at zero the dependencies are released, then the bundle closes.
    void UnloadAssetBundle(const std::string& abname);
    // The open bundle, without taking a reference; a closed one is opened as by LoadAssetBundle.
    Bundle GetAssetBundle(const std::string& abname);
    // Closes every open bundle (with `dispose`, unloading the assets loaded from them as well).
    void UnloadAllAssetBundle(bool dispose);

    // A node template for a ".prefab" path, else the asset of any type.
    engine::AnyAsset LoadAsset(const std::string& path);
    // The typed load: the asset named like the file of `path` (no folder, no extension), of `type`.
    engine::AnyAsset LoadAsset(const std::string& path, engine::AssetType type);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& path) {
        return LoadAsset(path, engine::AssetTypeOf<T>::value).template As<T>();
    }
    // The typed load by bundle: the asset `name` of bundle `abname`.
    engine::AnyAsset LoadAsset(const std::string& abname, const std::string& name, engine::AssetType type);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& abname, const std::string& name) {
        return LoadAsset(abname, name, engine::AssetTypeOf<T>::value).template As<T>();
    }
    std::shared_ptr<engine::Sprite> LoadSprite(const std::string& path);
    std::shared_ptr<engine::Texture> LoadTexture(const std::string& path);
    std::shared_ptr<engine::TextAsset> LoadText(const std::string& path);
    std::shared_ptr<engine::Material> LoadMaterial(const std::string& path);
    std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& path);
    // The asset with all its sub-assets (a sliced image and every sprite cut from it); empty when
    // there is none.
    std::vector<engine::AnyAsset> LoadAll(const std::string& path);
    // The sprites of LoadAll, in their order; empty when LoadAll gives nothing.
    std::vector<std::shared_ptr<engine::Sprite>> LoadSprites(const std::string& path);
    // One asset, holding its bundle only for the duration of the call.
    engine::AnyAsset LoadUncachedAsset(const std::string& path);
    void UnloadAsset(const engine::AnyAsset& asset);
    void UnloadUnusedAssets();

    // The reference count of an open bundle; 0 when it is not open (diagnostics).
    std::int32_t GetReferenceCount(const std::string& abname) const;
    // The font code of the current language ("zh", "hk", "th", "kr"): LangManager.Font. The
    // language manager installs it; with none (or an empty code) the font bundle keeps its
    // language-neutral file even when AppConst::IsMultiLanguage is on.
    static void SetFontCodeSource(std::function<std::string()> source);

    // A file of the cache folder that should be there (flagged as served from the cache) and
    // does not open, or an entry of such a bundle that does not read: damage after install.
    // The update controller installs the handler, which repairs; `path` is the file, `reason` what
    // went wrong. Main thread only.
    using CachedFileFailure = std::function<void(const std::string& path, const std::string& reason)>;
    void SetCachedFileFailureHandler(CachedFileFailure handler) { mCachedFileFailure = std::move(handler); }
    // Reports that an asset of the bundle `abname` that the bundle lists did not read (a caller
    // that loads from the bundle itself, like the Lua loader). Nothing when the bundle is packaged.
    void ReportUnreadableAsset(const std::string& abname, const std::string& name);
    // The file of the font bundle (AppConst::FontName) for a font code: "fonts_text_th.ab" for
    // "th". With the multi-language switch on, that file opens under the neutral name.
    static std::string FontFileFor(const std::string& fontCode);

    // Drops the manifest and closes every open bundle, keeping the assets loaded from them.
    void OnDestroy() override;

private:
    // The bundle file's full path; empty when it is not in the cache folder and there is no
    // packaged data folder to look in.
    std::string GetAssetPath(const std::string& abname) const;
    // "Load '<path>' failed! Please load the AssetBundle '<abname>' first.", naming the language
    // file of the font bundle when that is the file that did not open.
    void LogBundleNotLoaded(const std::string& path, const std::string& abname) const;
    void LoadAssetManifest(const std::string& path);
    void LoadAssetConfig(const std::string& path);
    Bundle LoadRawAssetBundle(const std::string& abname);
    void UnloadRawAssetBundle(const std::string& abname);
    void LoadDependencies(const std::string& abname);
    void UnloadDependencies(const std::string& abname);
    void CloseAll(bool dispose);

    std::shared_ptr<engine::AssetBundleManifest> mManifest;
    std::unordered_map<std::string, std::int32_t> mAssetConfig;
    PathMemo mAssetIndex;                                    // lower-cased path -> bundle name
    std::unordered_map<std::string, AssetData> mAssetCache;  // open bundles by name
    std::unordered_map<std::string, bool> mAssetMap;         // bundles in the cache folder
    CachedFileFailure mCachedFileFailure;
    // Tells the handler when `path` is a file of the cache folder.
    void ReportCachedFailure(const std::string& path, const std::string& reason);
};

}  // namespace hearth
