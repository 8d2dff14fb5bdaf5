#include "net/TimerManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "app/AppConst.h"
#include "app/Util.h"
#include "engine/Time.h"

namespace hearth {

void TimerManager::OnStart() { StartTimer(static_cast<float>(AppConst::TimerInterval)); }

void TimerManager::StartTimer(float value) {
    interval = value;
    StopTimer();
    if (!(value > 0)) {
        Util::LogError("TimerManager: timer interval " + std::to_string(value) + " is not positive; not started");
        return;
    }
    mRepeat = StartTask(Repeat(value));
}

void TimerManager::StopTimer() {
    if (mRepeat) StopTask(std::exchange(mRepeat, {}));
}

engine::Task TimerManager::Repeat(double period) {
    // Due times follow a fixed grid from the start, so frame lengths do not add up to drift. After
    // a stall longer than the period, the missed passes are dropped rather than run back to back.
    double due = engine::Time::Elapsed();
    for (;;) {
        try {
            Run();
        } catch (const std::exception& e) {
            Util::LogError(std::string("TimerManager: a timer callback failed: ") + e.what());
        } catch (...) {
            Util::LogError("TimerManager: a timer callback failed with an unknown error");
        }
        due += period;
        const double now = engine::Time::Elapsed();
        if (due <= now) due = now + period;
        co_await engine::WaitSeconds(due - now);
    }
}

bool TimerManager::Holds(const std::shared_ptr<TimerInfo>& info) const {
    return info && std::find(objects.begin(), objects.end(), info) != objects.end();
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info && !Holds(info)) objects.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (Holds(info)) info->delete_ = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (Holds(info)) info->stop = true;
}

void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (Holds(info)) info->delete_ = false;
}

void TimerManager::Run() {
    if (objects.empty()) return;
    // The count is read again each step: timers added by a callback run in this pass. The entry is
    // held by value because a callback may grow the list under us.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::shared_ptr<TimerInfo> info = objects[i];
        if (info->delete_ || info->stop) continue;
        if (info->callback) info->callback();
        ++info->tick;
    }
    for (std::size_t i = objects.size(); i-- > 0;) {
        if (objects[i]->delete_) objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace hearth
