#pragma once
// Parsing of the hearth command line: "hearth <command> [options]".
#include <optional>
#include <string>
#include <vector>

#include "DevCommands.h"
#include "boot/Launcher.h"
#include "boot/ScriptRunner.h"

namespace hearth {

struct CommandLine {
    std::string command;    // "run", "exec", "lua-api", "serve", "echo", "dev", "help"
    std::string helpTopic;  // help: the command whose options to show (empty: all commands)
    LaunchOptions launch;   // run; dev (without the folders, which dev makes)
    ExecOptions exec;
    std::string outputPath;  // lua-api: the file to write (empty: standard output)
    std::string nativePath;  // run, exec, dev: scripted native side (--native FILE.json)
    double timeout = 0;      // run, exec, dev: --timeout S, seconds of wall time (0: none)
    ServeOptions serve;
    EchoOptions echo;
    DevOptions dev;  // its `launch` is a copy of `launch`
};

// Parses argv (without the program name); on a bad argument returns nullopt and sets `error`
// to a one-line reason (an unknown option names the nearest known one). `--help` or `-h`
// anywhere after a command, and "help COMMAND", give command "help" with that topic. A
// --package folder that does not exist is a bad argument.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

// The commands in brief.
const char* UsageText();
// One command's usage and options; UsageText() for an unknown one.
std::string CommandUsage(const std::string& command);

}  // namespace hearth
