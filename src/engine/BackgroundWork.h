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
#include <chrono>
#include <memory>
#include <thread>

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
        int fd = -1;
    };
    // Adds / removes a watcher (see above). A wait that took it before Unwatch may still call it
    // once, so it holds what it needs; the descriptor may be closed after Unwatch.
    static void Watch(std::shared_ptr<Watcher> watcher);
    static void Unwatch(const Watcher* watcher);
    // One step of a short busy wait that began `spun` ago (the socket's completion thread):
    // first the processor is told this thread spins; after 20 microseconds the thread offers its
    // core instead, so that on a loaded machine it does not keep out the very thread whose report
    // it waits for (pure spinning measured far worse there).
    template <class Duration>
    static void SpinStep(Duration spun) {
        if (spun < std::chrono::microseconds(20)) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
            asm volatile("yield");
#endif
        } else {
            std::this_thread::yield();
        }
    }
};

}  // namespace hearth::engine
