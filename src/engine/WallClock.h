#pragma once
// The wall clock that game code reads as UTC milliseconds since 1970-01-01 (Util.GetTime and the
// characters' step timing). The system clock by default; deterministic runs (a fixed frame time,
// tests) switch it to the frame clock, which starts at a chosen instant and advances by exactly
// the unscaled frame time of every engine frame, so timed walks repeat frame for frame.
// Main thread only, apart from NowMs on the system clock.
#include <cstdint>

namespace hearth::engine {

class WallClock {
public:
    // Milliseconds since the epoch (UTC), fractions cut off.
    static std::int64_t NowMs();
    // The system clock again.
    static void UseSystem();
    // From now on: originMs plus the engine's unscaled time since this call, in whole ms.
    static void UseFrameTime(std::int64_t originMs);
    // The frame clock starting at the system time of this call.
    static void UseFrameTime();
    static bool IsFrameTime();
    static std::int64_t SystemNowMs();
};

}  // namespace hearth::engine
