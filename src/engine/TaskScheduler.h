#pragma once
// Steps every resumable task once a frame, on the main thread. Owned by the Engine.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/Task.h"

namespace hearth::engine {

class Component;

// The record of one started (root) task.
struct TaskState {
    Task::Handle root;
    std::coroutine_handle<> leaf;   // the innermost coroutine waiting to be resumed
    TaskScheduler* scheduler = nullptr;
    Component* owner = nullptr;     // null for tasks owned by the engine itself
    TaskId id = 0;
    WaitKind waiting = WaitKind::None;
    double wakeAt = 0;
    TaskHandle other{};
    std::function<bool()> until;
    bool alive = true;
    bool queued = false;            // sits in a wait list (freed by the list when stopped)
    bool running = false;           // inside resume()
    bool stopRequested = false;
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

} // namespace hearth::engine
