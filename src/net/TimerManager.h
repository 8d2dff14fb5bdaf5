#pragma once
// The timer manager: calls its registered timers once per interval (one second) on the main
// thread, on frame time (the engine's task waits), never on the wall clock.
//
// Ownership: a manager component on the facade's main node; it shares its TimerInfo entries with
// whoever registered them. Threading: main thread only, no locks.
#include <memory>
#include <vector>

#include "app/Manager.h"
#include "engine/Task.h"
#include "net/TimerInfo.h"

namespace hearth {

class TimerManager : public Manager {
public:
    // The repeat interval in seconds. Writing it does not change a repetition already running.
    float Interval() const { return interval; }
    void Interval(float value) { interval = value; }

    // Stores `value` as the interval and runs a timer pass now and then every `value` seconds.
    // A repetition already running is replaced, so timers never run twice an interval. A value
    // that is not positive is logged and starts nothing.
    void StartTimer(float value);
    // Cancels the repetition.
    void StopTimer();

    // Registers `info` once (a second add of the same entry changes nothing).
    void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
    // Marks a registered entry for removal at the end of the current or next pass.
    void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
    // Sets a registered entry's stop flag.
    void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
    // Clears a registered entry's removal mark; its stop flag stays as it is.
    void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);

    // One timer pass. Timers added by a callback run in the same pass; marked timers are removed
    // at its end. A callback's exception ends the pass and leaves this function.
    void Run();

    const std::vector<std::shared_ptr<TimerInfo>>& Objects() const { return objects; }

protected:
    // First active: the one-second timer starts.
    void OnStart() override;

private:
    engine::Task Repeat(double period);
    bool Holds(const std::shared_ptr<TimerInfo>& info) const;

    float interval = 0;
    std::vector<std::shared_ptr<TimerInfo>> objects;  // registration order
    engine::TaskHandle mRepeat;
};

}  // namespace hearth
