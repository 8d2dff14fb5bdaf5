#include "engine/BackgroundWork.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace hearth::engine {

namespace {

constexpr std::size_t MAX_WATCHED = 16;  // descriptors a wait polls; more are not watched

struct State {
    State() {
        if (::pipe(wake) != 0) wake[0] = wake[1] = -1;
        for (int fd : wake) {
            if (fd < 0) continue;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    std::mutex lock;
    int busy = 0;                                                   // under `lock`
    std::vector<std::shared_ptr<BackgroundWork::Watcher>> watched;  // under `lock`
    std::atomic<std::uint64_t> events{0};                           // Begin, End and Notify calls so far
    std::atomic<int> sleepers{0};                                   // waits blocked (or about to block) in poll
    std::uint64_t waited = 0;  // `events` when the last Wait returned (under `lock`)
    int wake[2] = {-1, -1};    // a byte in it wakes the sleeping waits
};
State& Shared() {
    static State state;
    return state;
}

// A report: counted, and a sleeping waiter woken. The count is raised before the sleepers are
// read and a waiter counts itself before it reads the count (both sequentially consistent), so
// either the waiter sees the report or the reporter sees the waiter, whose poll then sees the
// byte in the wake pipe.
void Report() {
    State& s = Shared();
    s.events.fetch_add(1);
    if (s.sleepers.load() > 0 && s.wake[1] >= 0) {
        const char byte = 1;
        (void)!::write(s.wake[1], &byte, 1);  // a full pipe wakes them as well
    }
}

void DrainWakePipe(int fd) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {}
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

namespace {
std::int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

bool BackgroundWork::Watcher::PolledWithin(double seconds) const {
    return static_cast<double>(NowNanoseconds() - mPolledAt.load(std::memory_order_relaxed)) < seconds * 1e9;
}

void BackgroundWork::Watch(std::shared_ptr<Watcher> watcher) {
    if (!watcher || watcher->fd < 0) return;
    std::lock_guard guard(Shared().lock);
    Shared().watched.push_back(std::move(watcher));
}

void BackgroundWork::Unwatch(const Watcher* watcher) {
    std::lock_guard guard(Shared().lock);
    std::erase_if(Shared().watched, [watcher](const auto& w) { return w.get() == watcher; });
}

bool BackgroundWork::IsBusy() {
    State& s = Shared();
    std::lock_guard guard(s.lock);
    return s.busy > 0;
}

bool BackgroundWork::Wait(double seconds) {
    using Clock = std::chrono::steady_clock;
    State& s = Shared();
    std::uint64_t seen;
    pollfd fds[1 + MAX_WATCHED];
    std::shared_ptr<Watcher> watchers[MAX_WATCHED];
    nfds_t count = 0;
    {
        std::lock_guard guard(s.lock);
        if (s.busy <= 0) return false;
        seen = s.waited;
        for (const auto& w : s.watched) {
            if (count == MAX_WATCHED) break;
            fds[1 + count] = {w->fd, POLLIN, 0};
            watchers[count++] = w;
        }
    }
    fds[0] = {s.wake[0], POLLIN, 0};
    // Something that moved while the frame ran (a socket message arriving) counts: the next
    // frame should see it at once rather than after a whole wait. Otherwise the wait sleeps at
    // once: watching for a report in a busy loop was measured to cost more than the wake-up it
    // saves once the machine is loaded (the loop takes the processor from the very threads
    // whose reports it waits for), and the bytes of a watched socket are read here anyway.
    const auto start = Clock::now();
    const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool moved = s.events.load() != seen;
    while (!moved && s.wake[0] >= 0) {
        const auto left = limit - (Clock::now() - start);
        if (left <= Clock::duration::zero()) break;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        // Stamped before and after: a watcher's descriptor counts as polled all the while.
        auto stamp = [&] {
            const std::int64_t now = NowNanoseconds();
            for (nfds_t i = 0; i < count; ++i) watchers[i]->mPolledAt.store(now, std::memory_order_relaxed);
        };
        stamp();
        s.sleepers.fetch_add(1);
        int ready = 0;
        if (s.events.load() == seen) ready = ::ppoll(fds, 1 + count, &timeout, nullptr);
        s.sleepers.fetch_sub(1);
        stamp();
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            if (fds[0].revents) DrainWakePipe(fds[0].fd);
            // Served here, on the waiting thread; a watcher done with is polled no more.
            for (nfds_t i = count; i-- > 0;) {
                if (!fds[1 + i].revents) continue;
                if ((fds[1 + i].revents & POLLNVAL) || !watchers[i]->OnReadable()) {
                    fds[1 + i] = fds[count];
                    watchers[i] = std::move(watchers[count - 1]);
                    --count;
                }
            }
        }
        moved = s.events.load() != seen;
    }
    std::lock_guard guard(s.lock);
    s.waited = s.events.load();
    return moved;
}

}  // namespace hearth::engine
