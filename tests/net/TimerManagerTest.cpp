// The timer manager: what one pass runs, skips and removes, and when passes happen on frame time.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "net/TimerManager.h"

using namespace hearth;
using namespace hearth::test;
using Strings = std::vector<std::string>;

namespace {

// Named timers whose callbacks write their name into a journal and may act on the manager.
class Timers {
public:
    explicit Timers(TimerManager& manager) : mManager(manager) {}
    std::shared_ptr<TimerInfo> Make(const std::string& name, std::function<void()> action = {}) {
        auto info = std::make_shared<TimerInfo>([this, name, action] {
            journal.push_back(name);
            if (action) action();
        });
        mByName[name] = info;
        return info;
    }
    std::shared_ptr<TimerInfo> operator[](const std::string& name) { return mByName.at(name); }
    Strings Registered() const {
        Strings out;
        for (auto& info : mManager.Objects())
            for (auto& [name, known] : mByName)
                if (known == info) out.push_back(name);
        return out;
    }
    Strings journal;

private:
    TimerManager& mManager;
    std::map<std::string, std::shared_ptr<TimerInfo>> mByName;
};

class TimerFixture : public ::testing::Test {
protected:
    void SetUp() override { manager = engine::Node::Create("main")->Add<TimerManager>(); }
    void Frames(int count, double dt) {
        for (int i = 0; i < count; ++i) engine.Step(dt);
    }
    engine::Engine engine;
    TimerManager* manager = nullptr;
    LogCapture log;
};

struct PassCase {
    const char* name;
    std::function<void(TimerManager&, Timers&)> setup;  // before the first pass
    Strings firstPass;
    bool firstPassThrows;
    Strings registeredAfterFirst;
    std::function<void(TimerManager&, Timers&)> between;  // may be empty
    Strings secondPass;
    Strings registeredAfterSecond;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class TimerPasses : public TimerFixture, public ::testing::WithParamInterface<PassCase> {};

TEST_P(TimerPasses, RunSkipAndPurgeAsExpected) {
    const PassCase& c = GetParam();
    Timers timers(*manager);
    c.setup(*manager, timers);

    if (c.firstPassThrows) {
        EXPECT_THROW(manager->Run(), std::runtime_error);
    } else {
        manager->Run();
    }
    EXPECT_EQ(timers.journal, c.firstPass);
    EXPECT_EQ(timers.Registered(), c.registeredAfterFirst);

    timers.journal.clear();
    if (c.between) c.between(*manager, timers);
    manager->Run();
    EXPECT_EQ(timers.journal, c.secondPass);
    EXPECT_EQ(timers.Registered(), c.registeredAfterSecond);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerPasses,
                         ::testing::Values(PassCase{"AddedByACallbackRunsInTheSamePass",
                                                    [](TimerManager& m, Timers& t) {
                                                        auto b = t.Make("B");
                                                        m.AddTimerEvent(t.Make("A", [&m, b] { m.AddTimerEvent(b); }));
                                                    },
                                                    {"A", "B"},
                                                    false,
                                                    {"A", "B"},
                                                    {},
                                                    {"A", "B"},
                                                    {"A", "B"}},
                                           PassCase{"AddedAndRemovedInOnePassIsSkippedAndLeaves",
                                                    [](TimerManager& m, Timers& t) {
                                                        auto b = t.Make("B");
                                                        m.AddTimerEvent(t.Make("A", [&m, b] {
                                                            m.AddTimerEvent(b);
                                                            m.RemoveTimerEvent(b);
                                                        }));
                                                    },
                                                    {"A"},
                                                    false,
                                                    {"A"},
                                                    {},
                                                    {"A"},
                                                    {"A"}},
                                           PassCase{"RemovedAheadOfItsTurnIsSkipped",
                                                    [](TimerManager& m, Timers& t) {
                                                        auto c = t.Make("C");
                                                        m.AddTimerEvent(
                                                            t.Make("A", [&m, c] { m.RemoveTimerEvent(c); }));
                                                        m.AddTimerEvent(t.Make("B"));
                                                        m.AddTimerEvent(c);
                                                    },
                                                    {"A", "B"},
                                                    false,
                                                    {"A", "B"},
                                                    {},
                                                    {"A", "B"},
                                                    {"A", "B"}},
                                           PassCase{"ResumeOfRemovedNotYetPurgedKeepsIt",
                                                    [](TimerManager& m, Timers& t) {
                                                        auto b = t.Make("B");
                                                        m.AddTimerEvent(t.Make("A", [&m, b] {
                                                            m.RemoveTimerEvent(b);
                                                            m.ResumeTimerEvent(b);
                                                        }));
                                                        m.AddTimerEvent(b);
                                                    },
                                                    {"A", "B"},
                                                    false,
                                                    {"A", "B"},
                                                    {},
                                                    {"A", "B"},
                                                    {"A", "B"}},
                                           PassCase{"ResumeAfterThePurgeBringsNothingBack",
                                                    [](TimerManager& m, Timers& t) {
                                                        m.AddTimerEvent(t.Make("A"));
                                                        m.AddTimerEvent(t.Make("B"));
                                                        m.RemoveTimerEvent(t["B"]);
                                                    },
                                                    {"A"},
                                                    false,
                                                    {"A"},
                                                    [](TimerManager& m, Timers& t) { m.ResumeTimerEvent(t["B"]); },
                                                    {"A"},
                                                    {"A"}},
                                           PassCase{"StoppedTimerStaysSilentThroughResume",
                                                    [](TimerManager& m, Timers& t) {
                                                        m.AddTimerEvent(t.Make("A"));
                                                        m.AddTimerEvent(t.Make("B"));
                                                        m.StopTimerEvent(t["B"]);
                                                        m.ResumeTimerEvent(t["B"]);
                                                    },
                                                    {"A"},
                                                    false,
                                                    {"A", "B"},
                                                    {},
                                                    {"A"},
                                                    {"A", "B"}},
                                           PassCase{"DoubleAddRegistersOnce",
                                                    [](TimerManager& m, Timers& t) {
                                                        m.AddTimerEvent(t.Make("A"));
                                                        m.AddTimerEvent(t["A"]);
                                                        m.AddTimerEvent(nullptr);
                                                    },
                                                    {"A"},
                                                    false,
                                                    {"A"},
                                                    {},
                                                    {"A"},
                                                    {"A"}},
                                           PassCase{"ThrowingCallbackEndsThePassAndDefersThePurge",
                                                    [](TimerManager& m, Timers& t) {
                                                        auto d = t.Make("D");
                                                        auto thrown = std::make_shared<bool>(false);
                                                        m.AddTimerEvent(
                                                            t.Make("A", [&m, d] { m.RemoveTimerEvent(d); }));
                                                        m.AddTimerEvent(t.Make("B", [thrown] {
                                                            if (!std::exchange(*thrown, true))
                                                                throw std::runtime_error("boom");
                                                        }));
                                                        m.AddTimerEvent(t.Make("C"));
                                                        m.AddTimerEvent(d);
                                                    },
                                                    {"A", "B"},
                                                    true,
                                                    {"A", "B", "C", "D"},
                                                    {},
                                                    {"A", "B", "C"},
                                                    {"A", "B", "C"}}));

TEST_F(TimerFixture, TicksCountCompletedCallbacks) {
    Timers timers(*manager);
    manager->AddTimerEvent(timers.Make("ok"));
    manager->AddTimerEvent(timers.Make("bad", [] { throw std::runtime_error("no"); }));
    EXPECT_THROW(manager->Run(), std::runtime_error);
    EXPECT_THROW(manager->Run(), std::runtime_error);
    EXPECT_EQ(timers["ok"]->tick, 2);
    EXPECT_EQ(timers["bad"]->tick, 0);
}

// 0.3 s frames do not divide the second: passes must follow the second grid of frame time (nine
// passes in nine seconds), not drift by a part of a frame each time.
TEST_F(TimerFixture, PassesFollowFrameTimeOncePerIntervalFromTheFirstActiveFrame) {
    Timers timers(*manager);
    manager->AddTimerEvent(timers.Make("A"));
    Frames(1, 0.3);
    EXPECT_EQ(timers["A"]->tick, 1);  // started when first active, first pass at once
    EXPECT_EQ(manager->Interval(), 1.0f);
    manager->Interval(0.1f);  // writing the interval does not restart the repetition
    Frames(29, 0.3);
    EXPECT_EQ(timers["A"]->tick, 9);
    EXPECT_EQ(manager->Interval(), 0.1f);
}

TEST_F(TimerFixture, RepetitionSurvivesThrowsAndStopsOrRestartsOnRequest) {
    Timers timers(*manager);
    manager->AddTimerEvent(timers.Make("A"));
    manager->AddTimerEvent(timers.Make("bad", [] { throw std::runtime_error("boom"); }));
    manager->AddTimerEvent(timers.Make("C"));
    Frames(8, 0.25);  // passes at 0.25, 1.25
    EXPECT_EQ(timers["A"]->tick, 2);
    EXPECT_EQ(timers["C"]->tick, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom"));

    manager->StartTimer(2.0f);  // replaces the one-second repetition: a pass now, then every 2 s
    EXPECT_EQ(timers["A"]->tick, 3);
    Frames(16, 0.25);  // 4 s more
    EXPECT_EQ(timers["A"]->tick, 5);

    manager->StopTimer();
    Frames(20, 0.25);
    EXPECT_EQ(timers["A"]->tick, 5);
}

}  // namespace
