#include "script/LuaFileLoader.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace hearth::lua {

namespace {
LuaFileLoader* gInstance = nullptr;

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

LuaFileLoader::LuaFileLoader() { gInstance = this; }

LuaFileLoader::~LuaFileLoader() {
    if (gInstance == this) gInstance = nullptr;
}

LuaFileLoader* LuaFileLoader::Instance() { return gInstance; }

void LuaFileLoader::AddSearchPath(const std::string& pattern) {
    for (auto& p : mSearchPaths)
        if (p == pattern) return;
    mSearchPaths.push_back(pattern);
}

std::string LuaFileLoader::FindFile(const std::string& fileName) const {
    std::string stem = fileName;
    if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".lua") == 0) stem.resize(stem.size() - 4);
    for (const std::string& pattern : mSearchPaths) {
        std::string path;
        for (char c : pattern) {
            if (c == '?')
                path += stem;
            else
                path += c;
        }
        if (IsRegularFile(path)) return path;
    }
    return {};
}

std::optional<std::string> LuaFileLoader::ReadFile(const std::string& fileName) {
    std::string path = FindFile(fileName);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void LuaFileLoader::AddSearchBundle(const std::string& name, std::shared_ptr<engine::AssetBundle> bundle) {
    mSearchBundles[name] = std::move(bundle);
}

std::shared_ptr<engine::AssetBundle> LuaFileLoader::FindSearchBundle(const std::string& name) const {
    auto it = mSearchBundles.find(name);
    return it == mSearchBundles.end() ? nullptr : it->second;
}

std::string ModuleFileName(const std::string& module) {
    std::string out = module;
    for (char& c : out)
        if (c == '.') c = '/';
    return out + ".lua";
}

}  // namespace hearth::lua
