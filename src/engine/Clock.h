#pragma once
// The wall clock the frame loop paces by. Injectable so that tests and deterministic runs never
// depend on real time. Seconds as double.
#include <memory>

namespace hearth::engine {

class IClock {
public:
    virtual ~IClock() = default;
    virtual double Now() = 0;
    // Blocks until Now() >= seconds (or returns at once if already past).
    virtual void SleepUntil(double seconds) = 0;
};

// The process's steady clock; Now() is seconds since the clock was made.
class SteadyClock : public IClock {
public:
    SteadyClock();
    double Now() override;
    void SleepUntil(double seconds) override;

private:
    double mOrigin;
};

// A clock that moves only when told: SleepUntil jumps straight to the requested time.
class ManualClock : public IClock {
public:
    double Now() override { return mNow; }
    void SleepUntil(double seconds) override {
        if (seconds > mNow) mNow = seconds;
    }
    void Advance(double seconds) { mNow += seconds; }
    void Set(double seconds) { mNow = seconds; }

private:
    double mNow = 0.0;
};

}  // namespace hearth::engine
