#include "luahost/LuaLoader.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "assets/AssetManager.h"
#include "engine/AssetBundle.h"
#include "engine/TextAsset.h"
#include "app/Util.h"

namespace hearth {

namespace {
bool gDownloadedBytecodeAllowed = false;
}

namespace {
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

LuaLoader::LuaLoader() : LuaLoader(AppFacade::Instance().GetManager<AssetManager>()) {}

LuaLoader::LuaLoader(AssetManager* asset) : mPrefix(AppConst::Is32Bit() ? "Lua32" : "Lua64"), mAsset(asset) {
    beZip = AppConst::BundleMode;
}

void LuaLoader::InitBundles() {
    if (!beZip) return;
    AssetManager* asset = mAsset.Get();
    if (!asset) {
        Util::LogWarning("LuaLoader: no asset bundle manager, so no Lua bundles");
        return;
    }
    std::string list;
    if (auto config = asset->LoadAssetBundle(CONFIG_BUNDLE)) {
        if (auto text = config->LoadAsset<engine::TextAsset>(CONFIG_ASSET)) list = std::string(text->GetText());
        asset->UnloadAssetBundle(CONFIG_BUNDLE);
    }
    const std::string prefix = Lower(mPrefix);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (auto bundle = asset->LoadAssetBundle(name)) AddSearchBundle(name, std::move(bundle));
    }
}

std::optional<std::string> LuaLoader::ReadFile(const std::string& fileName) {
    if (!beZip) return LuaFileLoader::ReadFile(fileName);
    std::string path = mPrefix + "/" + fileName;
    if (fileName.compare(0, 8, "database") == 0) return ReadDatabaseChunk(path);
    return ReadBundleChunk(path, fileName);
}

std::optional<std::string> LuaLoader::ReadDatabaseChunk(const std::string& path) const {
    // Every "/" becomes "_": the name stays inside the cache folder whatever the chunk path.
    std::string file = path;
    for (char& c : file)
        if (c == '/') c = '_';
    file = Lower(file + EXT);
    std::string full = AppConst::CachePath() + file;
    std::ifstream in(full, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read Lua chunk " + full + ": " + std::strerror(errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read Lua chunk " + full);
    return bytes.str();
}

std::optional<std::string> LuaLoader::ReadBundleChunk(const std::string& path, const std::string& fileName) {
    AssetManager* asset = mAsset.Get();
    // With no search bundle no name can match: the lookup (which logs paths it cannot name) is
    // skipped, as in a host without Lua bundles (hearth exec without a package).
    if (!asset || SearchBundles().empty()) return std::nullopt;
    std::string bundleName = Lower(asset->GetAssetBundleName(path));
    auto bundle = FindSearchBundle(bundleName);
    if (!bundle) return std::nullopt;
    std::string name = fileName.substr(fileName.rfind('/') == std::string::npos ? 0 : fileName.rfind('/') + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    auto text = bundle->LoadAsset<engine::TextAsset>(name + EXT);
    if (!text) {
        // Listed but unreadable: a damaged bundle, which the update controller repairs.
        if (bundle->IsUnreadable(name + EXT)) asset->ReportUnreadableAsset(bundleName, name + EXT);
        return std::nullopt;
    }
    std::string bytes = text->GetBytes();
    engine::AssetBundle::UnloadAsset(engine::AnyAsset(text));
    if (bytes.compare(0, 3, "\x1bLJ") == 0 && !gDownloadedBytecodeAllowed && asset->IsServedFromCache(bundleName)) {
        Util::LogError("Lua chunk " + fileName + " of the downloaded bundle " + bundleName +
                       " is bytecode, which loads only from signed content");
        return std::nullopt;
    }
    return bytes;
}

void LuaLoader::SetDownloadedBytecodeAllowed(bool allowed) { gDownloadedBytecodeAllowed = allowed; }

bool LuaLoader::IsDownloadedBytecodeAllowed() { return gDownloadedBytecodeAllowed; }

}  // namespace hearth
