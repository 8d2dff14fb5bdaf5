#include "DevCommands.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "Packer.h"
#include "dev/ContentServer.h"
#include "dev/EchoServer.h"
#include "update/ContentSignature.h"

namespace hearth {

namespace fs = std::filesystem;

namespace {

constexpr auto SIGNAL_POLL = std::chrono::milliseconds(100);  // how often serve looks at the flag

volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void OnStopSignal(int) { gStopRequested = 1; }

int Fail(int code, const std::string& why) {
    std::fprintf(stderr, "hearth: %s\n", why.c_str());
    return code;
}

// The folder's own name, also for "demo/" and ".".
std::string FolderName(const fs::path& folder) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(folder), ec);
    if (ec) full = folder.lexically_normal();
    std::string name = full.filename().string();
    if (name.empty()) name = full.parent_path().filename().string();
    return name.empty() ? "game" : name;
}

// Runs until SIGINT or SIGTERM (or until the server stops by itself), then stops the server.
template <class Server>
void WaitForStopSignal(Server& server) {
    std::fflush(stdout);
    gStopRequested = 0;
    struct sigaction action {}, oldInt{}, oldTerm{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    while (!gStopRequested && server.IsRunning()) std::this_thread::sleep_for(SIGNAL_POLL);
    server.Stop();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

} // namespace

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
    const fs::path build = options.buildDir.empty() ? fs::path("build") / "dev" / FolderName(options.gameDir)
                                                    : fs::path(options.buildDir);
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

    pack::PackOptions packOptions;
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
    const int code = Launcher::Run(launch);
    server.Stop();
    return code;
}

} // namespace hearth
