#include "CommandLine.h"

#include <charconv>
#include <cstdlib>

namespace hearth {

const char* UsageText() {
    return "usage: hearth run --package DIR --data DIR [options]\n"
           "       hearth exec SCRIPT.lua [--package DIR] [--data DIR] [--frames N] [--fixed-dt S] [--device FILE]\n"
           "                         [--native FILE]\n"
           "       hearth lua-api [FILE]   (the Lua API reference, Markdown)\n"
           "       hearth serve DIR [--port N] [--faults FILE.json]\n"
           "                         (a content server on 127.0.0.1, default port 8000; 0: a free one)\n"
           "       hearth echo [--port N] [--faults FILE.json]\n"
           "                         (a game server on 127.0.0.1 echoing each frame, default port 9000)\n"
           "       hearth dev GAMEDIR [run options] [--keep] [--build DIR]\n"
           "                         (packs GAMEDIR into DIR (default build/dev/<name>), serves its server\n"
           "                         tree on a free loopback port and runs the host on it; --keep keeps\n"
           "                         DIR/data from the last run)\n"
           "options:\n"
           "  --headless        no window: GL drawing offscreen\n"
           "  --frames N        stop after N frames\n"
           "  --fixed-dt S      advance the clock by S seconds per frame (deterministic runs)\n"
           "  --device FILE     device profile JSON (platform, identifier, systemLanguage, ...)\n"
           "  --log FILE        also write the log to FILE\n"
           "  --size WxH        window or surface size in pixels (default: the device screen, 720x1280)\n"
           "  --screenshot FILE[@FRAME]\n"
           "                    write a PNG of frame FRAME (default: the last of --frames)\n"
           "  --input FILE      injected pointer and key events by frame (JSON, docs/formats.md)\n"
           "  --native FILE     scripted native side: replies per native method, calls logged\n"
           "                    (JSON, docs/native.md); without it the default plugins serve\n";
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

// A word that is no option into `slot`, which takes one; false with `error` set for an unknown
// option or a second word (`onlyOne` says why).
bool TakeOperand(const std::string& a, std::string& slot, const char* onlyOne, std::string& error) {
    if (!a.empty() && a[0] == '-') {
        error = "unknown option \"" + a + "\"";
        return false;
    }
    if (!slot.empty()) {
        error = std::string(onlyOne) + "; \"" + a + "\" is a second one";
        return false;
    }
    slot = a;
    return true;
}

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
};

bool ParseSharedOption(const std::vector<std::string>& args, std::size_t& i, const SharedOptions& o,
                       std::string& error) {
    const std::string& a = args[i];
    auto value = [&](const char* what) { return NextValue(args, i, what, error); };
    std::string* path = a == "--package" ? o.packageDir
                        : a == "--data"  ? o.dataDir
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
    return false;
}

// hearth exec SCRIPT.lua [--package DIR] [--data DIR] [--frames N] [--fixed-dt S] [--device FILE]
bool ParseExec(const std::vector<std::string>& args, CommandLine& cl, std::string& error) {
    ExecOptions& o = cl.exec;
    const SharedOptions shared{&o.packageDir, &o.dataDir, &o.devicePath, &cl.nativePath, &o.frames, 0, &o.fixedDt};
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (ParseSharedOption(args, i, shared, error)) {
            if (!error.empty()) return false;
            continue;
        }
        if (!TakeOperand(args[i], o.script, "exec runs one script", error)) return false;
    }
    if (o.script.empty()) {
        error = "exec needs a Lua script";
        return false;
    }
    return true;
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
        if (ParseServerOption(args, i, o.port, o.faultsPath, error)) {
            if (!error.empty()) return false;
            continue;
        }
        if (!TakeOperand(args[i], o.root, "serve serves one folder", error)) return false;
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
        if (ParseServerOption(args, i, o.port, o.faultsPath, error)) {
            if (!error.empty()) return false;
            continue;
        }
        error = args[i][0] == '-' ? "unknown option \"" + args[i] + "\"" : "echo takes no operand; \"" + args[i] + "\" is one";
        return false;
    }
    return true;
}

// hearth run --package DIR --data DIR [options], and hearth dev GAMEDIR [options] (the run
// options without the folders, plus --keep and --build).
bool ParseRun(const std::vector<std::string>& args, CommandLine& cl, std::string& error) {
    const bool dev = cl.command == "dev";
    LaunchOptions& o = cl.launch;
    const SharedOptions shared{&o.packageDir, &o.dataDir, &o.devicePath, &cl.nativePath, &o.frames, 1, &o.fixedDt};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) { return NextValue(args, i, what, error); };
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
        } else if (a == "--help" || a == "-h") {
            cl.command = "help";
            return true;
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
            long long frame = 0;
            if (at != std::string::npos && ParseInt(v->substr(at + 1), frame)) {
                if (frame < 1) {
                    error = "--screenshot frame must be 1 or more, not \"" + v->substr(at + 1) + "\"";
                    return false;
                }
                o.screenshotPath = v->substr(0, at);
                o.screenshotFrame = frame;
            } else {
                o.screenshotPath = *v;
                o.screenshotFrame = 0;
            }
            if (o.screenshotPath.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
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
        } else if (dev) {
            if (!TakeOperand(a, cl.dev.gameDir, "dev runs one game folder", error)) return false;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    if (!o.screenshotPath.empty()) {
        if (o.screenshotFrame == 0 && o.frames == 0) {
            error = "--screenshot FILE without @FRAME needs --frames N (it takes the last frame)";
            return false;
        }
        if (o.screenshotFrame == 0) o.screenshotFrame = o.frames;
        if (o.frames > 0 && o.screenshotFrame > o.frames) {
            error = "--screenshot frame " + std::to_string(o.screenshotFrame) + " comes after the last frame (--frames " +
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
    return true;
}

} // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    if (args.empty()) {
        error = "missing command (try: hearth run --package DIR --data DIR)";
        return std::nullopt;
    }
    cl.command = args[0];
    if (cl.command == "help" || cl.command == "--help" || cl.command == "-h") {
        cl.command = "help";
        return cl;
    }
    if (cl.command == "exec") return ParseExec(args, cl, error) ? std::optional<CommandLine>(cl) : std::nullopt;
    if (cl.command == "lua-api") {
        if (args.size() > 2) {
            error = "lua-api takes at most one output file";
            return std::nullopt;
        }
        if (args.size() == 2) cl.outputPath = args[1];
        return cl;
    }
    if (cl.command == "serve") return ParseServe(args, cl, error) ? std::optional<CommandLine>(cl) : std::nullopt;
    if (cl.command == "echo") return ParseEcho(args, cl, error) ? std::optional<CommandLine>(cl) : std::nullopt;
    if (cl.command != "run" && cl.command != "dev") {
        error = "unknown command \"" + cl.command + "\"";
        return std::nullopt;
    }
    return ParseRun(args, cl, error) ? std::optional<CommandLine>(cl) : std::nullopt;
}

} // namespace hearth
