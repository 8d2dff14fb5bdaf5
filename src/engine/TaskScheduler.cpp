#include "engine/TaskScheduler.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace hearth::engine {

void TaskAwaiter::await_suspend(Task::Handle h) {
    TaskScheduler* scheduler = TaskScheduler::Current();
    if (!scheduler || !h.promise().state) throw std::logic_error("a task awaited outside the task scheduler");
    scheduler->Enqueue(h, *this);
}

TaskScheduler::~TaskScheduler() { StopAll(); }

TaskHandle TaskScheduler::Start(Task task, Component* owner) {
    Task::Handle handle = task.Release();
    if (!handle) return {};
    auto* st = new TaskState;
    st->root = handle;
    st->leaf = handle;
    st->scheduler = this;
    st->owner = owner;
    st->id = mNextId++;
    handle.promise().state = st;
    mTasks.emplace(st->id, st);
    if (owner) owner->mTasks.push_back(st);
    TaskId id = st->id;
    Resume(handle);
    return mTasks.count(id) ? TaskHandle{id} : TaskHandle{};
}

void TaskScheduler::Stop(TaskHandle handle) {
    auto it = mTasks.find(handle.id);
    if (it != mTasks.end()) Kill(it->second);
}

void TaskScheduler::StopOwnedBy(Component* owner) {
    if (!owner) return;
    auto tasks = owner->mTasks;  // Kill edits the owner's list
    for (TaskState* st : tasks)
        if (std::find(owner->mTasks.begin(), owner->mTasks.end(), st) != owner->mTasks.end()) Kill(st);
}

void TaskScheduler::StopAll() {
    while (!mTasks.empty()) {
        std::size_t before = mTasks.size();
        Kill(mTasks.begin()->second);
        if (mTasks.size() == before) break;  // only running tasks remain: they stop when they suspend
    }
}

bool TaskScheduler::IsRunning(TaskHandle handle) const { return mTasks.count(handle.id) != 0; }

void TaskScheduler::Enqueue(Task::Handle leaf, const TaskAwaiter& awaiter) {
    TaskState* st = leaf.promise().state;
    st->waiting = awaiter.kind;
    switch (awaiter.kind) {
    case WaitKind::EndOfFrame: Push(static_cast<std::uint8_t>(END_0 + mEndWrite), leaf); return;
    case WaitKind::Seconds:
        st->wakeAt = Time::Elapsed() + awaiter.seconds;
        st->sinceFrame = Time::FrameCount();
        break;
    case WaitKind::RealSeconds:
        st->wakeAt = Time::UnscaledElapsed() + awaiter.seconds;
        st->sinceFrame = Time::FrameCount();
        break;
    case WaitKind::OtherTask: st->other = awaiter.other; break;
    case WaitKind::Until: st->until = awaiter.until; break;
    case WaitKind::NextFrame:
    case WaitKind::None: Push(FRAME_INCOMING, leaf); return;
    }
    Push(TIMED, leaf);
}

void TaskScheduler::BeginFrame() {
    // Next-frame waits registered since the last step join the frame list now.
    for (Task::Handle h : mFrameIncoming) {
        if (!h) continue;
        TaskState* st = h.promise().state;
        st->list = FRAME;
        st->slot = static_cast<std::uint32_t>(mFrame.size());
        mFrame.push_back(h);
    }
    mFrameIncoming.clear();
}

void TaskScheduler::Resume(Task::Handle leaf) {
    TaskState* st = leaf.promise().state;
    st->list = NO_LIST;
    TaskState* outer = mRunning;  // a task may start another from inside itself
    TaskScheduler* outerScheduler = sCurrent;
    mRunning = st;
    sCurrent = this;
    // A wait left pending by the frame list's step belongs to a coroutine that waits already.
    sPendingNextFrame = {};
    leaf.resume();  // may free `leaf` (a child that ended): only `st` is used below
    sCurrent = outerScheduler;
    mRunning = outer;
    if (Task::Handle next = std::exchange(sPendingNextFrame, {})) Push(FRAME_INCOMING, next);
    if (mNeedsSettle) Settle();
}

void TaskScheduler::StepFrameList() {
    // Step the frame list in place, in order. Entries of tasks that left it (moved to another
    // list, ended or were stopped) are blanked and compacted away once they are many, so that
    // the tasks that stay neither move nor have their records touched. Nothing is appended
    // meanwhile (new next-frame waits go to the incoming list), so the storage stays put.
    //
    // This is the per-frame hot loop: a task that waits a frame again touches nothing but its
    // own frame and reads its list entry. Its pending wait is left as it is, to be told apart
    // as another task's by FileStepped; only the next resume can set it again.
    Task::Handle* const last = mFrame.data() + mFrame.size();
    TaskScheduler* outerScheduler = std::exchange(sCurrent, this);
    for (Task::Handle* at = mFrame.data(); at != last; ++at) {
        const Task::Handle h = *at;
        if (!h) continue;  // left the list
        // Its record's list stays FRAME: it either waits a frame again (and keeps it), moves to
        // another list (which overwrites it) or ends (and is stopped in Settle).
        TaskState* const st = h.promise().state;
        mRunning = st;  // cleared only before settling and after the loop: nothing reads it between
        h.resume();     // may free `h` (a child that ended): only `st` is used below
        if (sPendingNextFrame != h || mNeedsSettle) [[unlikely]]
            FileStepped(h, st, at);
    }
    mRunning = nullptr;
    sPendingNextFrame = {};
    sCurrent = outerScheduler;
    if (mFrameHoles > 0 && mFrameHoles * COMPACT_SHARE >= mFrame.size()) {
        Compact(mFrame);
        mFrameHoles = 0;
    }
}

void TaskScheduler::Compact(std::vector<Task::Handle>& list) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Task::Handle h = list[i];
        if (!h) continue;
        if (kept != i) {
            h.promise().state->slot = static_cast<std::uint32_t>(kept);
            list[kept] = h;
        }
        ++kept;
    }
    list.resize(kept);
}

void TaskScheduler::StepWaits(double scaledTime, double unscaledTime) {
    StepFrameList();

    // Timed and conditional waits, in place: stopped ones are blanked, resumed ones too; new
    // waits registered meanwhile are appended and looked at from the next frame on.
    constexpr double EPSILON = 1e-9;
    const long long frameNow = Time::FrameCount();
    const std::size_t count = mTimed.size();
    for (std::size_t i = 0; i < count; ++i) {
        Task::Handle h = mTimed[i];
        if (!h) continue;
        TaskState* st = h.promise().state;
        bool due = false;
        switch (st->waiting) {
        case WaitKind::Seconds: due = st->sinceFrame < frameNow && scaledTime + EPSILON >= st->wakeAt; break;
        case WaitKind::RealSeconds: due = st->sinceFrame < frameNow && unscaledTime + EPSILON >= st->wakeAt; break;
        case WaitKind::OtherTask: due = !IsRunning(st->other); break;
        case WaitKind::Until: {
            // A throwing condition ends its task like any other error inside it.
            bool failed = false;
            try {
                due = !st->until || st->until();
            } catch (const std::exception& e) {
                Log::Error(std::string("task wait condition failed: ") + e.what());
                failed = true;
            }
            if (failed) {
                mTimed[i] = {};
                st->list = NO_LIST;
                Kill(st);
                continue;
            }
            break;
        }
        default: due = true; break;
        }
        if (due) {
            mTimed[i] = {};
            st->until = nullptr;
            Resume(h);
        }
    }
    Compact(mTimed);
}

void TaskScheduler::FileStepped(Task::Handle h, TaskState* st, Task::Handle* entry) {
    mRunning = nullptr;
    // A pending wait of another task is the stale one of a task stepped earlier (it cannot be
    // a new one: a task started meanwhile files its own wait, and a stopped one clears it).
    const Task::Handle next = std::exchange(sPendingNextFrame, {});
    if (next && next.promise().state == st) {
        // The task waits a frame again and keeps its entry: itself, a child that took over, or
        // a parent that a child handed back to.
        if (next != h) {
            st->leaf = next;
            *entry = next;
        }
    } else {
        // It moved to another list (which updated its record) or ended.
        *entry = {};
        ++mFrameHoles;
    }
    if (mNeedsSettle) Settle();
}

void TaskScheduler::StepEndOfFrame() {
    std::vector<Task::Handle>& list = mEndOfFrame[mEndWrite];
    mEndWrite ^= 1;  // a task that waits for the end of the frame again runs at the next one
    for (std::size_t i = 0; i < list.size(); ++i)
        if (Task::Handle h = list[i]) Resume(h);
    list.clear();
}

void TaskScheduler::Settle() {
    mNeedsSettle = false;
    while (!mFinished.empty()) {
        TaskState* st = mFinished.back();
        mFinished.pop_back();
        if (auto error = std::exchange(st->error, nullptr)) {
            std::string where;
            if (st->owner) {
                where = " of " + st->owner->GetTypeName();
                if (Node* n = st->owner->GetNode()) where += " on \"" + n->GetName() + "\"";
            }
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::Error("task" + where + " failed: " + e.what());
            } catch (...) {
                Log::Error("task" + where + " failed with an unknown error");
            }
        }
        Kill(st, true);
    }
    if (!mStopLater.empty() && mRunning) mNeedsSettle = true;  // settle once it suspends
    if (!mStopLater.empty() && !mRunning) {
        auto later = std::move(mStopLater);
        mStopLater.clear();
        for (TaskState* st : later) {
            st->stopRequested = false;
            Kill(st);
        }
    }
}

void TaskScheduler::Kill(TaskState* st, bool ended) {
    if (!st->alive) return;
    if (st == mRunning) {
        // Stopped from inside itself: finish the stop once it suspends.
        if (!st->stopRequested) {
            st->stopRequested = true;
            mStopLater.push_back(st);
            mNeedsSettle = true;
        }
        return;
    }
    st->alive = false;
    mTasks.erase(st->id);
    if (st->owner) std::erase(st->owner->mTasks, st);
    std::erase(mFinished, st);
    std::erase(mStopLater, st);
    // Blank the wait-list entry of the coroutine that waits. A task that ended waits nowhere.
    if (!ended && st->list != NO_LIST) {
        List(st->list)[st->slot] = {};
        if (st->list == FRAME) ++mFrameHoles;
    }
    // A next-frame wait left pending by the frame list's step must not outlive its coroutine.
    if (sPendingNextFrame && sPendingNextFrame.promise().state == st) sPendingNextFrame = {};
    Task::Handle root = std::exchange(st->root, {});
    // Destroying the frame runs the destructors of its locals and of any child it awaits.
    if (root) root.destroy();
    delete st;
}

}  // namespace hearth::engine
