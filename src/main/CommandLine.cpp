#include "CommandLine.h"

#include <charconv>
#include <cstdlib>

namespace hearth {

const char* UsageText() {
    return "usage: hearth run --package DIR --data DIR [options]\n"
           "options:\n"
           "  --headless        no window: software rendering into memory\n"
           "  --frames N        stop after N frames\n"
           "  --fixed-dt S      advance the clock by S seconds per frame (deterministic runs)\n"
           "  --device FILE     device profile JSON (platform, identifier, systemLanguage, ...)\n"
           "  --log FILE        also write the log to FILE\n";
}

namespace {
bool ParseInt(const std::string& text, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}
bool ParseDouble(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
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
    if (cl.command != "run") {
        error = "unknown command \"" + cl.command + "\"";
        return std::nullopt;
    }
    LaunchOptions& o = cl.launch;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            cl.command = "help";
            return cl;
        } else if (a == "--package" || a == "--data" || a == "--device" || a == "--log") {
            const std::string* v = value("a path");
            if (!v) return std::nullopt;
            (a == "--package" ? o.packageDir : a == "--data" ? o.dataDir : a == "--device" ? o.devicePath : o.logPath) = *v;
        } else if (a == "--frames") {
            const std::string* v = value("a frame count");
            if (!v) return std::nullopt;
            if (!ParseInt(*v, o.frames) || o.frames < 1) {
                error = "--frames needs a positive whole number, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--fixed-dt") {
            const std::string* v = value("seconds");
            if (!v) return std::nullopt;
            if (!ParseDouble(*v, o.fixedDt) || !(o.fixedDt > 0) || o.fixedDt > 10) {
                error = "--fixed-dt needs seconds between 0 and 10, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (o.packageDir.empty()) {
        error = "run needs --package DIR";
        return std::nullopt;
    }
    if (o.dataDir.empty()) {
        error = "run needs --data DIR";
        return std::nullopt;
    }
    return cl;
}

} // namespace hearth
