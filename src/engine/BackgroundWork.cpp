#include "engine/BackgroundWork.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace hearth::engine {

namespace {

// How long a wait watches for a report before it sleeps. A sleeping waiter costs the reporting
// thread a kernel wake-up and itself a reschedule, each several microseconds (far more on a
// virtual machine), which a socket round trip of some 20 microseconds cannot afford; a report
// within this window is picked up without either. Measured by bench_net (round_trip_64B).
constexpr auto SPIN = std::chrono::microseconds(100);

struct State {
    std::mutex lock;
    std::condition_variable changed;
    int busy = 0;                          // under `lock`
    std::atomic<std::uint64_t> events{0};  // Begin, End and Notify calls so far
    std::atomic<int> sleepers{0};          // waits blocked (or about to block) on `changed`
    std::uint64_t waited = 0;              // `events` when the last Wait returned (under `lock`)
};
State& Shared() {
    static State state;
    return state;
}

// A report: counted, and a sleeping waiter woken. The count is raised before the sleepers are
// read and a waiter counts itself before it reads the count (both sequentially consistent), so
// either the waiter sees the report or the reporter sees the waiter; the lock then orders the
// wake-up after the waiter has blocked.
void Report() {
    State& s = Shared();
    s.events.fetch_add(1);
    if (s.sleepers.load() > 0) {
        { std::lock_guard guard(s.lock); }
        s.changed.notify_all();
    }
}

}  // namespace

void BackgroundWork::Begin() {
    {
        std::lock_guard guard(Shared().lock);
        ++Shared().busy;
    }
    Report();
}
void BackgroundWork::End() {
    {
        std::lock_guard guard(Shared().lock);
        --Shared().busy;
    }
    Report();
}
void BackgroundWork::Notify() { Report(); }

bool BackgroundWork::IsBusy() {
    State& s = Shared();
    std::lock_guard guard(s.lock);
    return s.busy > 0;
}

bool BackgroundWork::Wait(double seconds) {
    State& s = Shared();
    std::uint64_t seen;
    {
        std::lock_guard guard(s.lock);
        if (s.busy <= 0) return false;
        seen = s.waited;
    }
    // Something that moved while the frame ran (a socket message arriving) counts: the next
    // frame should see it at once rather than after a whole wait.
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::duration<double>(seconds);
    bool moved = s.events.load() != seen;
    for (auto spun = std::chrono::steady_clock::duration::zero();
         !moved && spun < std::min<std::chrono::duration<double>>(SPIN, limit);
         spun = std::chrono::steady_clock::now() - start) {
        SpinStep(spun);
        moved = s.events.load() != seen;
    }
    std::unique_lock guard(s.lock);
    if (!moved) {
        s.sleepers.fetch_add(1);
        moved = s.changed.wait_for(guard, limit - (std::chrono::steady_clock::now() - start),
                                   [&] { return s.events.load() != seen; });
        s.sleepers.fetch_sub(1);
    }
    s.waited = s.events.load();
    return moved;
}

}  // namespace hearth::engine
