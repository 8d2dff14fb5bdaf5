#pragma once
// A process-wide count of work under way on other threads (the worker thread's jobs, an open
// socket connection, which reports the events it queues), so that an unpaced frame loop can wait
// for it between frames instead of spinning through frames while the work has not moved: a
// headless run then needs about as many frames for a job as a paced one would. A wait sleeps in
// poll(2) on a wake pipe (and the watched descriptors, below) until a report or the time-out.
// Any thread.
//
// Watchers: a descriptor that a waiting thread may serve itself (a socket that whichever thread
// holds its lock may read, SocketClient). A sleeping wait polls it too and, once it is readable,
// calls the watcher on the waiting thread, so bytes that arrive become the next frame's events
// without a wake-up of another thread in between.
#include <atomic>
#include <cstdint>
#include <memory>

namespace hearth::engine {

class BackgroundWork {
public:
    // One piece of work starts / ends (every Begin has its End).
    static void Begin();
    static void End();
    static bool IsBusy();
    // Waits up to `seconds` for the work under way to start, end or make a report (Notify);
    // false at once when nothing is under way. A report made since the previous Wait returned ends the
    // wait at once, so a report made between two waits is never slept through.
    static bool Wait(double seconds);
    // Something moved (a progress report): wakes a Wait.
    static void Notify();
    class Watcher {
    public:
        virtual ~Watcher() = default;
        // Called on a waiting thread when `fd` is readable (or has failed); false when there is
        // nothing more to watch for. Must not wait for anything.
        virtual bool OnReadable() = 0;
        // Whether a wait has polled `fd` within the last `seconds` (any thread): a thread that
        // would otherwise watch the descriptor itself may leave it to the waits meanwhile.
        bool PolledWithin(double seconds) const;
        int fd = -1;

    private:
        friend class BackgroundWork;
        std::atomic<std::int64_t> mPolledAt{0};  // steady-clock nanoseconds of the latest poll
    };
    // Adds / removes a watcher (see above). A wait that took it before Unwatch may still call it
    // once, so it holds what it needs; the descriptor may be closed after Unwatch.
    static void Watch(std::shared_ptr<Watcher> watcher);
    static void Unwatch(const Watcher* watcher);
};

}  // namespace hearth::engine
