#pragma once
// The table that the build generates from res/ (see cmake/GenerateResources.cmake).
#include <cstddef>

namespace hearth::engine {

struct BuiltinResourceEntry {
    const char* name;  // file name without extension
    const char* path;  // path relative to res/
    const unsigned char* data;
    std::size_t size;
};

// Terminated by an entry whose name is null.
extern const BuiltinResourceEntry kBuiltinResources[];

}  // namespace hearth::engine
