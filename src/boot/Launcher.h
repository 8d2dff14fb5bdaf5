#pragma once
// Starts the host from parsed command-line options: log sink, device facts, folders,
// preferences, the engine with its first scene, then the frame loop.
#include <functional>
#include <string>
#include <vector>

namespace hearth {

struct LaunchOptions {
    std::string packageDir;  // packaged data folder (--package)
    std::string dataDir;     // writable data folder (--data)
    std::string devicePath;  // device profile JSON (--device)
    std::string logPath;     // log file (--log)
    bool headless = false;
    long long frames = 0;  // 0: until quit
    double fixedDt = 0;    // > 0: deterministic frame time
    int width = 0;         // --size WxH in pixels; 0: the device profile's screen
    int height = 0;
    struct Screenshot {
        std::string path;
        long long frame = 0;  // the frame (from 1) to take
    };
    std::vector<Screenshot> screenshots;  // --screenshot FILE[@FRAME], as often as given
    std::string inputPath;                // --input FILE.json: injected input events
    bool showStartupErrors = false;       // a Lua error at start shows on screen even without
                                          // AppConst::IsDebug (`hearth dev`)
    bool endOnStartupError = true;        // headless: stop after a failed start (the watching dev
                                          // loop waits for the fix instead)
    std::function<void()> everyFrame;     // at the input stage of every frame, before the game's
                                          // input (`hearth dev --watch` looks for edits there)
};

class Launcher {
public:
    // Runs the host to its end; returns the process exit code. Fatal set-up problems print a
    // one-line reason on stderr and return 1; a missing package folder returns 2. When the
    // latest start of the game failed with a Lua error (StartupError) the code is 3; a headless
    // run then stops once a requested screenshot is written (at once without one).
    static int Run(const LaunchOptions& options);
};

}  // namespace hearth
