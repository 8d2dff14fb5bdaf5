#include "engine/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace hearth::engine {
namespace {
struct Sink {
    std::mutex lock;
    // Held while listeners run: one line reaches the listeners at a time (a worker thread's line
    // never runs a listener alongside the main thread's), and RemoveListener waits until a
    // listener being called has returned. Recursive: a listener may log.
    std::recursive_mutex calling;
    bool console = true;
    FILE* file = nullptr;
    int nextHandle = 1;
    std::vector<std::pair<int, Log::Listener>> listeners;
};
Sink& GetSink() {
    static Sink sink;
    return sink;
}
// Writes `text` as lines of "[level] ...": every line of a multi-line text carries the prefix,
// so a console or file reader can tell where each line came from. A final line end adds no
// empty line; a "\r" before a line end is dropped.
void WriteLines(FILE* out, const char* name, std::string_view text) {
    std::size_t start = 0;
    do {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::fprintf(out, "[%s] %.*s\n", name, static_cast<int>(line.size()), line.data());
        if (end == std::string_view::npos) break;
        start = end + 1;
    } while (start < text.size());
    std::fflush(out);
}
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    Sink& s = GetSink();
    std::vector<Listener> listeners;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        const char* name = LevelName(level);
        if (s.console) {
            WriteLines(level == LogLevel::Info ? stdout : stderr, name, text);
        }
        if (s.file) WriteLines(s.file, name, text);
        listeners.reserve(s.listeners.size());
        for (auto& [handle, fn] : s.listeners) listeners.push_back(fn);
    }
    // Listeners run outside the sink's lock so that they may log or add listeners themselves.
    std::lock_guard<std::recursive_mutex> calling(s.calling);
    for (auto& fn : listeners) fn(level, text);
}

bool Log::SetFile(const std::string& path) {
    Sink& s = GetSink();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::SetConsole(bool on) {
    Sink& s = GetSink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.console = on;
}

int Log::AddListener(Listener listener) {
    Sink& s = GetSink();
    std::lock_guard<std::mutex> guard(s.lock);
    int handle = s.nextHandle++;
    s.listeners.emplace_back(handle, std::move(listener));
    return handle;
}

void Log::RemoveListener(int handle) {
    Sink& s = GetSink();
    std::lock_guard<std::recursive_mutex> calling(s.calling);
    std::lock_guard<std::mutex> guard(s.lock);
    std::erase_if(s.listeners, [handle](auto& e) { return e.first == handle; });
}

}  // namespace hearth::engine
