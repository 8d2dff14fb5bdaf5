// The hearth executable: parses the command line and hands over to the launcher (or to the
// development commands).
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "platform/ScriptedPlugins.h"
#include "boot/LuaApiReference.h"
#include "script/LuaWatchdog.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto cl = hearth::ParseCommandLine(args, error);
    if (!cl) {
        std::fprintf(stderr, "hearth: %s\n", error.c_str());
        return 2;
    }
    if (cl->command == "help") {
        std::fputs(cl->helpTopic.empty() ? hearth::UsageText() : hearth::CommandUsage(cl->helpTopic).c_str(), stdout);
        return 0;
    }
    // The limit counts from here: packing (dev) and start-up are part of the run.
    if (cl->timeout > 0) hearth::lua::LuaWatchdog::Arm(cl->timeout);
    if (!cl->nativePath.empty()) {
        // A native side that cannot be read stops start-up, naming the file and the place.
        if (!hearth::ScriptedPlugins::Install(cl->nativePath, error)) {
            std::fprintf(stderr, "hearth: %s\n", error.c_str());
            return 1;
        }
    }
    if (cl->command == "exec") return hearth::ScriptRunner::Run(cl->exec);
    if (cl->command == "lua-api") return hearth::WriteLuaApiReference(cl->outputPath);
    if (cl->command == "serve") return hearth::RunServe(cl->serve);
    if (cl->command == "echo") return hearth::RunEcho(cl->echo);
    if (cl->command == "dev") return hearth::RunDev(cl->dev);
    return hearth::Launcher::Run(cl->launch);
}
