#pragma once
// The binding runtime's source of Lua chunks. One loader is the process-wide loader at a time:
// the newest constructed (the Lua host's LuaLoader); destroying it leaves none. The running states read every chunk through
// it: `require`, `dofile`, `loadfile` and the host's own DoFile.
//
// Bundle mode: chunks come from the registered search bundles only (a subclass decides how);
// outside it, chunks are found on the search paths ("dir/?.lua" patterns). Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hearth::engine {
class AssetBundle;
}

namespace hearth::lua {

class LuaFileLoader {
public:
    LuaFileLoader();
    virtual ~LuaFileLoader();
    LuaFileLoader(const LuaFileLoader&) = delete;
    LuaFileLoader& operator=(const LuaFileLoader&) = delete;

    // The process-wide loader, or null.
    static LuaFileLoader* Instance();

    // The bundle-mode switch.
    bool beZip = false;

    // The chunk's bytes, or nullopt when it is not found. `fileName` is the chunk's path with
    // its ".lua" extension ("main.lua", "ui/login.lua"). Read failures of files that exist throw.
    virtual std::optional<std::string> ReadFile(const std::string& fileName);

    // Search paths: patterns with "?" standing for the chunk's path without ".lua".
    void AddSearchPath(const std::string& pattern);
    const std::vector<std::string>& SearchPaths() const { return mSearchPaths; }
    // The first existing file for `fileName` on the search paths, or the empty string.
    std::string FindFile(const std::string& fileName) const;

    // Search bundles: open bundles that chunks are read from, by bundle name.
    void AddSearchBundle(const std::string& name, std::shared_ptr<engine::AssetBundle> bundle);
    std::shared_ptr<engine::AssetBundle> FindSearchBundle(const std::string& name) const;
    const std::map<std::string, std::shared_ptr<engine::AssetBundle>>& SearchBundles() const { return mSearchBundles; }

protected:
    std::vector<std::string> mSearchPaths;
    std::map<std::string, std::shared_ptr<engine::AssetBundle>> mSearchBundles;
};

// "a.b.c" -> "a/b/c.lua": the chunk path that `require` asks the loader for.
std::string ModuleFileName(const std::string& module);

}  // namespace hearth::lua
