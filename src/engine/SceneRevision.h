#pragma once
// A counter of changes that can move, hide or reorder what the pointer hits: transforms, UI
// rects, the hierarchy, active and enabled flags, raycast flags and canvas groups. Holders of
// derived data (the event system's raycast targets) compare it with the value they were built
// at instead of walking the scene every time. Only ever grows. Main thread only.
#include <cstdint>

namespace hearth::engine {

class SceneRevision {
public:
    static std::uint64_t Current() { return sValue; }
    static void Bump() { ++sValue; }

private:
    static inline std::uint64_t sValue = 1;
};

}  // namespace hearth::engine
