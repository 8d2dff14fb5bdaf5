#pragma once
// The Lua host's chunk loader: reads every Lua chunk that Lua requires or the host runs. In
// bundle mode (always, for the host: AppConst::BundleMode) chunks come from the Lua bundles that
// InitBundles opened, as text assets "<name>.lua.bytes" under the root folder mPrefix ("Lua64",
// or "Lua32" on a 32-bit device); chunks whose name starts with "database" are plain downloaded
// files in the cache folder. Constructing it makes it the process-wide loader.
//
// Ownership: owned by the LuaManager; the search bundles are held open here (the asset bundle
// manager counts them). mAsset is weak: a loader outliving the asset manager reads no bundles.
// Main thread only.
#include <optional>
#include <string>

#include "engine/Object.h"
#include "script/LuaFileLoader.h"

namespace hearth {

class AssetManager;

class LuaLoader : public lua::LuaFileLoader {
public:
    // Suffix of Lua chunks in bundles and in the cache folder.
    static constexpr const char* EXT = ".lua.bytes";
    // The bundle and text asset that list the Lua bundles.
    static constexpr const char* CONFIG_BUNDLE = "luaconfig.ab";
    static constexpr const char* CONFIG_ASSET = "LuaConfig";

    // Takes the asset bundle manager from the facade.
    LuaLoader();
    explicit LuaLoader(AssetManager* asset);

    // In bundle mode: opens every bundle of the "LuaConfig" list whose name starts with the
    // lower-cased mPrefix and registers it as a search bundle under its name.
    void InitBundles();

    // Bytes of the chunk or nullopt when it is not found (the runtime then raises a Lua error
    // naming it). A "database" chunk missing from the cache folder throws std::runtime_error.
    std::optional<std::string> ReadFile(const std::string& fileName) override;

    const std::string& Prefix() const { return mPrefix; }

    // LuaJIT bytecode ("\x1bLJ") is never checked by the VM: a mutated chunk can take over the
    // process. Chunks of downloaded bundles (served from the cache folder) that are bytecode load
    // only while this is on, which the update controller sets when the manifests are signed.
    // Packaged bundles come with the application and always load. Off at start.
    static void SetDownloadedBytecodeAllowed(bool allowed);
    static bool IsDownloadedBytecodeAllowed();

private:
    std::optional<std::string> ReadDatabaseChunk(const std::string& path) const;
    std::optional<std::string> ReadBundleChunk(const std::string& path, const std::string& fileName);

    std::string mPrefix;
    engine::WeakRef<AssetManager> mAsset;
};

}  // namespace hearth
