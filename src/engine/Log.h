#pragma once
// One log sink for the whole process. Console lines are "[info] text", "[warn] text" and
// "[error] text"; an optional log file receives the same lines. Thread-safe: the worker and
// socket threads may log too.
#include <functional>
#include <string>
#include <string_view>

namespace hearth::engine {

enum class LogLevel { Info, Warn, Error };

class Log {
public:
    using Listener = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view text);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warn(std::string_view text) { Write(LogLevel::Warn, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // Mirrors every line into a file (appending); empty path closes it. False if it can't open.
    static bool SetFile(const std::string& path);
    // Console output on or off (tests turn it off and listen instead).
    static void SetConsole(bool on);
    // Observers of every line, in addition to the console; returns a handle for RemoveListener.
    // Listeners are called one line at a time, whatever thread logs; once RemoveListener returns,
    // the listener is not running and is never called again.
    static int AddListener(Listener listener);
    static void RemoveListener(int handle);

    static const char* LevelName(LogLevel level);
};

}  // namespace hearth::engine
