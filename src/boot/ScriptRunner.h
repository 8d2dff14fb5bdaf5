#pragma once
// `hearth exec`: a headless host that runs one Lua file with the whole binding surface and
// without the update flow. The facade, layers and managers start as in a real boot, except the
// update controller; the managers that "Startup" initializes are initialized (the asset manager
// only with a package), the Lua host's bundles are opened from --package when given, then the
// script runs in the Lua host's state instead of "main.lua", then the frame loop runs for
// --frames frames (default none) or until Engine.Application.Quit(code).
//
// Exit code: a Lua error in the script prints its message and traceback on stderr and gives 1;
// otherwise 1 when a Lua error was logged during the frames (a callback, Update, ...), else the
// code given to Quit, else 0. Requires of the script's own modules also search its folder.
#include <string>

namespace hearth {

struct ExecOptions {
    std::string script;
    std::string packageDir;  // optional: the packaged data folder with ab/
    std::string dataDir;     // optional: writable data folder (default: a temporary one)
    std::string devicePath;  // optional: device profile
    long long frames = 0;
    double fixedDt = 1.0 / 60.0;
};

class ScriptRunner {
public:
    static int Run(const ExecOptions& options);
};

}  // namespace hearth
