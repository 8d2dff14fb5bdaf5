#pragma once
// The worker-thread manager: one worker thread that takes queued jobs and runs them off the main
// thread. The only job it knows is "ExtractFile", the first-install extraction.
//
// Ownership: a manager component on the facade's main node. The queue and its lock are shared by
// every ThreadManager and live for the whole process; a job left in the queue when its manager
// goes is taken by the next manager's worker.
//
// Threading: AddEvent from any thread (the main thread in the host). Jobs run on the worker while
// the shared lock is held, so an AddEvent made during a job waits for the job to end. Reports
// (NotiData) reach the job's handler on the worker thread: a handler only records values, which
// the main thread reads atomically.
//
// Stopping: the worker starts when the component is first active. When the component is
// destroyed it raises a stop flag and joins the worker: a job that is running is allowed to
// finish first (the destroying thread waits for it), no further job is taken.
#include <any>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "app/Manager.h"
#include "app/NotiData.h"
#include "net/ThreadEvent.h"

namespace hearth {

class ThreadManager : public Manager {
public:
    // A job's report handler. Lua handlers arrive wrapped by the Lua host.
    using Handler = std::function<void(const NotiData&)>;

    ThreadManager();
    ~ThreadManager() override;

    // Queues `ev` for the worker; its reports go to `func`. Unknown keys are taken and dropped.
    void AddEvent(ThreadEvent ev, Handler func);

protected:
    void OnStart() override;    // starts the worker
    void OnDestroy() override;  // stops and joins it

private:
    // A queued job keeps its own handler, so each job reports to whoever queued it even when a
    // second job is queued before the first has run.
    struct Job {
        ThreadEvent ev;
        Handler func;
    };

    void JobLoop();
    void RunJob(const ThreadEvent& ev);
    void ExtractFile(const std::vector<std::any>& params);
    void OnSyncEvent(const NotiData& data);
    void StopWorker();

    std::thread thread;
    Handler func;         // the handler of the job being run (worker thread, under the lock)
    Handler m_SyncEvent;  // bound to OnSyncEvent: jobs report through it
    std::atomic<bool> mStop{false};

    static std::recursive_mutex m_lockObject;  // recursive: a handler may queue a job itself
    static std::condition_variable_any mWake;  // a job was queued, or a worker is asked to stop
    static std::deque<Job> events;
};

}  // namespace hearth
