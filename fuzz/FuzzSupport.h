#pragma once
// Shared by the fuzz targets: the engine's log goes nowhere (a fuzzer logs millions of lines),
// and a scratch folder per process.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Log.h"

namespace hearth::fuzz {

inline void QuietLog() {
    static const int listener = [] {
        engine::Log::SetConsole(false);
        return 0;
    }();
    (void)listener;
}

inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder of its own for this process, created once.
inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("hearth-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

}  // namespace hearth::fuzz
