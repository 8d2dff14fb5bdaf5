#pragma once
// Steps every resumable task once a frame, on the main thread. Owned by the Engine.
//
// Wait lists hold coroutine handles; each waiting coroutine knows its list and slot (in its
// promise), so stopping a task blanks its entry instead of searching, and a resume touches the
// coroutine's own frame only. Lists are double-buffered: a task that waits again while its list
// is being stepped goes to the other buffer and runs at the next step.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/Task.h"

namespace hearth::engine {

class Component;

// The record of one started (root) task. Only starting, stopping, finishing and the rarer
// waits (seconds, conditions, other tasks) read it.
struct TaskState {
    Task::Handle root;
    TaskScheduler* scheduler = nullptr;
    Component* owner = nullptr;     // null for tasks owned by the engine itself
    TaskId id = 0;
    bool alive = true;
    bool stopRequested = false;
    WaitKind waiting = WaitKind::None;
    long long sinceFrame = 0;       // frame in which a timed wait began
    double wakeAt = 0;
    TaskHandle other{};
    std::function<bool()> until;
};

class TaskScheduler {
public:
    TaskScheduler() = default;
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the task at once up to its first wait; returns a null handle if it ended already.
    TaskHandle Start(Task task, Component* owner = nullptr);
    void Stop(TaskHandle handle);
    void StopOwnedBy(Component* owner);
    void StopAll();
    bool IsRunning(TaskHandle handle) const;
    std::size_t Count() const { return mTasks.size(); }

    // Frame stages, called by the engine in frame order.
    void BeginFrame();
    void StepWaits(double scaledTime, double unscaledTime);
    void StepEndOfFrame();

    // Called by awaitables.
    void QueueNextFrame(Task::Handle h) { Push(mFrame[mFrameWrite], h); }
    void Enqueue(Task::Handle leaf, const TaskAwaiter& awaiter);
    void OnRootFinished(TaskState* state) { mFinished.push_back(state); }

private:
    static void Push(std::vector<Task::Handle>& list, Task::Handle h) {
        auto& p = h.promise();
        p.queue = &list;
        p.slot = static_cast<std::uint32_t>(list.size());
        list.push_back(h);
    }
    void Resume(Task::Handle leaf);
    void Settle();  // handles tasks that finished or asked to stop during a resume
    void Kill(TaskState* state);

    std::unordered_map<TaskId, TaskState*> mTasks;
    TaskId mNextId = 1;
    TaskState* mRunning = nullptr;           // the task inside resume(), if any
    std::vector<Task::Handle> mFrame[2];     // next-frame waits: one buffer read, one written
    int mFrameWrite = 0;
    int mFrameRead = 1;
    std::vector<Task::Handle> mEndOfFrame[2];
    int mEndWrite = 0;
    std::vector<Task::Handle> mTimed;        // seconds, real seconds, other task, until
    std::vector<TaskState*> mFinished;
    std::vector<TaskState*> mStopLater;
};

inline void NextFrameAwaiter::await_suspend(Task::Handle h) {
    TaskScheduler* scheduler = h.promise().scheduler;
    if (!scheduler) [[unlikely]]
        throw std::logic_error("a task awaited outside the task scheduler");
    scheduler->QueueNextFrame(h);
}

inline std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) return p.continuation;
    if (p.scheduler && p.state) p.scheduler->OnRootFinished(p.state);
    return std::noop_coroutine();
}

} // namespace hearth::engine
