#include "assets/AssetManager.h"

#include "engine/AppFacts.h"

#include "app/AppConst.h"
#include "assets/BundleNaming.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/Material.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "app/Util.h"

namespace hearth {

using engine::AnyAsset;
using engine::AssetBundle;
using engine::AssetNameOf;
using engine::AssetType;

namespace {

constexpr const char* MANIFEST_BUNDLE = "index.ab";
constexpr const char* MANIFEST_ASSET = "AssetBundleManifest";
constexpr const char* CONFIG_BUNDLE = "assetconfig.ab";
constexpr const char* CONFIG_ASSET = "AssetConfig";
constexpr const char* TEMPLATE_EXTENSION = ".prefab";

std::function<std::string()>& FontCodeSource() {
    static std::function<std::string()> source;
    return source;
}

// The manager whose resolver node templates and materials out of bundles use.
AssetManager* gResolverOwner = nullptr;

std::string ExtensionOf(const std::string& path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

// A bundle name is a file name: one with folders in it (from a downloaded manifest or from Lua)
// would open a file outside the bundle folders.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

AssetManager::AssetManager() {
    engine::WeakRef<AssetManager> self(this);
    AssetBundle::SetAssetResolver([self](const std::string& path, AssetType type) -> AnyAsset {
        AssetManager* manager = self.Get();
        return manager ? manager->LoadAsset(path, type) : AnyAsset();
    });
    gResolverOwner = this;
    Util::SetUnusedAssetUnloader([] { AssetBundle::UnloadUnusedAssets(); });
}

AssetManager::~AssetManager() {
    if (gResolverOwner == this) {
        AssetBundle::SetAssetResolver(nullptr);
        gResolverOwner = nullptr;
    }
}

void AssetManager::SetFontCodeSource(std::function<std::string()> source) { FontCodeSource() = std::move(source); }

void AssetManager::Initialize() {
    CloseAll(false);
    mAssetIndex.Clear();
    LoadAssetManifest(GetAssetPath(MANIFEST_BUNDLE));
    LoadAssetConfig(GetAssetPath(CONFIG_BUNDLE));
    Manager::Initialize();
}

void AssetManager::AddAssetFlag(const std::string& name) { mAssetMap[name] = true; }

std::string AssetManager::FontFileFor(const std::string& fontCode) {
    const std::string name = AppConst::FontName;
    const auto dot = name.rfind('.');
    return name.substr(0, dot) + "_" + fontCode + name.substr(dot);
}

void AssetManager::LogBundleNotLoaded(const std::string& path, const std::string& abname) const {
    std::string text = "Load '" + path + "' failed! Please load the AssetBundle '" + abname + "' first.";
    // The font bundle opens the current language's file: name the file that is really missing.
    const std::string full = GetAssetPath(abname);
    const std::string file = full.substr(full.find_last_of('/') + 1);
    if (!file.empty() && file != abname) text += " (its file for this language, " + file + ", did not open)";
    Util::Log(text);
}

std::string AssetManager::GetAssetPath(const std::string& abname) const {
    std::string name = abname;
    if (abname == AppConst::FontName && AppConst::IsMultiLanguage) {
        auto& source = FontCodeSource();
        std::string code = source ? source() : std::string();
        if (!code.empty()) name = FontFileFor(code);
    }
    if (mAssetMap.count(name)) return AppConst::CachePath() + name;
    // Without a packaged data folder (hearth exec with no --package) there is no packaged
    // bundle folder: "/ab/" would be the file system's root.
    if (engine::AppFacts::Shared().PackagedDataPath().empty()) return {};
    return AppConst::AssetsPath() + name;
}

void AssetManager::ReportCachedFailure(const std::string& path, const std::string& reason) {
    const std::string cache = AppConst::CachePath();
    if (mCachedFileFailure && path.compare(0, cache.size(), cache) == 0) mCachedFileFailure(path, reason);
}

void AssetManager::ReportUnreadableAsset(const std::string& abname, const std::string& name) {
    if (mAssetMap.count(abname)) ReportCachedFailure(GetAssetPath(abname), "the asset \"" + name + "\" does not read");
}

void AssetManager::LoadAssetManifest(const std::string& path) {
    mManifest.reset();
    std::string error;
    auto bundle = AssetBundle::LoadFromFile(path, &error);
    if (!bundle) {
        Util::LogError("Load AssetBundleManifest failed: " + path);
        ReportCachedFailure(path, error);
        return;
    }
    mManifest = bundle->LoadAsset<engine::AssetBundleManifest>(MANIFEST_ASSET);
    bundle->Unload(false);
    if (!mManifest) {
        Util::LogError("Load AssetBundleManifest failed: " + path + " has no asset \"" + MANIFEST_ASSET + "\"");
        ReportCachedFailure(path, std::string("no readable asset \"") + MANIFEST_ASSET + "\"");
    }
}

void AssetManager::LoadAssetConfig(const std::string& path) {
    mAssetConfig.clear();
    std::string error;
    auto bundle = AssetBundle::LoadFromFile(path, &error);
    if (!bundle) {
        Util::LogError("Load AssetConfig failed: " + path);
        ReportCachedFailure(path, error);
        return;
    }
    auto asset = bundle->LoadAsset<engine::TextAsset>(CONFIG_ASSET);
    std::string text = asset ? std::string(asset->GetText()) : std::string();
    bundle->Unload(true);
    if (!asset) {
        Util::LogError("Load AssetConfig failed: " + path + " has no text asset \"" + CONFIG_ASSET + "\"");
        ReportCachedFailure(path, std::string("no readable text asset \"") + CONFIG_ASSET + "\"");
        return;
    }
    std::vector<AssetConfigProblem> problems;
    mAssetConfig = ParseAssetConfig(text, &problems);
    for (auto& p : problems)
        Util::LogError("Bad AssetConfig line " + std::to_string(p.line) + " in " + path + ": " + p.why);
}

const std::string& AssetManager::GetAssetBundleName(const std::string& path) {
    static const std::string NOTHING;
    if (const std::string* name = mAssetIndex.Find(path)) return *name;
    std::string name = BundleNameFor(path, mAssetConfig);
    if (name.empty()) {
        Util::Log("Failed to get AssetBundle name: " + path);
        return NOTHING;
    }
    return mAssetIndex.Insert(path, std::move(name));
}

AssetManager::Bundle AssetManager::LoadRawAssetBundle(const std::string& abname) {
    const std::string path = GetAssetPath(abname);
    if (path.empty()) {
        Util::Log("Load AssetBundle failed: " + abname + " (no packaged data folder)");
        return nullptr;
    }
    std::string error;
    Bundle bundle = IsPlainFileName(abname) ? AssetBundle::LoadFromFile(path, &error) : nullptr;
    if (!bundle) {
        Util::Log("Load AssetBundle failed: " + path);
        if (mAssetMap.count(abname)) ReportCachedFailure(path, error.empty() ? "it does not open" : error);
        return nullptr;
    }
    Util::Log("Load AssetBundle: " + path);
    mAssetCache.insert_or_assign(abname, AssetData(bundle));
    return bundle;
}

void AssetManager::UnloadRawAssetBundle(const std::string& abname) {
    Util::Log("Unload AssetBundle: " + abname);
    auto it = mAssetCache.find(abname);
    if (it == mAssetCache.end()) return;
    it->second.assetbundle->Unload(false);
    mAssetCache.erase(it);
}

void AssetManager::LoadDependencies(const std::string& abname) {
    if (!mManifest) return;
    // The manifest's list is complete (indirect dependencies included): no further expansion.
    for (const std::string& dep : mManifest->GetAllDependencies(abname)) {
        if (auto it = mAssetCache.find(dep); it != mAssetCache.end())
            ++it->second.reference;
        else
            LoadRawAssetBundle(dep);
    }
}

void AssetManager::UnloadDependencies(const std::string& abname) {
    if (!mManifest) return;
    for (const std::string& dep : mManifest->GetAllDependencies(abname)) {
        auto it = mAssetCache.find(dep);
        if (it == mAssetCache.end()) continue;
        if (it->second.reference-- == 1) UnloadRawAssetBundle(dep);
    }
}

AssetManager::Bundle AssetManager::LoadAssetBundle(const std::string& abname) {
    if (auto it = mAssetCache.find(abname); it != mAssetCache.end()) {
        ++it->second.reference;
        return it->second.assetbundle;
    }
    const std::string name = abname;  // `abname` may live in a table that opening changes
    LoadDependencies(name);
    return LoadRawAssetBundle(name);
}

void AssetManager::UnloadAssetBundle(const std::string& abname) {
    auto it = mAssetCache.find(abname);
    if (it == mAssetCache.end()) return;
    if (it->second.reference-- != 1) return;
    const std::string name = abname;  // `abname` may be the key that closing erases
    UnloadDependencies(name);
    UnloadRawAssetBundle(name);
}

AssetManager::Bundle AssetManager::GetAssetBundle(const std::string& abname) {
    if (auto it = mAssetCache.find(abname); it != mAssetCache.end()) return it->second.assetbundle;
    return LoadAssetBundle(abname);
}

void AssetManager::CloseAll(bool dispose) {
    for (auto& [name, data] : mAssetCache) data.assetbundle->Unload(dispose);
    mAssetCache.clear();
}

void AssetManager::UnloadAllAssetBundle(bool dispose) { CloseAll(dispose); }

void AssetManager::OnDestroy() {
    mManifest.reset();
    CloseAll(false);
    if (gResolverOwner == this) {
        AssetBundle::SetAssetResolver(nullptr);
        gResolverOwner = nullptr;
    }
}

std::int32_t AssetManager::GetReferenceCount(const std::string& abname) const {
    auto it = mAssetCache.find(abname);
    return it == mAssetCache.end() ? 0 : it->second.reference;
}

AnyAsset AssetManager::LoadAsset(const std::string& path) {
    return LoadAsset(path, ExtensionOf(path) == TEMPLATE_EXTENSION ? AssetType::NodeTemplate : AssetType::Any);
}

AnyAsset AssetManager::LoadAsset(const std::string& path, AssetType type) {
    const std::string abname = GetAssetBundleName(path);
    if (abname.empty()) return {};
    Bundle bundle = GetAssetBundle(abname);
    if (!bundle) {
        LogBundleNotLoaded(path, abname);
        return {};
    }
    AnyAsset asset = bundle->LoadAsset(AssetNameOf(path), type);
    if (!asset) {
        Util::Log("Load Asset '" + path + "' Failed!!");
        if (bundle->IsUnreadable(AssetNameOf(path))) ReportUnreadableAsset(abname, AssetNameOf(path));
    }
    return asset;
}

AnyAsset AssetManager::LoadAsset(const std::string& abname, const std::string& name, AssetType type) {
    Bundle bundle = GetAssetBundle(abname);
    if (!bundle) {
        Util::Log("Load '" + name + "' failed! AssetBundle: " + abname);
        return {};
    }
    AnyAsset asset = bundle->LoadAsset(name, type);
    if (!asset) {
        Util::Log("Load Asset '" + name + "' in '" + abname + "' Failed!!");
        if (bundle->IsUnreadable(name)) ReportUnreadableAsset(abname, name);
    }
    return asset;
}

std::shared_ptr<engine::Sprite> AssetManager::LoadSprite(const std::string& path) {
    return LoadAsset<engine::Sprite>(path);
}

std::shared_ptr<engine::Texture> AssetManager::LoadTexture(const std::string& path) {
    return LoadAsset<engine::Texture>(path);
}

std::shared_ptr<engine::TextAsset> AssetManager::LoadText(const std::string& path) {
    return LoadAsset<engine::TextAsset>(path);
}

std::shared_ptr<engine::Material> AssetManager::LoadMaterial(const std::string& path) {
    return LoadAsset<engine::Material>(path);
}

std::shared_ptr<engine::AudioClip> AssetManager::LoadAudioClip(const std::string& path) {
    return LoadAsset<engine::AudioClip>(path);
}

std::vector<AnyAsset> AssetManager::LoadAll(const std::string& path) {
    const std::string abname = GetAssetBundleName(path);
    if (abname.empty()) return {};
    Bundle bundle = GetAssetBundle(abname);
    if (!bundle) {
        LogBundleNotLoaded(path, abname);
        return {};
    }
    std::vector<AnyAsset> all = bundle->LoadAssetWithSubAssets(AssetNameOf(path));
    if (all.empty()) Util::Log("Load Asset '" + path + "' Failed!!");
    return all;
}

std::vector<std::shared_ptr<engine::Sprite>> AssetManager::LoadSprites(const std::string& path) {
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    for (const AnyAsset& a : LoadAll(path))
        if (auto s = a.As<engine::Sprite>()) sprites.push_back(std::move(s));
    return sprites;
}

AnyAsset AssetManager::LoadUncachedAsset(const std::string& path) {
    const std::string abname = GetAssetBundleName(path);
    if (abname.empty()) return {};
    const std::string name = AssetNameOf(path);
    Bundle bundle = LoadAssetBundle(abname);
    if (!bundle) return {};
    Util::Log("Load '" + name + "' in the AssetBundle '" + abname + "'.");
    AnyAsset asset = bundle->LoadAsset(name);
    UnloadAssetBundle(abname);
    return asset;
}

void AssetManager::UnloadAsset(const AnyAsset& asset) { AssetBundle::UnloadAsset(asset); }

void AssetManager::UnloadUnusedAssets() { AssetBundle::UnloadUnusedAssets(); }

}  // namespace hearth
