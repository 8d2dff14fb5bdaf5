#pragma once
// The update controller. So far it holds the version-manifest operations the update path uses
// to decide what to download; the controller's tasks build on them.
//
// Manifest text: one entry per line (lines split at '\n'), fields split at '|':
//   name|md5|size
// name relative to the manifest's folder (and the file's name in the cache folder), md5 as 32
// lower-case hex digits, size in bytes as an unsigned 64-bit decimal. Fields are not trimmed,
// except that the size may carry white space around it (a '\r' before the '\n'). Further fields
// are ignored; a line with a single field adds nothing.
//
// Failures are logged and returned as false: the version check that asked stops there.
// Threading: main thread (the comparisons read the cache folder).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Manager.h"
#include "update/OrderedMap.h"

namespace hearth {

class GameManager : public Manager {
public:
    using VersionDict = OrderedMap<std::string>;   // name -> md5
    using SizeDict = OrderedMap<std::uint64_t>;    // name -> size in bytes
    // Marks a bundle as served from the cache folder (AssetManager::AddAssetFlag).
    using AssetFlagger = std::function<void(const std::string& name)>;

    // Adds the entries of `content` to `dict` and `size` (which the caller makes empty). Empty
    // content adds nothing. False, logged, for a name listed twice ("Same key name:" + name) or a
    // size that is not an unsigned decimal integer.
    static bool DecodeVersionFile(std::string_view content, VersionDict& dict, SizeDict& size);

    // Appends to `files`, in `remote`'s order, the game-content files to download: skipped are
    // names FilterAssetBundle drops, names the packaged manifest `assets` lists with the same
    // digest, and names whose cached copy (AppConst::CachePath() + name) is current by `local`'s
    // digest or by its computed MD5. Every name not skipped by the first two rules is flagged
    // through `addAssetFlag` (may be empty). False, logged ("md5file() fail, error:..."), when a
    // cached copy cannot be read.
    static bool CompareVersionFile(const VersionDict& local, const VersionDict& assets, const VersionDict& remote,
                                   std::vector<std::string>& files, const AssetFlagger& addAssetFlag);
    // The same for data files: no packaged copy, nothing flagged.
    static bool CompareDataVersionFile(const VersionDict& local, const VersionDict& remote,
                                       std::vector<std::string>& files);

    // True when the entry is to be skipped on this device (by AppConst::Is32Bit()).
    static bool FilterAssetBundle(const std::string& abname);
    // The same rule for a device of the given width: a name starting with "lua" is skipped unless
    // it is "luaconfig.ab" or starts with "lua32" (32-bit) / "lua64" (64-bit).
    static bool FilterAssetBundle(const std::string& abname, bool is32Bit);

private:
    // Whether the cached copy of `name` is current: false in `current` when it is missing or
    // stale. False when it exists but cannot be read.
    static bool CheckCachedCopy(const VersionDict& local, const std::string& name, const std::string& digest,
                                bool& current);
};

} // namespace hearth
