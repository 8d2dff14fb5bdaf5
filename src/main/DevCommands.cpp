#include "DevCommands.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <memory>
#include <sstream>
#include <thread>

#include "Packer.h"
#include "app/AppFacade.h"
#include "dev/ContentServer.h"
#include "dev/EchoServer.h"
#include "update/ContentSignature.h"
#include "dev/FolderWatcher.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "update/GameManager.h"

namespace hearth {

namespace fs = std::filesystem;

namespace {

constexpr auto SIGNAL_POLL = std::chrono::milliseconds(100);  // how often serve looks at the flag
constexpr double WATCH_SECONDS = 0.5;  // how often --watch looks for edits, in unscaled game time

volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void OnStopSignal(int) { gStopRequested = 1; }

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int Fail(int code, const std::string& why) {
    std::fprintf(stderr, "hearth: %s\n", why.c_str());
    return code;
}

// The folder as a full path without "." or a trailing "/" ("demo/" and "." have names too).
fs::path FullFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(folder), ec);
    if (ec) full = fs::absolute(folder).lexically_normal();
    if (full.filename().empty()) full = full.parent_path();
    return full;
}

// build/dev/<game> in the folder that holds the game (a repository's build folder for a game
// kept in it), whatever folder the command was started in.
fs::path DefaultBuildFolder(const fs::path& gameDir) {
    fs::path game = FullFolder(gameDir);
    std::string name = game.filename().string();
    return game.parent_path() / "build" / "dev" / (name.empty() ? "game" : name);
}

// Makes `to` hold what `from` holds: files that differ are replaced (written beside, then
// renamed over, so the server never sends half a file), files `from` lacks are removed.
bool MirrorFolder(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    std::set<std::string> kept;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path rel = it->path().lexically_relative(from);
        kept.insert(rel.generic_string());
        const fs::path target = to / rel;
        if (fs::exists(target) && ReadAll(target) == ReadAll(it->path())) continue;
        fs::create_directories(target.parent_path(), ec);
        const fs::path temp = target.string() + ".dev-tmp";
        fs::copy_file(it->path(), temp, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(temp, target, ec);
        if (ec) {
            error = "cannot update " + target.string() + ": " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = "cannot read " + from.string() + ": " + ec.message();
        return false;
    }
    std::vector<fs::path> gone;
    for (fs::recursive_directory_iterator it(to, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !kept.count(it->path().lexically_relative(to).generic_string()))
            gone.push_back(it->path());
    for (const fs::path& path : gone) fs::remove(path, ec);
    return true;
}

// --watch: between frames, every WATCH_SECONDS, looks for edits under the game folder. After one
// the game is packed again into a folder of its own and only its server tree replaces the served
// one: the package stays as installed, as on a phone, so the running host meets the edit as an
// update. The host restarts the game through its own restart path (GameManager::ExitGame: the
// Lua state goes, the configuration and the manifests are fetched from the dev server again,
// what changed is downloaded into the cache folder, "Startup" runs main.lua again). A pack that
// fails leaves the last good one served.
class LiveReload {
public:
    LiveReload(pack::PackOptions options, const fs::path& build)
        : mOptions(std::move(options)), mServed(build / "server"), mWatcher(mOptions.gameDir, build) {
        mOptions.outDir = build / "repack";
    }

    void OnFrame() {
        const double now = engine::Time::UnscaledElapsed();
        if (now < mNextPoll) return;
        mNextPoll = now + WATCH_SECONDS;
        std::vector<std::string> changed = mWatcher.Poll();
        if (changed.empty()) return;
        std::string what = changed.front();
        if (changed.size() > 1) what += " and " + std::to_string(changed.size() - 1) + " more";
        engine::Log::Info("dev: changed " + what + "; packing again");
        std::ostringstream progress;
        std::string error;
        if (!pack::ClaimOutputFolder(mOptions.outDir, std::cerr) || !pack::Pack(mOptions, progress, std::cerr)) {
            engine::Log::Error("dev: packing failed; the server keeps the last good pack");
            return;
        }
        if (!MirrorFolder(mOptions.outDir / "server", mServed, error)) {
            engine::Log::Error("dev: " + error);
            return;
        }
        GameManager* game = AppFacade::Instance().GetManager<GameManager>();
        if (!game) {
            engine::Log::Error("dev: no update controller to restart the game with");
            return;
        }
        engine::Log::Info("dev: packed again; restarting the game");
        game->ExitGame();
    }

private:
    pack::PackOptions mOptions;
    fs::path mServed;
    dev::FolderWatcher mWatcher;
    double mNextPoll = 0;
};

// Runs until SIGINT or SIGTERM (or until the server stops by itself), then stops the server.
// The caller's ready line leaves only once the handlers are in place: a signal sent on seeing
// it ends the server cleanly instead of killing it.
template <class Server>
void WaitForStopSignal(Server& server) {
    gStopRequested = 0;
    struct sigaction action {
    }, oldInt{}, oldTerm{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    std::fflush(stdout);
    while (!gStopRequested && server.IsRunning()) std::this_thread::sleep_for(SIGNAL_POLL);
    server.Stop();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

}  // namespace

int RunServe(const ServeOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(options.root, ec)) return Fail(2, "serve: no such folder: " + options.root);
    dev::ContentServer server;
    if (!options.faultsPath.empty()) {
        std::vector<dev::FaultRule> rules;
        std::string error;
        if (!dev::ContentServer::LoadFaults(options.faultsPath, rules, error)) return Fail(2, "serve: " + error);
        server.SetFaults(std::move(rules));
    }
    std::string error;
    if (!server.Start(options.root, options.port, error)) return Fail(1, "serve: " + error);
    std::printf("serving %s at %s/\n", options.root.c_str(), server.BaseUrl().c_str());
    WaitForStopSignal(server);
    return 0;
}

int RunEcho(const EchoOptions& options) {
    dev::EchoServer server;
    if (!options.faultsPath.empty()) {
        dev::EchoFaults faults;
        std::string error;
        if (!dev::EchoServer::LoadFaults(options.faultsPath, faults, error)) return Fail(2, "echo: " + error);
        server.SetFaults(faults);
    }
    std::string error;
    if (!server.Start(options.port, error)) return Fail(1, "echo: " + error);
    std::printf("echoing frames at 127.0.0.1:%d\n", server.Port());
    WaitForStopSignal(server);
    return 0;
}

int RunDev(const DevOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(options.gameDir, ec)) return Fail(2, "dev: no such game folder: " + options.gameDir);
    const fs::path build = options.buildDir.empty() ? DefaultBuildFolder(options.gameDir) : fs::path(options.buildDir);
    const fs::path serverTree = build / "server";
    const fs::path dataDir = build / "data";

    // The server needs its folder before the first pack writes into it, and the packer accepts
    // only its own output folders: claim the folder first.
    if (!pack::ClaimOutputFolder(build, std::cerr)) return 1;
    fs::create_directories(serverTree, ec);
    if (ec) return Fail(1, "dev: cannot create " + serverTree.string() + ": " + ec.message());
    dev::ContentServer server;
    std::string error;
    if (!server.Start(serverTree.string(), 0, error)) return Fail(1, "dev: " + error);

    // The game's own server stand-in, when its settings ask for one: listening before the pack,
    // so the package names the port it really answers on. A settings file that cannot say is
    // left to the packer, which names the fault.
    pack::PackOptions packOptions;
    int echoPort = -1;
    if (!pack::ReadEchoPort(options.gameDir, echoPort, error)) echoPort = -1;
    if (options.echoPort >= 0) echoPort = options.echoPort;
    dev::EchoServer echo;
    if (echoPort >= 0) {
        if (!echo.Start(echoPort, error)) return Fail(1, "dev: echo: " + error);
        packOptions.echoPort = echo.Port();
    }

    packOptions.gameDir = options.gameDir;
    packOptions.outDir = build;
    packOptions.serverUrl = server.BaseUrl();
    // A throwaway key: developers run the signed path, and no key of theirs is needed or kept.
    std::string keyError;
    packOptions.signingSeed = ContentSignature::NewSeed(keyError);
    if (packOptions.signingSeed.empty()) return Fail(1, "dev: " + keyError);
    std::ostringstream progress;  // the packer's summary; dev prints its own line
    if (!pack::Pack(packOptions, progress, std::cerr)) return Fail(1, "dev: packing " + options.gameDir + " failed");
    std::printf("dev: packed %s into %s\n", options.gameDir.c_str(), build.string().c_str());
    std::printf("dev: serving %s at %s/\n", serverTree.string().c_str(), server.BaseUrl().c_str());
    if (echo.IsRunning()) std::printf("dev: echoing frames at 127.0.0.1:%d\n", echo.Port());

    const bool kept = options.keep && fs::is_directory(dataDir, ec);
    if (!kept) {
        fs::remove_all(dataDir, ec);
        if (ec) return Fail(1, "dev: cannot clear " + dataDir.string() + ": " + ec.message());
        fs::create_directories(dataDir, ec);
        if (ec) return Fail(1, "dev: cannot create " + dataDir.string() + ": " + ec.message());
    }
    std::printf("dev: data folder %s (%s)\n", dataDir.string().c_str(), kept ? "kept" : "fresh");
    std::fflush(stdout);

    LaunchOptions launch = options.launch;
    launch.packageDir = (build / "package").string();
    launch.dataDir = dataDir.string();
    launch.showStartupErrors = true;
    std::unique_ptr<LiveReload> reload;
    if (options.watch) {
        reload = std::make_unique<LiveReload>(packOptions, build);
        launch.everyFrame = [&reload] { reload->OnFrame(); };
        launch.endOnStartupError = false;  // an edit may fix it
        std::printf("dev: watching %s for edits\n", options.gameDir.c_str());
        std::fflush(stdout);
    }
    const int code = Launcher::Run(launch);
    echo.Stop();
    server.Stop();
    return code;
}

}  // namespace hearth
