#pragma once
// Resumable tasks: C++20 coroutines stepped once a frame by the engine's TaskScheduler on the
// main thread. A task is started by a component (Component::StartTask) and stopped with it.
//
//   Task Blink(Image* img) {
//       for (;;) { co_await WaitSeconds(0.5); img->SetEnabled(!img->IsEnabled()); }
//   }
//
// Awaitables: NextFrame(), WaitSeconds(s) (scaled time), WaitRealSeconds(s) (unscaled time),
// EndOfFrame(), WaitTask(handle) (another running task ends), WaitUntil(predicate) (polled once
// a frame, the seam for HTTP requests and other outside events), and a Task value itself
// (co_await Child(): runs the child at once and resumes when it ends, rethrowing its error).
// Stopping a task destroys its coroutine frame, children included, wherever it is waiting, so a
// task waiting for something that never comes is freed with its owner.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace hearth::engine {

struct TaskState;
class TaskScheduler;

using TaskId = std::uint64_t;

// Identifies a started task; 0 means none.
struct TaskHandle {
    TaskId id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TaskHandle&) const = default;
};

class [[nodiscard]] Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // The promise is one word, so that the frame of a simple task is as small as the compiler
    // makes it (40 bytes with GCC) and stepping thousands of waiting tasks walks little memory.
    // Where the task waits and which parent awaits a child live in the task's record instead:
    // only one coroutine of a task waits at a time, and children nest like a stack.
    struct promise_type {
        TaskState* state = nullptr;  // the root task's record, shared by children

        // Frames come from a pool of same-size blocks, so that the frames of tasks started
        // together sit together in memory and a frame's step walks them in order.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // The error goes to the task's record: the awaiting parent rethrows it, or the
        // scheduler logs it when the task itself ends with it.
        void unhandled_exception() noexcept;
    };

    Task() = default;
    Task(Task&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            mHandle = std::exchange(other.mHandle, {});
        }
        return *this;
    }
    ~Task() { Reset(); }

    bool Valid() const { return static_cast<bool>(mHandle); }
    Handle Release() { return std::exchange(mHandle, {}); }

    // Awaiting a task value runs it as a child of the awaiting task.
    struct ChildAwaiter {
        Handle child;
        Handle parent{};
        ChildAwaiter* outer = nullptr;  // the child await one level up, if any
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
        void await_resume() const;
    };
    ChildAwaiter operator co_await() && noexcept { return ChildAwaiter{mHandle}; }

private:
    explicit Task(Handle h) : mHandle(h) {}
    void Reset() {
        if (mHandle) mHandle.destroy();
        mHandle = {};
    }
    Handle mHandle;
};

// Awaitables. Each registers the awaiting coroutine with its task's scheduler.
enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, RealSeconds, EndOfFrame, OtherTask, Until };

// The per-frame wait is the hot one (thousands of tasks a frame): it queues itself inline.
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

struct TaskAwaiter {
    WaitKind kind;
    double seconds = 0;
    TaskHandle other{};
    std::function<bool()> until;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

inline TaskAwaiter MakeAwaiter(WaitKind kind, double seconds = 0, TaskHandle other = {},
                               std::function<bool()> until = {}) {
    TaskAwaiter a{kind, seconds, other, std::move(until)};
    return a;
}
inline NextFrameAwaiter NextFrame() { return {}; }
inline TaskAwaiter WaitSeconds(double seconds) { return MakeAwaiter(WaitKind::Seconds, seconds); }
inline TaskAwaiter WaitRealSeconds(double seconds) { return MakeAwaiter(WaitKind::RealSeconds, seconds); }
inline TaskAwaiter EndOfFrame() { return MakeAwaiter(WaitKind::EndOfFrame); }
inline TaskAwaiter WaitTask(TaskHandle other) { return MakeAwaiter(WaitKind::OtherTask, 0, other); }
inline TaskAwaiter WaitUntil(std::function<bool()> predicate) {
    return MakeAwaiter(WaitKind::Until, 0, {}, std::move(predicate));
}

}  // namespace hearth::engine

// The scheduler completes the inline awaiters above.
#include "engine/TaskScheduler.h"
