#pragma once
// Steps every resumable task once a frame, on the main thread. Owned by the Engine.
//
// Wait lists hold coroutine handles; each task's record knows the list and slot of its waiting
// coroutine, so stopping a task blanks its entry instead of searching. Stepping a task that
// waits a frame again touches its coroutine frame only, not its record. Lists are
// double-buffered: a task that waits again while its list is being stepped goes to the other
// buffer and runs at the next step.
#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/Task.h"

namespace hearth::engine {

class Component;

// The record of one started (root) task. Only starting, stopping, finishing, children and the
// rarer waits (seconds, conditions, other tasks) read it.
struct TaskState {
    Task::Handle root;
    Task::Handle leaf;                    // the coroutine of this task that waits in a list, if any
    Task::ChildAwaiter* child = nullptr;  // the innermost child await, whose end resumes its parent
    std::uint32_t slot = 0;               // index of `leaf` in the wait list holding it
    std::uint8_t list = 0;                // which wait list (0: none)
    TaskScheduler* scheduler = nullptr;
    Component* owner = nullptr;  // null for tasks owned by the engine itself
    TaskId id = 0;
    bool alive = true;
    bool stopRequested = false;
    WaitKind waiting = WaitKind::None;
    long long sinceFrame = 0;  // frame in which a timed wait began
    double wakeAt = 0;
    TaskHandle other{};
    std::function<bool()> until;
    std::exception_ptr error;  // thrown by a coroutine of this task, not yet handled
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

    // The scheduler stepping tasks right now (tasks live on the main thread only).
    static TaskScheduler* Current() { return sCurrent; }

    // Called by awaitables. The next-frame wait only leaves its coroutine here; the resume that
    // ran it files it: a task stepped from the frame list keeps its place there (no list
    // traffic at all in the common case), any other joins the list at the next frame.
    static void NoteNextFrame(Task::Handle h) { sPendingNextFrame = h; }
    void Enqueue(Task::Handle leaf, const TaskAwaiter& awaiter);
    void OnRootFinished(TaskState* state) {
        mFinished.push_back(state);
        mNeedsSettle = true;
    }

private:
    // Wait lists by number, as kept in each task's record.
    enum : std::uint8_t { NO_LIST = 0, FRAME, FRAME_INCOMING, END_0, END_1, TIMED };
    std::vector<Task::Handle>& List(std::uint8_t id) {
        switch (id) {
        case FRAME: return mFrame;
        case FRAME_INCOMING: return mFrameIncoming;
        case END_0: return mEndOfFrame[0];
        case END_1: return mEndOfFrame[1];
        case TIMED: return mTimed;
        default: throw std::logic_error("task wait list out of range");
        }
    }
    void Push(std::uint8_t id, Task::Handle h) {
        std::vector<Task::Handle>& list = List(id);
        TaskState* st = h.promise().state;
        st->list = id;
        st->slot = static_cast<std::uint32_t>(list.size());
        st->leaf = h;
        list.push_back(h);
    }
    // Runs a waiting coroutine until its task waits again or ends.
    void Resume(Task::Handle leaf);
    void StepFrameList();  // resumes every next-frame wait; the per-frame hot loop
    // Files a task stepped from the frame list that did not simply wait a frame again (or left
    // something to settle): keeps it at `entry` or blanks the entry.
    void FileStepped(Task::Handle h, TaskState* st, Task::Handle* entry);
    // Drops a list's blanked entries, renumbering the ones that move.
    static void Compact(std::vector<Task::Handle>& list);
    void Settle();  // handles tasks that finished or asked to stop during a resume
    // Stops a task: blanks its wait-list entry (not for one that ended: it waits nowhere) and
    // destroys its frames.
    void Kill(TaskState* state, bool ended = false);

    std::unordered_map<TaskId, TaskState*> mTasks;
    TaskId mNextId = 1;
    TaskState* mRunning = nullptr;     // the task inside resume(), if any
    std::vector<Task::Handle> mFrame;  // next-frame waits stepped this frame
    std::size_t mFrameHoles = 0;       // blanked entries in mFrame
    // The frame list is compacted once its blanked entries are this share of it (1/N): often
    // enough to bound the wasted steps, rarely enough that moving entries costs little.
    static constexpr std::size_t COMPACT_SHARE = 4;
    std::vector<Task::Handle> mFrameIncoming;  // next-frame waits that join at the next frame
    std::vector<Task::Handle> mEndOfFrame[2];
    int mEndWrite = 0;
    std::vector<Task::Handle> mTimed;  // seconds, real seconds, other task, until
    std::vector<TaskState*> mFinished;
    std::vector<TaskState*> mStopLater;
    bool mNeedsSettle = false;  // mFinished or mStopLater has something
    static inline TaskScheduler* sCurrent = nullptr;
    static inline Task::Handle sPendingNextFrame{};
};

// Task coroutines only ever run inside a scheduler's resume (they start suspended), so the
// wait needs no scheduler lookup.
inline void NextFrameAwaiter::await_suspend(Task::Handle h) { TaskScheduler::NoteNextFrame(h); }

inline std::coroutine_handle<> Task::ChildAwaiter::await_suspend(Handle awaiting) noexcept {
    parent = awaiting;
    TaskState* st = awaiting.promise().state;
    child.promise().state = st;
    if (st) outer = std::exchange(st->child, this);
    return child;
}

inline std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    TaskState* st = h.promise().state;
    if (!st) return std::noop_coroutine();
    // Only the innermost coroutine of a task runs, so a coroutine that ends other than the root
    // is the child of the innermost child await.
    if (Task::ChildAwaiter* awaiter = st->child) {
        st->child = awaiter->outer;
        return awaiter->parent;
    }
    if (st->scheduler) st->scheduler->OnRootFinished(st);
    return std::noop_coroutine();
}

inline void Task::promise_type::unhandled_exception() noexcept {
    if (state) state->error = std::current_exception();
}

inline void Task::ChildAwaiter::await_resume() const {
    if (child && child.promise().state && child.promise().state->error)
        std::rethrow_exception(std::exchange(child.promise().state->error, nullptr));
}

}  // namespace hearth::engine
