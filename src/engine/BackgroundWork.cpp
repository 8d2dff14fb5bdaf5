#include "engine/BackgroundWork.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace hearth::engine {

namespace {
struct State {
    std::mutex lock;
    std::condition_variable changed;
    int busy = 0;
    std::uint64_t events = 0;  // Begin, End and Notify calls so far
    std::uint64_t waited = 0;  // `events` when the last Wait returned
};
State& Shared() {
    static State state;
    return state;
}
void Touch(int delta) {
    State& s = Shared();
    {
        std::lock_guard guard(s.lock);
        s.busy += delta;
        ++s.events;
    }
    s.changed.notify_all();
}
} // namespace

void BackgroundWork::Begin() { Touch(1); }
void BackgroundWork::End() { Touch(-1); }
void BackgroundWork::Notify() { Touch(0); }

bool BackgroundWork::IsBusy() {
    State& s = Shared();
    std::lock_guard guard(s.lock);
    return s.busy > 0;
}

bool BackgroundWork::Wait(double seconds) {
    State& s = Shared();
    std::unique_lock guard(s.lock);
    if (s.busy <= 0) return false;
    // Something that moved while the frame ran (a socket message arriving) counts: the next
    // frame should see it at once rather than after a whole wait.
    const std::uint64_t seen = s.waited;
    const bool moved =
        s.changed.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return s.events != seen; });
    s.waited = s.events;
    return moved;
}

} // namespace hearth::engine
