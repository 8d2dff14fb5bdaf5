#include "net/ThreadManager.h"

#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/NotiConst.h"
#include "engine/BackgroundWork.h"
#include "app/Util.h"
#include "zip/Zip.h"

namespace hearth {

std::recursive_mutex ThreadManager::m_lockObject;
std::condition_variable_any ThreadManager::mWake;
std::deque<ThreadManager::Job> ThreadManager::events;

namespace {

// The copy buffer of the first-install extraction.
constexpr int EXTRACT_BUFFER = 2048;

// The archive bytes as the update controller hands them over (the packaged data reader's
// string), or as a byte array.
std::span<const std::uint8_t> ArchiveBytes(const std::any& value) {
    if (auto* s = std::any_cast<std::string>(&value))
        return {reinterpret_cast<const std::uint8_t*>(s->data()), s->size()};
    if (auto* v = std::any_cast<std::vector<std::uint8_t>>(&value)) return {v->data(), v->size()};
    if (auto* v = std::any_cast<std::vector<char>>(&value))
        return {reinterpret_cast<const std::uint8_t*>(v->data()), v->size()};
    throw std::invalid_argument("ExtractFile: the first argument is not the archive's bytes");
}

std::string FolderPath(const std::any& value) {
    if (auto* s = std::any_cast<std::string>(&value)) return *s;
    if (auto* c = std::any_cast<const char*>(&value); c && *c) return *c;
    throw std::invalid_argument("ExtractFile: the second argument is not the destination folder");
}

}  // namespace

ThreadManager::ThreadManager() : m_SyncEvent([this](const NotiData& data) { OnSyncEvent(data); }) {}

ThreadManager::~ThreadManager() { StopWorker(); }

void ThreadManager::AddEvent(ThreadEvent ev, Handler handler) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lockObject);
        events.push_back(Job{std::move(ev), std::move(handler)});
        engine::BackgroundWork::Begin();
    }
    mWake.notify_all();
}

void ThreadManager::OnStart() {
    if (!thread.joinable()) thread = std::thread([this] { JobLoop(); });
}

void ThreadManager::OnDestroy() { StopWorker(); }

void ThreadManager::StopWorker() {
    if (!thread.joinable()) return;
    {
        // Under the lock, so the worker cannot miss the flag between its check and its wait; taking
        // it also waits for a running job to end.
        std::lock_guard<std::recursive_mutex> lock(m_lockObject);
        mStop = true;
    }
    mWake.notify_all();
    thread.join();
}

void ThreadManager::JobLoop() {
    for (;;) {
        std::unique_lock<std::recursive_mutex> lock(m_lockObject);
        mWake.wait(lock, [this] { return mStop || !events.empty(); });
        if (mStop) return;
        Job job = std::move(events.front());
        events.pop_front();
        func = std::move(job.func);
        // Counted from its queuing to its end, so an unpaced frame loop waits for it instead of
        // spinning through frames.
        struct Ended {
            ~Ended() { engine::BackgroundWork::End(); }
        } ended;
        try {
            RunJob(job.ev);
        } catch (const std::exception& e) {
            Util::LogError(e.what());
        } catch (...) {
            Util::LogError("ThreadManager: job \"" + job.ev.Key + "\" failed with an unknown error");
        }
        func = nullptr;
    }
}

void ThreadManager::RunJob(const ThreadEvent& ev) {
    if (ev.Key == NotiConst::EXTRACT_FILE) {
        ExtractFile(ev.evParams);
    } else if (ev.Key == NotiConst::EXTRACT_STREAM) {
        // Accepted and ignored.
    }
    // Any other key: consumed without a report.
}

void ThreadManager::ExtractFile(const std::vector<std::any>& params) {
    if (params.size() < 2)
        throw std::invalid_argument("ExtractFile: expects the archive's bytes and the destination folder");
    std::span<const std::uint8_t> bytes = ArchiveBytes(params[0]);
    std::string destination = FolderPath(params[1]);
    try {
        Zip::UnZipDirectory(
            bytes, destination,
            [this](float fraction) { m_SyncEvent(NotiData(NotiConst::EXTRACT_UPDATE, std::any(fraction))); },
            EXTRACT_BUFFER);
    } catch (const std::exception& e) {
        m_SyncEvent(NotiData(NotiConst::EXTRACT_FAILED, std::any(std::string(e.what()))));
        throw;
    }
    m_SyncEvent(NotiData(NotiConst::EXTRACT_FINISH, std::any()));
}

void ThreadManager::OnSyncEvent(const NotiData& data) {
    if (func) func(data);
    engine::BackgroundWork::Notify();
}

}  // namespace hearth
