#include "CommandLine.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/Spelling.h"

namespace hearth {

namespace {

// The options shared by run and dev, as both usage texts show them.
constexpr const char* RUN_OPTIONS =
    "  --headless        no window: GL drawing offscreen\n"
    "  --frames N        stop after N frames\n"
    "  --fixed-dt S      advance the clock by S seconds per frame; the random numbers start\n"
    "                    from a fixed seed too (deterministic runs)\n"
    "  --device FILE     device profile JSON (platform, identifier, systemLanguage, ...)\n"
    "  --log FILE        also write the log to FILE\n"
    "  --size WxH        window or surface size in pixels (default: the device screen, 720x1280)\n"
    "  --screenshot FILE[@FRAME]\n"
    "                    write a PNG of frame FRAME (default: the last of --frames); give it\n"
    "                    once per picture to take several in one run\n"
    "  --input FILE      injected pointer and key events by frame (JSON, docs/formats.md)\n"
    "  --native FILE     scripted native side: replies per native method, calls logged\n"
    "                    (JSON, docs/native.md); without it the default plugins serve\n"
    "  --timeout S       past S seconds of wall time print where Lua was and exit 124\n"
    "  -h, --help        this text\n";

constexpr const char* EXIT_CODES =
    "exit status: 0 normal end; 1 a set-up problem (reason on stderr); 2 a bad command line or a\n"
    "missing --package folder; 3 the game failed to start (a Lua error in main.lua or main); 124\n"
    "--timeout passed\n";

struct CommandHelp {
    const char* command;
    std::string text;
};

const std::vector<CommandHelp>& CommandHelps() {
    static const std::vector<CommandHelp> helps = {
        {"run", std::string("usage: hearth run --package DIR --data DIR [options]\n"
                            "\n"
                            "Runs the host: --package is the packaged data folder (Setting.xml, ab.zip, ab/) or a\n"
                            "\"://\" location such as file:///..., --data the writable data folder (created).\n"
                            "\n"
                            "options:\n") +
                    RUN_OPTIONS + "\n" + EXIT_CODES},
        {"dev", std::string("usage: hearth dev GAMEDIR [run options] [--keep] [--build DIR] [--watch] [--echo-port N]\n"
                            "\n"
                            "Packs GAMEDIR, serves its server tree on a free loopback port, writes a package whose\n"
                            "settings point at it and runs the host on it with a data folder of its own. A Lua error\n"
                            "at start-up is shown on screen. When settings.xml has <echo port=\"N\"/>, the echo game\n"
                            "server (hearth echo) answers on 127.0.0.1:N meanwhile.\n"
                            "\n"
                            "options:\n"
                            "  --build DIR       where to pack (default: build/dev/<game> beside GAMEDIR, in the\n"
                            "                    folder that holds the game)\n"
                            "  --keep            keep DIR/data from the last run (no first install)\n"
                            "  --watch           keep the window open; an edit under GAMEDIR is packed again, the\n"
                            "                    host downloads it as an update and restarts the game\n"
                            "  --echo-port N     the echo game server's port instead of settings.xml's (0: a free\n"
                            "                    one); the package's Setting.xml names the port it answers on\n") +
                    RUN_OPTIONS + "\n" + EXIT_CODES},
        {"exec", "usage: hearth exec SCRIPT.lua [--package DIR] [--data DIR] [--frames N] [--fixed-dt S]\n"
                 "                         [--device FILE] [--native FILE] [--timeout S]\n"
                 "\n"
                 "Runs a Lua file in a headless host with the whole binding surface and without the update\n"
                 "flow (docs/lua.md). Bundles come from --package only; without it none are opened.\n"
                 "\n"
                 "options:\n"
                 "  --package DIR     packaged data folder whose ab/ bundles the script may load\n"
                 "  --data DIR        writable data folder (default: a temporary one)\n"
                 "  --frames N        frames to run after the script (default 0)\n"
                 "  --fixed-dt S      seconds per frame (default 1/60)\n"
                 "  --device FILE     device profile JSON\n"
                 "  --native FILE     scripted native side (JSON, docs/native.md)\n"
                 "  --timeout S       past S seconds of wall time print where Lua was and exit 124\n"
                 "  -h, --help        this text\n"
                 "\n"
                 "exit status: 0 normal end; 1 a Lua error; the code given to Engine.Application.Quit;\n"
                 "2 a bad command line or a missing --package folder; 124 --timeout passed\n"},
        {"serve", "usage: hearth serve DIR [--port N] [--faults FILE.json]\n"
                  "\n"
                  "Serves DIR over HTTP on 127.0.0.1 until interrupted (a content server for development).\n"
                  "\n"
                  "options:\n"
                  "  --port N          the port (default 8000; 0: a free one, printed)\n"
                  "  --faults FILE     fault rules: statuses, drops, delays (JSON, docs/formats.md)\n"
                  "  -h, --help        this text\n"},
        {"echo", "usage: hearth echo [--port N] [--faults FILE.json]\n"
                 "\n"
                 "A game server for development on 127.0.0.1: it reads frames (a 2-byte big-endian length,\n"
                 "then the body) and sends each back, until interrupted (docs/content.md).\n"
                 "\n"
                 "options:\n"
                 "  --port N          the port (default 9000; 0: a free one, printed)\n"
                 "  --faults FILE     fault rules: split, merge, drop, delay (JSON, docs/content.md)\n"
                 "  -h, --help        this text\n"},
        {"lua-api", "usage: hearth lua-api [FILE]\n"
                    "\n"
                    "Writes the Lua API reference (Markdown) of every bound class and member to FILE, or to\n"
                    "standard output.\n"
                    "\n"
                    "options:\n"
                    "  -h, --help        this text\n"},
    };
    return helps;
}

}  // namespace

const char* UsageText() {
    return "usage: hearth run --package DIR --data DIR [options]   run the host\n"
           "       hearth dev GAMEDIR [options]                    pack, serve and run a game folder\n"
           "       hearth exec SCRIPT.lua [options]                run a Lua file headless\n"
           "       hearth serve DIR [--port N]                     a content server on 127.0.0.1\n"
           "       hearth echo [--port N]                          a game server on 127.0.0.1 echoing frames\n"
           "       hearth lua-api [FILE]                           the Lua API reference\n"
           "\n"
           "hearth COMMAND --help (or hearth help COMMAND) shows a command's options.\n";
}

std::string CommandUsage(const std::string& command) {
    for (const CommandHelp& help : CommandHelps())
        if (command == help.command) return help.text;
    return UsageText();
}

namespace {
bool ParseInt(const std::string& text, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}
// "720x1280": two whole numbers from 1 to 16384.
bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}
bool ParseDouble(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// The value after option args[i] (moving i onto it), or null with `error` set when there is none.
const std::string* NextValue(const std::vector<std::string>& args, std::size_t& i, const char* what,
                             std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs " + what;
        return nullptr;
    }
    return &args[++i];
}

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// The option names each command accepts, for "did you mean" hints.
const std::vector<std::string_view> SHARED_OPTIONS = {"--package", "--data",     "--device",  "--native",
                                                      "--frames",  "--fixed-dt", "--timeout", "--help"};
const std::vector<std::string_view> RUN_ONLY_OPTIONS = {"--headless", "--log", "--size", "--screenshot", "--input"};
const std::vector<std::string_view> DEV_ONLY_OPTIONS = {"--keep", "--build", "--watch", "--echo-port"};
const std::vector<std::string_view> SERVE_OPTIONS = {"--port", "--faults", "--help"};
const std::vector<std::string_view> LUA_API_OPTIONS = {"--help"};

std::vector<std::string_view> Join(std::initializer_list<const std::vector<std::string_view>*> lists) {
    std::vector<std::string_view> all;
    for (const auto* list : lists) all.insert(all.end(), list->begin(), list->end());
    return all;
}

// `unknown option "--frame" (did you mean --frames?)`, the hint when one is near enough.
std::string UnknownOption(const std::string& a, const std::vector<std::string_view>& known) {
    std::string error = "unknown option \"" + a + "\"";
    std::string nearest = engine::NearestOption(a, known);
    if (!nearest.empty()) error += " (did you mean " + nearest + "?)";
    return error;
}

// A word that is no option into `slot`, which takes one; false with `error` set for an unknown
// option (among `known`) or a second word (`onlyOne` says why).
bool TakeOperand(const std::string& a, std::string& slot, const char* onlyOne,
                 const std::vector<std::string_view>& known, std::string& error) {
    if (!a.empty() && a[0] == '-') {
        error = UnknownOption(a, known);
        return false;
    }
    if (!slot.empty()) {
        error = std::string(onlyOne) + "; \"" + a + "\" is a second one";
        return false;
    }
    slot = a;
    return true;
}

// A package folder must be there: a run on a mistyped path would only show a preload view that
// never ends. A "://" location is checked by the host when it reads it, except a file:// one,
// whose folder is local.
bool CheckPackage(const std::string& package, std::string& error) {
    if (package.empty()) return true;
    std::string folder = package;
    if (folder.rfind("file://", 0) == 0)
        folder = folder.substr(7);
    else if (folder.find("://") != std::string::npos)
        return true;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    error = "--package: no such folder: " + package;
    return false;
}

// The longest --timeout: about 11 days, far from any clock overflow.
constexpr double MAX_TIMEOUT_SECONDS = 1e6;

// The options "run" and "exec" share. Returns true when `a` was one of them (with `error` set
// when its value is bad), false when it is not one of them.
struct SharedOptions {
    std::string* packageDir;
    std::string* dataDir;
    std::string* devicePath;
    std::string* nativePath;
    long long* frames;
    long long minFrames;
    double* fixedDt;
    double* timeout;
};

bool ParseSharedOption(const std::vector<std::string>& args, std::size_t& i, const SharedOptions& o,
                       std::string& error) {
    const std::string& a = args[i];
    auto value = [&](const char* what) { return NextValue(args, i, what, error); };
    std::string* path = a == "--package"  ? o.packageDir
                        : a == "--data"   ? o.dataDir
                        : a == "--device" ? o.devicePath
                        : a == "--native" ? o.nativePath
                                          : nullptr;
    if (path) {
        if (const std::string* v = value("a path")) *path = *v;
        return true;
    }
    if (a == "--frames") {
        const std::string* v = value("a frame count");
        if (v && (!ParseInt(*v, *o.frames) || *o.frames < o.minFrames))
            error = o.minFrames > 0 ? "--frames needs a positive whole number, not \"" + *v + "\""
                                    : "--frames needs a whole number of frames, not \"" + *v + "\"";
        return true;
    }
    if (a == "--fixed-dt") {
        const std::string* v = value("seconds");
        if (v && (!ParseDouble(*v, *o.fixedDt) || !(*o.fixedDt > 0) || *o.fixedDt > 10))
            error = "--fixed-dt needs seconds between 0 and 10, not \"" + *v + "\"";
        return true;
    }
    if (a == "--timeout") {
        const std::string* v = value("seconds");
        if (v && (!ParseDouble(*v, *o.timeout) || !(*o.timeout > 0) || *o.timeout > MAX_TIMEOUT_SECONDS))
            error = "--timeout needs seconds above 0 (up to 1000000), not \"" + *v + "\"";
        return true;
    }
    return false;
}

// hearth exec SCRIPT.lua [--package DIR] [--data DIR] [--frames N] [--fixed-dt S] [--device FILE]
bool ParseExec(const std::vector<std::string>& args, CommandLine& cl, std::string& error) {
    ExecOptions& o = cl.exec;
    const SharedOptions shared{&o.packageDir, &o.dataDir, &o.devicePath, &cl.nativePath,
                               &o.frames,     0,          &o.fixedDt,    &cl.timeout};
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (IsHelp(args[i])) {
            cl.helpTopic = cl.command;
            cl.command = "help";
            return true;
        }
        if (ParseSharedOption(args, i, shared, error)) {
            if (!error.empty()) return false;
            continue;
        }
        if (!TakeOperand(args[i], o.script, "exec runs one script", SHARED_OPTIONS, error)) return false;
    }
    if (o.script.empty()) {
        error = "exec needs a Lua script";
        return false;
    }
    return CheckPackage(o.packageDir, error);
}

// The options the servers share: --port N and --faults FILE. Returns true when `a` was one of
// them (with `error` set when its value is bad), false when it is not one of them.
bool ParseServerOption(const std::vector<std::string>& args, std::size_t& i, int& port, std::string& faultsPath,
                       std::string& error) {
    const std::string& a = args[i];
    if (a == "--port") {
        const std::string* v = NextValue(args, i, "a port number", error);
        long long number = 0;
        if (v && (!ParseInt(*v, number) || number < 0 || number > 65535))
            error = "--port needs a port number from 0 to 65535, not \"" + *v + "\"";
        if (error.empty()) port = static_cast<int>(number);
        return true;
    }
    if (a == "--faults") {
        if (const std::string* v = NextValue(args, i, "a JSON file", error)) faultsPath = *v;
        return true;
    }
    return false;
}

// hearth serve DIR [--port N] [--faults FILE.json]
bool ParseServe(const std::vector<std::string>& args, CommandLine& cl, std::string& error) {
    ServeOptions& o = cl.serve;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsHelp(a)) {
            cl.helpTopic = cl.command;
            cl.command = "help";
            return true;
        }
        if (ParseServerOption(args, i, o.port, o.faultsPath, error)) {
            if (!error.empty()) return false;
            continue;
        }
        if (!TakeOperand(a, o.root, "serve serves one folder", SERVE_OPTIONS, error)) return false;
    }
    if (o.root.empty()) {
        error = "serve needs a folder to serve";
        return false;
    }
    return true;
}

// hearth echo [--port N] [--faults FILE.json]
bool ParseEcho(const std::vector<std::string>& args, CommandLine& cl, std::string& error) {
    EchoOptions& o = cl.echo;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (IsHelp(args[i])) {
            cl.helpTopic = cl.command;
            cl.command = "help";
            return true;
        }
        if (ParseServerOption(args, i, o.port, o.faultsPath, error)) {
            if (!error.empty()) return false;
            continue;
        }
        error = !args[i].empty() && args[i][0] == '-' ? UnknownOption(args[i], SERVE_OPTIONS)
                                                      : "echo takes no operand; \"" + args[i] + "\" is one";
        return false;
    }
    return true;
}

// hearth run --package DIR --data DIR [options], and hearth dev GAMEDIR [options] (the run
// options without the folders, plus --keep and --build).
bool ParseRun(const std::vector<std::string>& args, CommandLine& cl, std::string& error) {
    const bool dev = cl.command == "dev";
    LaunchOptions& o = cl.launch;
    const SharedOptions shared{&o.packageDir, &o.dataDir, &o.devicePath, &cl.nativePath,
                               &o.frames,     1,          &o.fixedDt,    &cl.timeout};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) { return NextValue(args, i, what, error); };
        if (IsHelp(a)) {
            cl.helpTopic = cl.command;
            cl.command = "help";
            return true;
        }
        if (dev && (a == "--package" || a == "--data")) {
            error = "dev makes its own " + a.substr(2) + " folder (under --build DIR)";
            return false;
        }
        if (ParseSharedOption(args, i, shared, error)) {
            if (!error.empty()) return false;
            continue;
        }
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--log") {
            const std::string* v = value("a path");
            if (!v) return false;
            o.logPath = *v;
        } else if (a == "--size") {
            const std::string* v = value("WxH");
            if (!v) return false;
            if (!ParseSize(*v, o.width, o.height)) {
                error = "--size needs WxH in pixels (1 to 16384 each), not \"" + *v + "\"";
                return false;
            }
        } else if (a == "--screenshot") {
            const std::string* v = value("FILE[@FRAME]");
            if (!v) return false;
            // The frame is what follows the last "@", when that is a number.
            auto at = v->rfind('@');
            LaunchOptions::Screenshot shot;
            if (at != std::string::npos && ParseInt(v->substr(at + 1), shot.frame)) {
                if (shot.frame < 1) {
                    error = "--screenshot frame must be 1 or more, not \"" + v->substr(at + 1) + "\"";
                    return false;
                }
                shot.path = v->substr(0, at);
            } else {
                shot.path = *v;
                shot.frame = 0;
            }
            if (shot.path.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
            o.screenshots.push_back(std::move(shot));
        } else if (a == "--input") {
            const std::string* v = value("a JSON file");
            if (!v) return false;
            o.inputPath = *v;
        } else if (dev && a == "--keep") {
            cl.dev.keep = true;
        } else if (dev && a == "--build") {
            const std::string* v = value("a folder");
            if (!v) return false;
            cl.dev.buildDir = *v;
        } else if (dev && a == "--watch") {
            cl.dev.watch = true;
        } else if (dev && a == "--echo-port") {
            const std::string* v = value("a port number");
            long long number = 0;
            if (!v) return false;
            if (!ParseInt(*v, number) || number < 0 || number > 65535) {
                error = "--echo-port needs a port number from 0 to 65535, not \"" + *v + "\"";
                return false;
            }
            cl.dev.echoPort = static_cast<int>(number);
        } else if (dev) {
            static const auto known = [] {
                std::vector<std::string_view> all = Join({&SHARED_OPTIONS, &RUN_ONLY_OPTIONS, &DEV_ONLY_OPTIONS});
                std::erase_if(all, [](std::string_view n) { return n == "--package" || n == "--data"; });
                return all;
            }();
            if (!TakeOperand(a, cl.dev.gameDir, "dev runs one game folder", known, error)) return false;
        } else {
            static const auto known = Join({&SHARED_OPTIONS, &RUN_ONLY_OPTIONS});
            error = a.empty() || a[0] != '-'
                        ? "run takes no folder or file of its own (\"" + a + "\"); use --package DIR"
                        : UnknownOption(a, known);
            return false;
        }
    }
    for (LaunchOptions::Screenshot& shot : o.screenshots) {
        if (shot.frame == 0 && o.frames == 0) {
            error = "--screenshot FILE without @FRAME needs --frames N (it takes the last frame)";
            return false;
        }
        if (shot.frame == 0) shot.frame = o.frames;
        if (o.frames > 0 && shot.frame > o.frames) {
            error = "--screenshot frame " + std::to_string(shot.frame) + " comes after the last frame (--frames " +
                    std::to_string(o.frames) + ")";
            return false;
        }
    }
    if (dev) {
        if (cl.dev.gameDir.empty()) {
            error = "dev needs a game folder";
            return false;
        }
        cl.dev.launch = o;
        return true;
    }
    if (o.packageDir.empty()) {
        error = "run needs --package DIR";
        return false;
    }
    if (o.dataDir.empty()) {
        error = "run needs --data DIR";
        return false;
    }
    return CheckPackage(o.packageDir, error);
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    if (args.empty()) {
        error = "missing command (try: hearth run --package DIR --data DIR)";
        return std::nullopt;
    }
    cl.command = args[0];
    if (cl.command == "help" || IsHelp(cl.command)) {
        cl.command = "help";
        if (args.size() > 1) cl.helpTopic = args[1];
        return cl;
    }
    if (cl.command == "exec") return ParseExec(args, cl, error) ? std::optional<CommandLine>(cl) : std::nullopt;
    if (cl.command == "lua-api") {
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (IsHelp(args[i])) {
                cl.helpTopic = cl.command;
                cl.command = "help";
                return cl;
            }
            if (!TakeOperand(args[i], cl.outputPath, "lua-api writes one file", LUA_API_OPTIONS, error))
                return std::nullopt;
        }
        return cl;
    }
    if (cl.command == "serve") return ParseServe(args, cl, error) ? std::optional<CommandLine>(cl) : std::nullopt;
    if (cl.command == "echo") return ParseEcho(args, cl, error) ? std::optional<CommandLine>(cl) : std::nullopt;
    if (cl.command != "run" && cl.command != "dev") {
        error = "unknown command \"" + cl.command + "\"";
        std::string nearest = engine::NearestSpelling(cl.command, {"run", "dev", "exec", "serve", "lua-api", "help"});
        if (!nearest.empty()) error += " (did you mean " + nearest + "?)";
        return std::nullopt;
    }
    return ParseRun(args, cl, error) ? std::optional<CommandLine>(cl) : std::nullopt;
}

}  // namespace hearth
