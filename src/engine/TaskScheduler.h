#pragma once
// Steps every resumable task once a frame, on the main thread. Owned by the Engine.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/Task.h"

namespace hearth::engine {

class Component;

// The record of one started (root) task.
struct TaskState {
    // Hot fields first: one frame's resume touches only this first cache line.
    Task::Handle root;
    std::coroutine_handle<> leaf;   // the innermost coroutine waiting to be resumed
    std::vector<TaskState*>* frameNext = nullptr;  // the scheduler's next-frame list
    WaitKind waiting = WaitKind::None;
    bool alive = true;
    bool queued = false;            // sits in a wait list (freed by the list when stopped)
    bool running = false;           // inside resume()
    bool stopRequested = false;
    TaskId id = 0;
    TaskScheduler* scheduler = nullptr;
    Component* owner = nullptr;     // null for tasks owned by the engine itself
    double wakeAt = 0;
    // Cold: timed and conditional waits.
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
    void Enqueue(TaskState* state, const TaskAwaiter& awaiter, std::coroutine_handle<> leaf);

private:
    void Resume(TaskState* state);
    void Finish(TaskState* state);
    void Kill(TaskState* state);
    void DrainList(std::vector<TaskState*>& list, std::vector<TaskState*>& scratch);

    std::unordered_map<TaskId, TaskState*> mTasks;
    TaskId mNextId = 1;
    double mScaledTime = 0;
    double mUnscaledTime = 0;
    std::vector<TaskState*> mFrameNow;     // resumed this frame
    std::vector<TaskState*> mFrameNext;    // registered this frame: resumed next frame
    std::vector<TaskState*> mEndOfFrame;
    std::vector<TaskState*> mTimed;        // seconds, real seconds, other task, until
    std::vector<TaskState*> mScratch;
};

inline void NextFrameAwaiter::await_suspend(Task::Handle h) {
    TaskState* st = h.promise().state;
    if (!st || !st->frameNext) [[unlikely]]
        throw std::logic_error("a task awaited outside the task scheduler");
    st->leaf = h;
    st->waiting = WaitKind::NextFrame;
    st->queued = true;
    st->frameNext->push_back(st);
}

} // namespace hearth::engine
