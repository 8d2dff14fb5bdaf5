#pragma once
// The update controller: brings the installed content up to date before the game starts.
// Created last by "Preload", it runs one chain of tasks on the main thread: the settings file,
// the configuration file from the content server (retried every 3 s until it arrives), the
// first-install extraction once per application version (on the worker thread), the version
// checks against the content server's manifests (retried every 3 s), the downloads of changed
// files (up to PARALLEL_DOWNLOADS at once, started in manifest order; a failed one is retried
// after 2 s while the others go on), then "Startup". Every step shows on the preload view through
// "UpdateProgress". Lua reaches ExitGame (back to the first scene, then the restart task) and
// RepairGame (drop the local manifests, then ExitGame).
//
// Signed content: when the package has "signing.pub", the configuration and both manifests are
// taken only with a signature that verifies (NAME.sig beside each on the server); anything else is
// a failed fetch, logged and retried. Every downloaded file must then match the size and digest a
// signed manifest names. Without a key, start-up logs once that content is unsigned, and Lua
// bytecode in downloaded bundles is refused (LuaLoader).
//
// What it writes, all inside the cache folder (AppConst::CachePath()): the extracted archive,
// the downloaded files under their manifest names and the two local manifests. A download goes
// to a temporary file and replaces its target only once its size and MD5 match the remote
// manifest; a manifest name that would lead outside the cache folder stops the version check.
//
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Manager.h"
#include "app/PreloadViewData.h"
#include "engine/Task.h"
#include "update/OrderedMap.h"

namespace hearth {
namespace engine {
class DigestThread;
}

class AppFacade;
class SDKAdapter;

class GameManager : public Manager {
public:
    using VersionDict = OrderedMap<std::string>;  // name -> md5
    using SizeDict = OrderedMap<std::uint64_t>;   // name -> size in bytes
    // Marks a bundle as served from the cache folder (AssetManager::AddAssetFlag).
    using AssetFlagger = std::function<void(const std::string& name)>;

    // The status texts of the preload view, by step (see the tasks below).
    static const std::array<std::string, 13> LANG;
    // Seconds before a failed configuration or manifest fetch, and a failed file, are tried again.
    static constexpr double RETRY_CONFIG_SECONDS = 3;
    static constexpr double RETRY_FILE_SECONDS = 2;
    // The restart shows a new preload view and mediator; the boot layer that owns them installs
    // the function that does it at start.
    using PreloadViewShower = void (*)(AppFacade& facade);
    static void SetPreloadViewShower(PreloadViewShower shower);
    // The most bytes the host takes for a manifest, for the configuration file and for a settings
    // file read over "://": far above any real one (4 MiB is some 80,000 manifest lines), far below
    // what would strain a phone.
    static constexpr std::uint64_t MAX_MANIFEST_BYTES = 4u << 20;
    static constexpr std::uint64_t MAX_CONFIG_BYTES = 1u << 20;
    // A manifest size above this names no file a file system can hold (the largest file offset):
    // the manifest is bad.
    static constexpr std::uint64_t MAX_FILE_BYTES = 0x7FFFFFFFFFFFFFFFull;
    // A file that fails this many times in a row sends the update back to fetch the manifests
    // again (one wrong manifest response must not leave it asking for a file that is not there).
    static constexpr int FAILURES_BEFORE_MANIFESTS = 3;
    // The preference that records the application version whose first-install archive is done.
    static constexpr const char* VERSION_KEY = "Version";
    // Files on their way at once. Each transfer is driven by the engine's HTTP client, whose one
    // curl multi handle keeps connections alive between files where the server allows it; the
    // downloads of a version check share one hashing thread.
    static constexpr std::size_t PARALLEL_DOWNLOADS = 4;
    // Where downloads land before they are checked, inside the cache folder: this prefix, then
    // the slot's number and ".tmp" (slots 0 to 2 * PARALLEL_DOWNLOADS - 1: a file waiting for its
    // digest keeps its slot while the next ones arrive).
    static constexpr const char* DOWNLOAD_TEMP_PREFIX = ".download-";

    GameManager();
    ~GameManager() override;

    // Shows `label` and min(1, progress) on the preload view ("UpdateProgress" with mViewData).
    void UpdateView(const std::string& label, float progress);
    // Content is current: "Check version finish...", a garbage collection, LANG[12], the worker
    // thread manager removed, "Startup" sent.
    void UpdateComplete();
    // Back to the first scene; once it has loaded, the restart task runs.
    void ExitGame();
    // Deletes the local manifests (every cached file is then checked by its computed MD5), then
    // ExitGame.
    void RepairGame();

    // Adds the entries of `content` to `dict` and `size` (which the caller makes empty). Empty
    // content adds nothing. False, logged, for a name listed twice ("Same key name:" + name) or a
    // size that is not an unsigned decimal integer or is above MAX_FILE_BYTES.
    static bool DecodeVersionFile(std::string_view content, VersionDict& dict, SizeDict& size);

    // Appends to `files`, in `remote`'s order, the game-content files to download: skipped are
    // names FilterAssetBundle drops, names the packaged manifest `assets` lists with the same
    // digest, and names whose cached copy (AppConst::CachePath() + name) is current by `local`'s
    // digest or by its computed MD5. Every name not skipped by the first two rules is flagged
    // through `addAssetFlag` (may be empty). False, logged ("md5file() fail, error:..."), when a
    // cached copy cannot be read.
    // With `remoteSizes`, a cached copy is trusted by the local manifest only when its size is the
    // remote one (a stat per file at every start): a file cut short or grown after install is
    // checked by its digest and fetched again.
    static bool CompareVersionFile(const VersionDict& local, const VersionDict& assets, const VersionDict& remote,
                                   std::vector<std::string>& files, const AssetFlagger& addAssetFlag,
                                   const SizeDict* remoteSizes = nullptr);
    // The same for data files: no packaged copy, nothing flagged.
    static bool CompareDataVersionFile(const VersionDict& local, const VersionDict& remote,
                                       std::vector<std::string>& files, const SizeDict* remoteSizes = nullptr);

    // True when the entry is to be skipped on this device (by AppConst::Is32Bit()).
    static bool FilterAssetBundle(const std::string& abname);
    // The same rule for a device of the given width: a name starting with "lua" is skipped unless
    // it is "luaconfig.ab" or starts with "lua32" (32-bit) / "lua64" (64-bit).
    static bool FilterAssetBundle(const std::string& abname, bool is32Bit);

    // True when `name` may be written in the cache folder: relative, no drive letter, no ".."
    // segment, no empty name ("/" and "\\" both count as separators).
    static bool IsSafeCacheName(const std::string& name);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // A server file fetched whole: the configuration or a manifest.
    struct Fetched {
        bool ok = false;
        std::string body;
        std::string error;  // why it was refused, as a failed fetch shows it
    };
    // Fetches `url` (its address plus the cache-buster) within `maxBytes` and, when the package
    // has a key, `address` + ".sig"; refused unless the signature verifies.
    engine::Task FetchManifest(std::string url, std::string address, std::uint64_t maxBytes, Fetched* out);
    // Reads the package's "signing.pub"; false (logged) when it is there and is no key.
    bool LoadSigningKey();

    engine::Task SettingsTask();
    engine::Task ConfigTask();
    engine::Task ExtractTask();
    engine::Task VersionCheckTask();
    engine::Task RestartTask();
    // The downloads of one version check, over both lists.
    struct DownloadRun {
        double total = 0;                                    // bytes of every file to download, for the progress bar
        double done = 0;                                     // bytes of the files installed so far
        bool refetch = false;                                // a file failed FAILURES_BEFORE_MANIFESTS times in a row
        std::shared_ptr<engine::DigestThread> digestThread;  // hashes every download of the run
    };
    // Downloads the files of `names` (every one listed in `digests` and `sizes`) from `baseUrl`
    // into the cache folder, up to PARALLEL_DOWNLOADS at once, each retried until it arrives
    // whole. The bar shows (done + the bytes every transfer in flight has received) / total.
    // Ends early with `refetch` set (what is in flight cancelled) when one file failed
    // FAILURES_BEFORE_MANIFESTS times in a row.
    engine::Task DownloadFiles(std::string baseUrl, std::vector<std::string> names, const VersionDict* digests,
                               const SizeDict* sizes, const std::string* progressText, const std::string* failText,
                               DownloadRun* run);
    // A cached file that should be current failed to open or read: repair once per launch.
    void OnCachedFileFailed(const std::string& path, const std::string& reason);
    engine::Task RepairSoon();
    // Deletes downloads and manifest writes a killed process left in the cache folder.
    static void RemoveStaleTemporaries();
    // Moves a finished download from `temp` to `target` once its size and MD5 match (the MD5
    // computed while it arrived, or the file's when empty); otherwise the reason it was refused.
    static std::string InstallDownload(const std::string& temp, const std::string& target, const std::string& digest,
                                       std::uint64_t size, const std::string& receivedMd5);
    void OnSceneLoaded();
    // The first-install archive of this application version is handled ("Version" saved).
    static void MarkExtracted();
    // Deletes the cache folder's local manifests: every cached file is then checked by its digest.
    static void DropLocalManifests();

    // Whether the cached copy of `name` is current: false in `current` when it is missing or
    // stale. False when it exists but cannot be read.
    static bool CheckCachedCopy(const VersionDict& local, const std::string& name, const std::string& digest,
                                const SizeDict* remoteSizes, bool& current);

    PreloadViewData mViewData;
    SDKAdapter* mAdapter = nullptr;
    int mSceneListener = 0;            // the scene-loaded subscription of ExitGame, 0 when none
    engine::TaskHandle mChain;         // the running chain: settings and on, or the restart
    std::string mPublicKey;            // the package's Ed25519 key; empty: content is unsigned
    bool mRepairedThisLaunch = false;  // a damaged cached file has started a repair already
};

}  // namespace hearth
