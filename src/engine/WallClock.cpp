#include "engine/WallClock.h"

#include <chrono>
#include <cmath>

#include "engine/Time.h"

namespace hearth::engine {
namespace {

bool gFrameTime = false;
std::int64_t gOriginMs = 0;
double gOriginElapsed = 0;

}  // namespace

std::int64_t WallClock::SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t WallClock::NowMs() {
    if (!gFrameTime) return SystemNowMs();
    // Rounded, not cut: frame times such as 0.1 s add up to 0.30000000000000004 s.
    return gOriginMs + std::llround((Time::UnscaledElapsed() - gOriginElapsed) * 1000.0);
}

void WallClock::UseSystem() { gFrameTime = false; }

void WallClock::UseFrameTime(std::int64_t originMs) {
    gFrameTime = true;
    gOriginMs = originMs;
    gOriginElapsed = Time::UnscaledElapsed();
}

void WallClock::UseFrameTime() { UseFrameTime(SystemNowMs()); }

bool WallClock::IsFrameTime() { return gFrameTime; }

}  // namespace hearth::engine
