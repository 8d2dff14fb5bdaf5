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
    std::string command;          // "run", "exec", "lua-api", "serve", "echo", "dev", "help"
    LaunchOptions launch;         // run; dev (without the folders, which dev makes)
    ExecOptions exec;
    std::string outputPath;       // lua-api: the file to write (empty: standard output)
    std::string nativePath;       // run, exec, dev: scripted native side (--native FILE.json)
    ServeOptions serve;
    EchoOptions echo;
    DevOptions dev;               // its `launch` is a copy of `launch`
};

// Parses argv (without the program name); on a bad argument returns nullopt and sets `error`
// to a one-line reason.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

} // namespace hearth
