#include "boot/Launcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/Util.h"
#include "boot/HostComponents.h"
#include "boot/StartupError.h"
#include "engine/AppFacts.h"
#include "engine/AudioSystem.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/GlRenderBackend.h"
#include "engine/Input.h"
#include "engine/InputScript.h"
#include "engine/Log.h"
#include "engine/MoviePlayer.h"
#include "engine/NullRenderBackend.h"
#include "engine/PackagedData.h"
#include "engine/Preferences.h"
#include "engine/Renderer.h"
#include "engine/SceneList.h"
#include "engine/VideoDecoder.h"

namespace hearth {

using namespace hearth::engine;

namespace {
// The random numbers of a run with a fixed frame time (Util.RandomInt, Util.Random) start from
// this seed, so such a run repeats like its clock does.
constexpr std::uint64_t FIXED_RUN_SEED = 20241;

int Fail(const std::string& reason) {
    std::fprintf(stderr, "hearth: %s\n", reason.c_str());
    return 1;
}
}  // namespace

int Launcher::Run(const LaunchOptions& options) {
    if (!options.logPath.empty() && !Log::SetFile(options.logPath))
        return Fail("cannot open log file " + options.logPath);

    AppFacts& facts = AppFacts::Shared();
    if (!options.devicePath.empty() && !facts.LoadProfile(options.devicePath))
        return Fail("bad device profile " + options.devicePath);
    // The window or surface is the screen: the UI lays itself out for what is really drawn.
    facts.SetScreenSize(options.width, options.height);
    std::optional<InputScript> injected;
    if (!options.inputPath.empty()) {
        std::string error;
        injected = InputScript::Load(options.inputPath, error);
        if (!injected) return Fail(error);
    }

    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (ec || !std::filesystem::is_directory(options.dataDir))
        return Fail("cannot create the data folder " + options.dataDir);
    facts.SetWritableDataPath(std::filesystem::absolute(options.dataDir).lexically_normal().string());
    std::string package = options.packageDir.find("://") != std::string::npos
                              ? options.packageDir
                              : std::filesystem::absolute(options.packageDir).lexically_normal().string();
    facts.SetPackagedDataPath(package);

    Preferences::Shared().Open(facts.WritableDataPath());
    PackagedData::Shared().Initialize(package);

    RegisterEngineComponents();
    RegisterHostComponents();

    Engine engine;
    RenderBackendOptions backendOptions;
    backendOptions.width = facts.ScreenWidth();
    backendOptions.height = facts.ScreenHeight();
    backendOptions.headless = options.headless;
    std::string backendError;
    std::unique_ptr<RenderBackend> backend = GlRenderBackend::Create(backendOptions, backendError);
    if (!backend) {
        // A window or a screenshot needs GL; a headless run that shows nothing can do without.
        if (!options.headless || !options.screenshots.empty()) return Fail("render backend: " + backendError);
        Log::Warn("render backend: no GL (" + backendError + "); drawing nothing");
        backend = std::make_unique<NullRenderBackend>(backendOptions.width, backendOptions.height);
    }
    Log::Info("render backend: " + backend->Describe());
    Renderer& renderer = engine.GetService<Renderer>();
    renderer.SetBackend(std::move(backend));
    // Sound: the device with a window, the silent backend (same clip timing) headless; opened
    // with the first clip or voice (a device can take a tenth of a second to open or to fail).
    engine.GetService<AudioSystem>().OpenOnFirstUse(options.headless ? AudioOutput::Silent : AudioOutput::Mixer);
    // Movies decode the same way with a window or without (a screenshot shows their frame).
    engine.GetService<MoviePlayer>();
    Log::Info("movie decoder: " + VideoDecoder::Describe());
    if (injected) injected->Install(engine.GetService<Input>());
    for (const LaunchOptions::Screenshot& shot : options.screenshots) renderer.RequestScreenshot(shot.path, shot.frame);
    SceneList::Install(engine, {"FirstScene"});
    StartupError::SetAlwaysShown(options.showStartupErrors);
    StartupError::Clear();
    if (options.fixedDt > 0) Util::SeedRandom(FIXED_RUN_SEED);
    if (!engine.LoadScene(0)) return Fail("the first scene failed to load");
    // Headless, nobody looks at the screen: after a failed start the run is over once the
    // screenshot (which shows the message) is taken.
    if (options.everyFrame) engine.AddStageHook(Stage::Input, options.everyFrame);
    if (options.headless && options.endOnStartupError)
        engine.AddStageHook(Stage::Input, [&engine, &renderer] {
            if (StartupError::Occurred() && renderer.GetScreenshotState() != Renderer::ScreenshotState::Pending)
                engine.RequestQuit();
        });

    RunOptions run;
    run.maxFrames = options.frames;
    run.fixedDt = options.fixedDt;
    // Deterministic headless runs go as fast as they can; everything else keeps real pace.
    run.pace = !(options.headless && options.fixedDt > 0);
    // Until the game's main starts (the Lua host lets go), boot's waits on the network and on
    // workers end with the work rather than with the frame period.
    engine.HoldPacing(true);
    long long frames = engine.Run(run);
    Log::Info("stopped after " + std::to_string(frames) + " frames");
    Renderer::ScreenshotState shot = renderer.GetScreenshotState();

    engine.Clear();
    Preferences::Shared().Save();
    Log::SetFile("");
    if (shot == Renderer::ScreenshotState::Pending) {
        long long last = 0;
        for (const LaunchOptions::Screenshot& s : options.screenshots) last = std::max(last, s.frame);
        return Fail("screenshot: the run ended before frame " + std::to_string(last));
    }
    if (shot == Renderer::ScreenshotState::Failed) {
        std::string missing;
        for (const LaunchOptions::Screenshot& s : options.screenshots)
            if (!std::filesystem::exists(s.path)) missing += (missing.empty() ? "" : ", ") + s.path;
        return Fail("screenshot: " + missing + " was not written");
    }
    if (StartupError::Occurred()) {
        std::fprintf(stderr, "hearth: the game failed to start (Lua error above)\n");
        return StartupError::EXIT_CODE;
    }
    return 0;
}

}  // namespace hearth
