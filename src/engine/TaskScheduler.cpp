#include "engine/TaskScheduler.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace hearth::engine {

bool TaskAwaiter::await_ready() const noexcept { return false; }

void TaskAwaiter::await_suspend(Task::Handle h) {
    TaskState* state = h.promise().state;
    if (!state || !state->scheduler) throw std::logic_error("a task awaited outside the task scheduler");
    state->scheduler->Enqueue(state, *this, h);
}

TaskScheduler::~TaskScheduler() {
    StopAll();
    // States still sitting in wait lists were stopped above and are freed here.
    for (auto* list : {&mFrameNow, &mFrameNext, &mEndOfFrame, &mTimed}) {
        for (TaskState* st : *list) delete st;
        list->clear();
    }
}

TaskHandle TaskScheduler::Start(Task task, Component* owner) {
    Task::Handle handle = task.Release();
    if (!handle) return {};
    auto* st = new TaskState;
    st->root = handle;
    st->leaf = handle;
    st->scheduler = this;
    st->frameNext = &mFrameNext;
    st->owner = owner;
    st->id = mNextId++;
    handle.promise().state = st;
    mTasks.emplace(st->id, st);
    if (owner) owner->mTasks.push_back(st);
    TaskId id = st->id;
    Resume(st);
    return mTasks.count(id) ? TaskHandle{id} : TaskHandle{};
}

void TaskScheduler::Stop(TaskHandle handle) {
    auto it = mTasks.find(handle.id);
    if (it != mTasks.end()) Kill(it->second);
}

void TaskScheduler::StopOwnedBy(Component* owner) {
    if (!owner) return;
    auto tasks = owner->mTasks;  // Kill edits the owner's list
    for (TaskState* st : tasks) Kill(st);
}

void TaskScheduler::StopAll() {
    std::vector<TaskState*> all;
    all.reserve(mTasks.size());
    for (auto& [id, st] : mTasks) all.push_back(st);
    for (TaskState* st : all) Kill(st);
}

bool TaskScheduler::IsRunning(TaskHandle handle) const { return mTasks.count(handle.id) != 0; }

void TaskScheduler::Enqueue(TaskState* st, const TaskAwaiter& awaiter, std::coroutine_handle<> leaf) {
    st->leaf = leaf;
    st->waiting = awaiter.kind;
    st->queued = true;
    switch (awaiter.kind) {
    case WaitKind::NextFrame: mFrameNext.push_back(st); break;
    case WaitKind::EndOfFrame: mEndOfFrame.push_back(st); break;
    case WaitKind::Seconds:
        st->wakeAt = Time::Elapsed() + awaiter.seconds;
        st->other.id = static_cast<TaskId>(Time::FrameCount());
        mTimed.push_back(st);
        break;
    case WaitKind::RealSeconds:
        st->wakeAt = Time::UnscaledElapsed() + awaiter.seconds;
        st->other.id = static_cast<TaskId>(Time::FrameCount());
        mTimed.push_back(st);
        break;
    case WaitKind::OtherTask:
        st->other = awaiter.other;
        mTimed.push_back(st);
        break;
    case WaitKind::Until:
        st->until = awaiter.until;
        mTimed.push_back(st);
        break;
    case WaitKind::None: mFrameNext.push_back(st); break;
    }
}

void TaskScheduler::BeginFrame() {
    // Waits registered during the previous frame become due now.
    if (mFrameNow.empty()) {
        mFrameNow.swap(mFrameNext);
    } else {
        mFrameNow.insert(mFrameNow.end(), mFrameNext.begin(), mFrameNext.end());
        mFrameNext.clear();
    }
}

void TaskScheduler::DrainList(std::vector<TaskState*>& list, std::vector<TaskState*>& scratch) {
    scratch.clear();
    scratch.swap(list);
    for (TaskState* st : scratch) {
        if (!st->alive) {
            delete st;
            continue;
        }
        Resume(st);
    }
    scratch.clear();
}

void TaskScheduler::StepWaits(double scaledTime, double unscaledTime) {
    mScaledTime = scaledTime;
    mUnscaledTime = unscaledTime;
    DrainList(mFrameNow, mScratch);

    // Timed and conditional waits: resume the due ones, keep the rest in order.
    std::vector<TaskState*> timed;
    timed.swap(mTimed);
    const auto frame = static_cast<TaskId>(Time::FrameCount());
    constexpr double EPSILON = 1e-9;
    std::vector<TaskState*> keep;
    keep.reserve(timed.size());
    for (TaskState* st : timed) {
        if (!st->alive) {
            delete st;
            continue;
        }
        bool due = false;
        switch (st->waiting) {
        case WaitKind::Seconds: due = st->other.id < frame && scaledTime + EPSILON >= st->wakeAt; break;
        case WaitKind::RealSeconds: due = st->other.id < frame && unscaledTime + EPSILON >= st->wakeAt; break;
        case WaitKind::OtherTask: due = !IsRunning(st->other); break;
        case WaitKind::Until: {
            // A throwing predicate ends its task like any other error inside it.
            bool failed = false;
            try {
                due = !st->until || st->until();
            } catch (const std::exception& e) {
                Log::Error(std::string("task wait condition failed: ") + e.what());
                failed = true;
            }
            if (failed) {
                st->queued = false;  // already out of every list: Kill frees it
                Kill(st);
                continue;
            }
            break;
        }
        default: due = true; break;
        }
        if (due) {
            st->until = nullptr;
            Resume(st);
        } else {
            keep.push_back(st);
        }
    }
    // Anything that registered while we were resuming was appended to mTimed meanwhile.
    keep.insert(keep.end(), mTimed.begin(), mTimed.end());
    mTimed.swap(keep);
}

void TaskScheduler::StepEndOfFrame() { DrainList(mEndOfFrame, mScratch); }

void TaskScheduler::Resume(TaskState* st) {
    st->queued = false;
    st->waiting = WaitKind::None;
    st->running = true;
    st->leaf.resume();
    st->running = false;
    if (st->stopRequested) {
        Kill(st);
    } else if (st->root.done()) {
        Finish(st);
    }
}

void TaskScheduler::Finish(TaskState* st) {
    if (auto error = st->root.promise().error) {
        std::string where = st->owner ? " of " + st->owner->GetTypeName() + " on \"" +
                                            (st->owner->GetNode() ? st->owner->GetNode()->GetName() : "") + "\""
                                      : "";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::Error("task" + where + " failed: " + e.what());
        } catch (...) {
            Log::Error("task" + where + " failed with an unknown error");
        }
    }
    Kill(st);
}

void TaskScheduler::Kill(TaskState* st) {
    if (!st->alive) return;
    if (st->running) {
        // Stopped from inside itself: finish the stop once it suspends.
        st->stopRequested = true;
        return;
    }
    st->alive = false;
    mTasks.erase(st->id);
    if (st->owner) std::erase(st->owner->mTasks, st);
    Task::Handle root = std::exchange(st->root, {});
    // Destroying the frame runs the destructors of its locals and of any child it awaits.
    if (root) root.destroy();
    if (!st->queued) delete st;
}

} // namespace hearth::engine
