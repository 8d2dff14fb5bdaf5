#include "app/Launcher.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/HostComponents.h"
#include "engine/AppFacts.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PackagedData.h"
#include "engine/Preferences.h"
#include "engine/SceneList.h"

namespace hearth {

using namespace hearth::engine;

namespace {
int Fail(const std::string& reason) {
    std::fprintf(stderr, "hearth: %s\n", reason.c_str());
    return 1;
}
} // namespace

int Launcher::Run(const LaunchOptions& options) {
    if (!options.logPath.empty() && !Log::SetFile(options.logPath))
        return Fail("cannot open log file " + options.logPath);

    AppFacts& facts = AppFacts::Shared();
    if (!options.devicePath.empty() && !facts.LoadProfile(options.devicePath))
        return Fail("bad device profile " + options.devicePath);

    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec || !std::filesystem::is_directory(options.dataDir))
        return Fail("cannot create the data folder " + options.dataDir);
    facts.SetPersistentDataPath(std::filesystem::absolute(options.dataDir).lexically_normal().string());
    std::string package = options.packageDir.find("://") != std::string::npos
                              ? options.packageDir
                              : std::filesystem::absolute(options.packageDir).lexically_normal().string();
    facts.SetStreamingAssetsPath(package);

    Preferences::Shared().Open(facts.PersistentDataPath());
    PackagedData::Shared().Initialize(package);

    RegisterEngineComponents();
    RegisterHostComponents();

    Engine engine;
    Log::Info(options.headless ? "render backend: headless" : "render backend: headless (no window backend in this build)");
    SceneList::Install(engine, {"FirstScene"});
    if (!engine.LoadScene(0)) return Fail("the first scene failed to load");

    RunOptions run;
    run.maxFrames = options.frames;
    run.fixedDt = options.fixedDt;
    // Deterministic headless runs go as fast as they can; everything else keeps real pace.
    run.pace = !(options.headless && options.fixedDt > 0);
    long long frames = engine.Run(run);
    Log::Info("stopped after " + std::to_string(frames) + " frames");

    engine.Clear();
    Preferences::Shared().Save();
    Log::SetFile("");
    return 0;
}

} // namespace hearth
