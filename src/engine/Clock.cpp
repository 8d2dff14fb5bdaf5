#include "engine/Clock.h"

#include <chrono>
#include <thread>

namespace hearth::engine {
namespace {
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SteadyClock::SteadyClock() : mOrigin(SteadySeconds()) {}

double SteadyClock::Now() { return SteadySeconds() - mOrigin; }

void SteadyClock::SleepUntil(double seconds) {
    double wait = seconds - Now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace hearth::engine
