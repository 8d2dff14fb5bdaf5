#include "update/GameManager.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <deque>
#include <mutex>
#include <optional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "app/Config.h"
#include "app/NotiConst.h"
#include "app/NotiData.h"
#include "app/SettingsFile.h"
#include "assets/AssetManager.h"
#include "engine/Engine.h"
#include "engine/HttpClient.h"
#include "engine/Node.h"
#include "engine/Preferences.h"
#include "engine/StreamDigest.h"
#include "engine/Time.h"
#include "net/ThreadManager.h"
#include "platform/SDKAdapter.h"
#include "app/Util.h"
#include "luahost/LuaLoader.h"
#include "luahost/LuaManager.h"
#include "update/ContentSignature.h"
#include "ui/LayerManager.h"

namespace hearth {

namespace {
GameManager::PreloadViewShower gPreloadViewShower = nullptr;
}

void GameManager::SetPreloadViewShower(PreloadViewShower shower) { gPreloadViewShower = shower; }

namespace {

constexpr std::string_view SPACE = " \t\r\n\v\f";

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Digits only, around white space, within 64 bits.
bool ParseSize(std::string_view field, std::uint64_t& value) {
    std::size_t first = field.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return false;
    std::size_t last = field.find_last_not_of(SPACE);
    std::string_view digits = field.substr(first, last - first + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size() && value <= GameManager::MAX_FILE_BYTES;
}

// The engine's HTTP client. The controller runs inside the engine's frame loop, so there is one.
engine::HttpClient& Http() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) throw std::logic_error("GameManager: no running engine for its requests");
    return engine->GetService<engine::HttpClient>();
}

// A server address with the cache-buster: "?r=" and the time in milliseconds.
std::string WithTime(const std::string& address) { return address + "?r=" + std::to_string(Util::GetTime()); }

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Writes `text` to `path` through a temporary file and a rename, so a crash leaves the old
// manifest or the new one, never half of one.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            error = "cannot write " + temp;
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot replace " + path + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Decodes a manifest file of the cache folder when it exists. False (logged) when it exists and
// cannot be read or decoded.
bool DecodeCachedManifest(const std::string& path, GameManager::VersionDict& dict, GameManager::SizeDict& size) {
    if (!Exists(path)) return true;
    try {
        return GameManager::DecodeVersionFile(Util::GetFileText(path), dict, size);
    } catch (const std::exception& e) {
        Util::LogError(e.what());
        return false;
    }
}

// Checks every name of a remote manifest before any of them becomes a path in the cache folder.
bool CheckRemoteNames(const GameManager::VersionDict& remote, const std::string& address) {
    for (const auto& [name, digest] : remote) {
        if (!GameManager::IsSafeCacheName(name)) {
            Util::LogError("Unsafe file name in version file: " + address + "\n" + name);
            return false;
        }
    }
    return true;
}

// The first-install archive's reports, written on the worker thread, read once a frame.
struct ExtractProgress {
    std::atomic<float> progress{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::string error;  // why it failed (under errorLock)
};

}  // namespace

const std::array<std::string, 13> GameManager::LANG = {
    "加载服务器配置文件", "你的客户端版本过低, 请更新!",
    "正在解压文件",       "解压文件完成",
    "正在检查游戏版本",   "检查游戏版本失败:",
    "正在检查配置版本",   "检查配置版本失败:",
    "正在更新文件",       "更新文件失败: ",
    "正在更新配置",       "更新配置失败: ",
    "版本更新完成",
};

GameManager::GameManager() = default;

GameManager::~GameManager() = default;

void GameManager::OnCreate() {
    GetNode()->KeepAcrossScenes();
    mAdapter = SDKAdapter::GetInstance();
    if (AssetManager* assets = AppFacade::Instance().GetManager<AssetManager>()) {
        engine::WeakRef<GameManager> self(this);
        assets->SetCachedFileFailureHandler([self](const std::string& path, const std::string& reason) {
            if (GameManager* manager = self.Get()) manager->OnCachedFileFailed(path, reason);
        });
    }
    mChain = StartTask(SettingsTask());
}

void GameManager::OnDestroy() {
    if (mSceneListener) {
        if (engine::Engine* engine = engine::Engine::Current()) engine->RemoveSceneLoadedListener(mSceneListener);
        mSceneListener = 0;
    }
    Util::Log("GameManager was destroyed");
}

void GameManager::UpdateView(const std::string& label, float progress) {
    mViewData.label = label;
    mViewData.progress = std::min(1.0f, progress);
    AppFacade::Instance().SendNotification(NotiConst::UPDATE_PROGRESS, mViewData);
}

void GameManager::UpdateComplete() {
    Util::Log("Check version finish...");
    Util::ClearMemory();
    UpdateView(LANG[12], 1);
    AppFacade::Instance().RemoveManager<ThreadManager>();
    AppFacade::Instance().SendNotification(NotiConst::STARTUP);
}

void GameManager::ExitGame() {
    Util::Log("Exit Game...");
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        Util::LogError("Exit Game: no running engine");
        return;
    }
    if (!mSceneListener) {
        engine::WeakRef<GameManager> self(this);
        mSceneListener = engine->AddSceneLoadedListener([self](int) {
            if (GameManager* manager = self.Get()) manager->OnSceneLoaded();
        });
    }
    engine->LoadScene(0);
}

void GameManager::OnSceneLoaded() {
    if (engine::Engine* engine = engine::Engine::Current()) engine->RemoveSceneLoadedListener(mSceneListener);
    mSceneListener = 0;
    // An update still under way (ExitGame during a download) gives way to the fresh start.
    StopTask(mChain);
    mChain = StartTask(RestartTask());
}

void GameManager::RepairGame() {
    Util::Log("Repair Game...");
    DropLocalManifests();
    ExitGame();
}

void GameManager::OnCachedFileFailed(const std::string& path, const std::string& reason) {
    if (mRepairedThisLaunch) {
        Util::LogError("Cached file is damaged: " + path + ": " + reason + " (repaired once this launch already)");
        return;
    }
    mRepairedThisLaunch = true;
    Util::LogError("Cached file is damaged: " + path + ": " + reason + "; repairing");
    // Reported from inside a load (often inside "Startup"): the repair starts on the next frame.
    StartTask(RepairSoon());
}

engine::Task GameManager::RepairSoon() {
    co_await engine::NextFrame();
    RepairGame();
}

void GameManager::RemoveStaleTemporaries() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(AppConst::CachePath(), ec)) {
        const std::string name = entry.path().filename().string();
        const bool download = name.starts_with(DOWNLOAD_TEMP_PREFIX) && name.ends_with(".tmp");
        const bool manifest =
            name == std::string(AppConst::VerionName) + ".tmp" || name == std::string(AppConst::XVersionName) + ".tmp";
        if (!download && !manifest) continue;
        std::error_code removeError;
        fs::remove(entry.path(), removeError);
        Util::Log("Removed a stale temporary file: " + entry.path().string());
    }
}

void GameManager::DropLocalManifests() {
    for (const char* name : {AppConst::VerionName, AppConst::XVersionName}) {
        std::error_code ec;
        std::filesystem::remove(AppConst::CachePath() + name, ec);
        if (ec) Util::LogError("Cannot delete " + AppConst::CachePath() + name + ": " + ec.message());
    }
}

void GameManager::MarkExtracted() {
    engine::Preferences& prefs = engine::Preferences::Shared();
    prefs.SetString(VERSION_KEY, AppConst::AppVersion);
    prefs.Save();
}

bool GameManager::IsSafeCacheName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    // A drive letter ("C:..."), and any other colon: no manifest name needs one.
    if (name.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = name.find_first_of("/\\", start);
        std::string_view segment =
            std::string_view(name).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

engine::Task GameManager::SettingsTask() {
    const std::string path = AppConst::SettingPath();
    Util::Log("Load Setting File...\n" + path);
    std::string bytes;
    if (path.find("://") != std::string::npos) {
        auto request = Http().Get(path, MAX_CONFIG_BYTES);
        co_await request->Wait();
        if (!request->IsSucceeded()) {
            Util::LogError("Failed to Load Setting Xml: " + path + "\n" + request->Error());
            co_return;
        }
        bytes = request->TakeBody();
    } else {
        try {
            bytes = Util::GetFileText(path);
        } catch (const std::exception& e) {
            Util::LogError("Failed to Load Setting Xml: " + path + "\n" + e.what());
            co_return;
        }
    }
    Util::Log("Read Setting File...");
    if (!SettingsFile::Load(bytes)) co_return;  // logged; start-up stops on the preload view
    if (!LoadSigningKey()) co_return;
    co_await ConfigTask();
}

bool GameManager::LoadSigningKey() {
    const std::string settings = AppConst::SettingPath();
    const std::string path = settings.substr(0, settings.rfind('/') + 1) + ContentSignature::PUBLIC_KEY_FILE;
    mPublicKey = mAdapter ? mAdapter->LoadAssetText(path) : std::string();
    if (mPublicKey.empty()) {
        Util::LogWarning("Content is unsigned: the package has no " + std::string(ContentSignature::PUBLIC_KEY_FILE) +
                         ", so manifests are taken as the server sends them");
    } else if (mPublicKey.size() != ContentSignature::KEY_BYTES) {
        Util::LogError("Bad signing key " + path + ": an Ed25519 public key is 32 bytes, got " +
                       std::to_string(mPublicKey.size()) + "; start-up stops");
        mPublicKey.clear();
        return false;
    } else {
        Util::Log("Content is signed: manifests are checked with " + path);
    }
    LuaLoader::SetDownloadedBytecodeAllowed(!mPublicKey.empty());
    return true;
}

engine::Task GameManager::FetchManifest(std::string url, std::string address, std::uint64_t maxBytes, Fetched* out) {
    *out = Fetched{};
    auto request = Http().Get(url, maxBytes);
    co_await request->Wait();
    if (!request->IsSucceeded()) {
        out->error = request->Error();
        co_return;
    }
    out->body = request->TakeBody();
    request.reset();
    if (!mPublicKey.empty()) {
        auto signature = Http().Get(WithTime(address + ContentSignature::SUFFIX), ContentSignature::SIGNATURE_BYTES);
        co_await signature->Wait();
        if (!signature->IsSucceeded()) {
            out->error = "no signature " + address + ContentSignature::SUFFIX + ": " + signature->Error();
            out->body.clear();
            co_return;
        }
        if (!ContentSignature::Verify(mPublicKey, out->body, signature->Body())) {
            out->error = "the signature does not verify: " + address + " is not what the studio signed";
            out->body.clear();
            co_return;
        }
    }
    out->ok = true;
}

engine::Task GameManager::ConfigTask() {
    for (;;) {
        const std::string path = WithTime(AppConst::ConfigPath());
        Util::Log("Load Config File: " + path);
        UpdateView(LANG[0], 0);
        Fetched config;
        co_await FetchManifest(path, AppConst::ConfigPath(), MAX_CONFIG_BYTES, &config);
        std::string error = config.error;
        if (config.ok && !Config::Set(config.body, &error)) {
            // A configuration that does not read is no better than none: fetch it again.
            error = "the configuration file does not read: " + error;
        }
        if (!error.empty()) {
            Util::LogError("Failed to Load Config File: " + path + "\n" + error);
            co_await engine::WaitSeconds(RETRY_CONFIG_SECONDS);
            continue;
        }
        UpdateView(LANG[0], 1);
        Util::Log("Load config finish\n" + config.body);
        Config::Apply();
        break;
    }
    if (AppConst::IsVerify) {
        UpdateComplete();
        co_return;
    }
    const std::string build = Config::Get("BUILD");
    int minimum = 0;
    auto [end, parseError] = std::from_chars(build.data(), build.data() + build.size(), minimum);
    if (!build.empty() && parseError == std::errc{} && end == build.data() + build.size() &&
        AppConst::AppBuild < minimum) {
        UpdateView(LANG[1], -1);
        co_return;
    }
    co_await ExtractTask();
}

engine::Task GameManager::ExtractTask() {
    engine::Preferences& prefs = engine::Preferences::Shared();
    if (prefs.GetString(VERSION_KEY) == AppConst::AppVersion && prefs.HasKey(VERSION_KEY)) {
        co_await VersionCheckTask();
        co_return;
    }
    const std::string path = AppConst::ABZipPath();
    Util::Log("Extract zip file: " + path);
    UpdateView(LANG[2], 0);
    std::string bytes;
    if (path.find("://") != std::string::npos) {
        auto request = Http().Get(path);
        co_await request->Wait();
        if (request->IsSucceeded())
            bytes = request->TakeBody();
        else
            Util::LogError("Failed to load ab.zip file: " + path + "\n" + request->Error());
    } else if (Exists(path)) {
        try {
            bytes = Util::GetFileText(path);
        } catch (const std::exception& e) {
            Util::LogError(std::string("Failed to load ab.zip file: ") + e.what());
            bytes.clear();
        }
    }
    if (bytes.empty()) {
        Util::Log("Zip file is not found.");
        MarkExtracted();
        co_await VersionCheckTask();
        co_return;
    }

    AppFacade& facade = AppFacade::Instance();
    ThreadManager* worker = facade.GetManager<ThreadManager>();
    if (!worker) worker = facade.AddManager<ThreadManager>();  // removed by an earlier start
    auto state = std::make_shared<ExtractProgress>();
    worker->AddEvent(
        ThreadEvent(NotiConst::EXTRACT_FILE, {std::any(std::move(bytes)), std::any(AppConst::CachePath())}),
        [state](const NotiData& data) {
            if (data.evName == NotiConst::EXTRACT_UPDATE) {
                if (const float* value = data.ParamAs<float>()) state->progress = *value;
            } else if (data.evName == NotiConst::EXTRACT_FINISH) {
                state->finished = true;
            } else if (data.evName == NotiConst::EXTRACT_FAILED) {
                std::lock_guard lock(state->errorLock);
                if (const std::string* text = data.ParamAs<std::string>()) state->error = *text;
                state->failed = true;
            }
        });
    for (;;) {
        co_await engine::EndOfFrame();
        if (state->failed) {
            std::string error;
            {
                std::lock_guard lock(state->errorLock);
                error = state->error;
            }
            Util::LogError("Extract zip file failed: " + path + "\n" + error);
            UpdateView(error, 0);
            // Files written before the failure may be cut short: without local manifests, every
            // cached file is checked by its computed digest and fetched again when it differs.
            DropLocalManifests();
            MarkExtracted();
            break;
        }
        if (state->finished) {
            MarkExtracted();
            Util::Log("Extract zip file finish.");
            UpdateView(LANG[3], 1);
            break;
        }
        UpdateView(LANG[2], state->progress.load());
    }
    co_await VersionCheckTask();
}

engine::Task GameManager::VersionCheckTask() {
    // A pass given up for a refetch may have installed some of the files already: when the next
    // pass finds every file current, its manifests are still the ones to write.
    bool refetched = false;
    for (;;) {
        UpdateView(LANG[4], 1);
        const std::string cache = AppConst::CachePath();
        VersionDict local, packaged, remote;
        SizeDict localSize, packagedSize, remoteSize;
        if (!DecodeCachedManifest(cache + AppConst::VerionName, local, localSize)) co_return;
        if (!Exists(cache)) {
            std::error_code ec;
            std::filesystem::create_directories(cache, ec);
            if (ec) Util::LogError("Cannot create the cache folder " + cache + ": " + ec.message());
        }
        RemoveStaleTemporaries();
        if (!DecodeVersionFile(mAdapter->LoadAssetText(AppConst::AssetsPath() + AppConst::VerionName), packaged,
                               packagedSize))
            co_return;

        const std::string gameAddress = AppConst::AssetBundleURI() + AppConst::VerionName;
        const std::string gameUrl = WithTime(gameAddress);
        Util::Log("check game version: " + gameUrl);
        Fetched game;
        co_await FetchManifest(gameUrl, gameAddress, MAX_MANIFEST_BYTES, &game);
        if (!game.ok) {
            Util::LogError("Failed to load version file: " + gameUrl + "\n" + game.error);
            UpdateView(LANG[5] + game.error, 0);
            co_await engine::WaitSeconds(RETRY_CONFIG_SECONDS);
            continue;
        }
        const std::string gameText = std::move(game.body);
        std::vector<std::string> gameFiles;
        AssetManager* assets = AppFacade::Instance().GetManager<AssetManager>();
        if (!DecodeVersionFile(gameText, remote, remoteSize) || !CheckRemoteNames(remote, gameUrl) ||
            !CompareVersionFile(
                local, packaged, remote, gameFiles,
                [assets](const std::string& name) {
                    if (assets) assets->AddAssetFlag(name);
                },
                &remoteSize)) {
            UpdateView(LANG[5] + gameUrl, 0);
            co_return;
        }
        UpdateView(LANG[6], 1);

        VersionDict localData, remoteData;
        SizeDict localDataSize, remoteDataSize;
        if (!DecodeCachedManifest(cache + AppConst::XVersionName, localData, localDataSize)) co_return;
        const std::string dataAddress = AppConst::DataURI() + AppConst::XVersionName;
        const std::string dataUrl = WithTime(dataAddress);
        Util::Log("check data version: " + dataUrl);
        Fetched data;
        co_await FetchManifest(dataUrl, dataAddress, MAX_MANIFEST_BYTES, &data);
        if (!data.ok) {
            UpdateView(LANG[7] + data.error, 0);
            Util::LogError("Failed to load data version file: " + dataUrl + "\n" + data.error);
            co_await engine::WaitSeconds(RETRY_CONFIG_SECONDS);
            continue;
        }
        const std::string dataText = std::move(data.body);
        std::vector<std::string> dataFiles;
        if (!DecodeVersionFile(dataText, remoteData, remoteDataSize) || !CheckRemoteNames(remoteData, dataUrl) ||
            !CompareDataVersionFile(localData, remoteData, dataFiles, &remoteDataSize)) {
            UpdateView(LANG[7] + dataUrl, 0);
            co_return;
        }

        if (gameFiles.empty() && dataFiles.empty()) {
            std::string error;
            if (refetched && (!WriteWhole(cache + AppConst::VerionName, gameText, error) ||
                              !WriteWhole(cache + AppConst::XVersionName, dataText, error))) {
                Util::LogError("Cannot write the version files: " + error);
                co_return;
            }
            UpdateComplete();
            co_return;
        }

        double total = 0;
        for (const auto& [files, sizes] :
             {std::pair{&gameFiles, &remoteSize}, std::pair{&dataFiles, &remoteDataSize}}) {
            for (const std::string& name : *files) {
                const std::uint64_t* size = sizes->Find(name);
                if (!size) {
                    Util::LogError("No size for " + name + " in its version file: the update stops");
                    UpdateView((files == &gameFiles ? LANG[9] : LANG[11]) + name, 0);
                    co_return;
                }
                total += static_cast<double>(*size);
            }
        }
        Util::Log("Total Download Bytes: " + std::to_string(static_cast<long long>(std::floor(total / 1024))) +
                  " KB...");
        DownloadRun run;
        run.total = total;
        run.digestThread = std::make_shared<engine::DigestThread>();
        co_await DownloadFiles(AppConst::AssetBundleURI(), gameFiles, &remote, &remoteSize, &LANG[8], &LANG[9], &run);
        refetched |= run.refetch;
        if (run.refetch) continue;
        std::string error;
        if (!WriteWhole(cache + AppConst::VerionName, gameText, error)) {
            Util::LogError("Cannot write the version file: " + error);
            co_return;
        }
        co_await DownloadFiles(AppConst::DataURI(), dataFiles, &remoteData, &remoteDataSize, &LANG[10], &LANG[11],
                               &run);
        refetched |= run.refetch;
        if (run.refetch) continue;
        if (!WriteWhole(cache + AppConst::XVersionName, dataText, error)) {
            Util::LogError("Cannot write the data version file: " + error);
            co_return;
        }
        UpdateComplete();
        co_return;
    }
}

engine::Task GameManager::DownloadFiles(std::string baseUrl, std::vector<std::string> names, const VersionDict* digests,
                                        const SizeDict* sizes, const std::string* progressText,
                                        const std::string* failText, DownloadRun* run) {
    namespace fs = std::filesystem;
    const std::string cache = AppConst::CachePath();
    auto fraction = [&](double bytes) { return run->total > 0 ? static_cast<float>(bytes / run->total) : 1.0f; };
    // A file waiting to start: the first time in list order, after a failure once its retry time
    // has come.
    struct Waiting {
        std::string name;
        double startAt = 0;  // Time::Elapsed() before which it does not start
        int failures = 0;    // failed attempts in a row
    };
    // A file on its way (request running) or arrived and waiting for its digest (request done).
    struct Transfer {
        std::string name, url, temp;
        int slot = 0;
        int failures = 0;
        std::shared_ptr<engine::HttpRequest> request;
    };
    std::deque<Waiting> waiting;
    for (const std::string& name : names) waiting.push_back({name});
    std::vector<Transfer> transfers;  // in the order they started
    // Temporary files by slot: a slot is free again once its file is installed or dropped.
    std::vector<bool> slotUsed(2 * PARALLEL_DOWNLOADS, false);
    auto freeSlot = [&]() {
        for (std::size_t i = 0; i < slotUsed.size(); ++i)
            if (!slotUsed[i]) return static_cast<int>(i);
        return -1;
    };
    bool giveUp = false;
    auto fail = [&](Transfer& file, const std::string& error) {
        std::error_code ec;
        fs::remove(file.temp, ec);
        Util::LogError("Failed to load '" + file.url + "'.\n" + error);
        UpdateView(*failText + file.name, 0);
        const int failures = file.failures + 1;
        if (failures >= FAILURES_BEFORE_MANIFESTS && !giveUp) {
            // The manifests may be what is wrong: after a few failures of one file, fetch them again.
            Util::LogError(file.name + " failed " + std::to_string(failures) +
                           " times in a row: fetching the version files again");
            giveUp = true;
        }
        // Ahead of the files that have not started yet, behind earlier retries: it takes the first
        // free transfer once its retry time has come, while the others go on meanwhile.
        Waiting again{file.name, engine::Time::Elapsed() + RETRY_FILE_SECONDS, failures};
        auto at = std::find_if(waiting.begin(), waiting.end(), [](const Waiting& w) { return w.failures == 0; });
        waiting.insert(at, std::move(again));
    };
    // Checks and installs an arrived file; a failed check sends it back to wait for a retry.
    auto settle = [&](Transfer& file) {
        const std::string* digest = digests->Find(file.name);
        const std::uint64_t received = file.request->BytesReceived();
        std::string error = InstallDownload(file.temp, cache + file.name, digest ? *digest : std::string(),
                                            *sizes->Find(file.name), file.request->Md5());
        if (error.empty())
            run->done += static_cast<double>(received);
        else
            fail(file, error);
    };

    while (!waiting.empty() || !transfers.empty()) {
        // Start what may start, in list order: up to PARALLEL_DOWNLOADS transfers at once.
        std::size_t running = 0;
        for (const Transfer& t : transfers) running += !t.request->IsDone();
        const double now = engine::Time::Elapsed();
        for (auto it = waiting.begin(); it != waiting.end() && running < PARALLEL_DOWNLOADS && !giveUp;) {
            const int slot = freeSlot();
            if (slot < 0) break;
            if (it->startAt > now) {
                ++it;
                continue;
            }
            Transfer file{it->name,
                          WithTime(baseUrl + it->name),
                          cache + DOWNLOAD_TEMP_PREFIX + std::to_string(slot) + ".tmp",
                          slot,
                          it->failures,
                          nullptr};
            it = waiting.erase(it);
            Util::Log("Update file: " + file.url);
            std::error_code ec;
            fs::remove(file.temp, ec);
            // The manifest says how long the file is: a longer body is cut off at its first extra byte.
            file.request = Http().Download(file.url, file.temp, engine::DownloadCheck::Md5, *sizes->Find(file.name),
                                           run->digestThread);
            slotUsed[static_cast<std::size_t>(slot)] = true;
            transfers.push_back(std::move(file));
            ++running;
        }

        // Ended transfers: failures wait for their retry, arrivals are installed once hashed
        // (or at once when nothing else is left to wait for).
        const bool onlyArrivals = running == 0 && (waiting.empty() || giveUp);
        for (auto it = transfers.begin(); it != transfers.end();) {
            Transfer& file = *it;
            if (!file.request->IsDone() ||
                (file.request->IsSucceeded() && !file.request->IsMd5Ready() && !onlyArrivals)) {
                ++it;
                continue;
            }
            if (file.request->IsSucceeded())
                settle(file);
            else
                fail(file, file.request->Error());
            slotUsed[static_cast<std::size_t>(file.slot)] = false;
            it = transfers.erase(it);
        }

        if (giveUp) {
            // What is still arriving is cancelled (its partial file deleted), what arrived is dropped.
            for (Transfer& file : transfers) {
                file.request.reset();
                std::error_code ec;
                fs::remove(file.temp, ec);
            }
            run->refetch = true;
            co_return;
        }
        if (waiting.empty() && transfers.empty()) break;

        // The bar: checked files plus every byte received by the transfers in flight or waiting
        // for their check. After a failure its text stays up while nothing is on its way.
        double bytes = run->done;
        for (const Transfer& file : transfers) bytes += static_cast<double>(file.request->BytesReceived());
        if (!transfers.empty()) UpdateView(*progressText, fraction(bytes));
        if (transfers.empty()) {
            // Only retries are left: wait for the first of them.
            double first = waiting.front().startAt;
            for (const Waiting& w : waiting) first = std::min(first, w.startAt);
            const double wait = first - engine::Time::Elapsed();
            if (wait > 0) {
                co_await engine::WaitSeconds(wait);
                continue;
            }
        }
        co_await engine::NextFrame();
    }
    // The bar ends at the bytes of every checked file: after the last list, exactly the total.
    if (!names.empty()) UpdateView(*progressText, fraction(run->done));
}

std::string GameManager::InstallDownload(const std::string& temp, const std::string& target, const std::string& digest,
                                         std::uint64_t size, const std::string& receivedMd5) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::uintmax_t actualSize = fs::file_size(temp, ec);
    if (ec) return "cannot read the download " + temp + ": " + ec.message();
    if (actualSize != size)
        return "received " + std::to_string(actualSize) + " bytes, the version file says " + std::to_string(size);
    // The digest of the bytes as they were written; the file itself when there is none.
    std::string actual = receivedMd5;
    if (actual.empty()) {
        try {
            actual = Util::MD5File(temp);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    if (actual != digest) return "received MD5 " + actual + ", the version file says " + digest;
    fs::create_directories(fs::path(target).parent_path(), ec);
    fs::rename(temp, target, ec);
    if (ec) return "cannot move the download into place: " + target + ": " + ec.message();
    return {};
}

engine::Task GameManager::RestartTask() {
    // ExitGame may come from Lua, and a scene loaded outside a frame reports at once: the Lua
    // state is only replaced once that call has returned.
    co_await engine::NextFrame();
    AppFacade& facade = AppFacade::Instance();
    if (LuaManager* lua = facade.GetManager<LuaManager>()) co_await lua->Restart();
    LayerManager* layers = facade.GetManager<LayerManager>();
    if (!layers) layers = facade.AddManager<LayerManager>();
    layers->Initialize();
    co_await engine::NextFrame();
    if (gPreloadViewShower)
        gPreloadViewShower(facade);
    else
        Util::LogError("GameManager: no preload view to show on restart (the boot layer installs it)");
    co_await engine::NextFrame();
    if (AssetManager* assets = facade.GetManager<AssetManager>()) assets->UnloadAllAssetBundle(true);
    co_await engine::NextFrame();
    Util::ClearMemory();
    co_await engine::NextFrame();
    co_await ConfigTask();
}

bool GameManager::DecodeVersionFile(std::string_view content, VersionDict& dict, SizeDict& size) {
    if (content.empty()) return true;
    for (std::string_view line : Split(content, '\n')) {
        std::vector<std::string_view> parts = Split(line, '|');
        std::string name(parts[0]);
        if (dict.Contains(name)) {
            Util::LogError("Same key name:" + name);
            return false;
        }
        if (parts.size() >= 2) dict.Add(name, std::string(parts[1]));
        if (parts.size() >= 3) {
            std::uint64_t bytes = 0;
            if (!ParseSize(parts[2], bytes)) {
                Util::LogError("Bad size in version file: " + name + "|" + std::string(parts[2]));
                return false;
            }
            size.Add(name, bytes);
        }
    }
    return true;
}

bool GameManager::FilterAssetBundle(const std::string& abname) {
    return FilterAssetBundle(abname, AppConst::Is32Bit());
}

bool GameManager::FilterAssetBundle(const std::string& abname, bool is32Bit) {
    const std::string_view prefix = is32Bit ? "lua32" : "lua64";
    return abname.starts_with("lua") && abname != "luaconfig.ab" && !abname.starts_with(prefix);
}

bool GameManager::CheckCachedCopy(const VersionDict& local, const std::string& name, const std::string& digest,
                                  const SizeDict* remoteSizes, bool& current) {
    current = false;
    const std::string path = AppConst::CachePath() + name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    const std::uint64_t* size = remoteSizes ? remoteSizes->Find(name) : nullptr;
    const bool sizeHolds = !size || std::filesystem::file_size(path, ec) == *size;
    if (!sizeHolds) Util::LogWarning("Cached file " + path + " is not the size its version file says: checking it");
    if (const std::string* known = local.Find(name); known && *known == digest && sizeHolds) {
        current = true;  // trusting the local manifest
        return true;
    }
    try {
        current = Util::MD5File(path) == digest;
    } catch (const std::runtime_error& e) {
        Util::LogError(e.what());
        return false;
    }
    return true;
}

bool GameManager::CompareVersionFile(const VersionDict& local, const VersionDict& assets, const VersionDict& remote,
                                     std::vector<std::string>& files, const AssetFlagger& addAssetFlag,
                                     const SizeDict* remoteSizes) {
    for (const auto& [name, digest] : remote) {
        if (FilterAssetBundle(name)) continue;
        if (const std::string* packaged = assets.Find(name); packaged && *packaged == digest) continue;
        // From now on the bundle is loaded from the cache folder, not the package.
        if (addAssetFlag) addAssetFlag(name);
        bool current = false;
        if (!CheckCachedCopy(local, name, digest, remoteSizes, current)) return false;
        if (!current) files.push_back(name);
    }
    return true;
}

bool GameManager::CompareDataVersionFile(const VersionDict& local, const VersionDict& remote,
                                         std::vector<std::string>& files, const SizeDict* remoteSizes) {
    for (const auto& [name, digest] : remote) {
        if (FilterAssetBundle(name)) continue;
        bool current = false;
        if (!CheckCachedCopy(local, name, digest, remoteSizes, current)) return false;
        if (!current) files.push_back(name);
    }
    return true;
}

}  // namespace hearth
