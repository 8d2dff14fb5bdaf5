// Resumable tasks under a fixed frame time: every awaitable, children, stopping and ownership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"

using namespace hearth::engine;

namespace {

class Host : public Component {};

// Counts live coroutine frames: a frame that is never freed shows up as a leak.
struct FrameGuard {
    static inline int live = 0;
    FrameGuard() { ++live; }
    ~FrameGuard() { --live; }
};

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameGuard::live = 0;
        host = Node::Create("host")->Add<Host>();
    }
    // Steps frames of DT until `frames` have run.
    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(DT);
    }
    static constexpr double DT = 0.1;
    Engine engine;
    Host* host = nullptr;
    std::vector<std::string> log;
};

template <class Awaiter>
Task Record(std::vector<std::string>& log, Awaiter wait, std::string label) {
    FrameGuard guard;
    log.push_back(label + "@" + std::to_string(Time::FrameCount()));
    co_await std::move(wait);
    log.push_back(label + " resumed@" + std::to_string(Time::FrameCount()));
}

struct AwaitCase {
    const char* name;
    std::function<Task(std::vector<std::string>&)> make;
    double timeScale;
    long long resumeFrame;  // frame in which the task resumes, started before frame 1
};
void PrintTo(const AwaitCase& c, std::ostream* os) { *os << c.name; }

class TaskAwaitables : public TaskTest, public ::testing::WithParamInterface<AwaitCase> {};

TEST_P(TaskAwaitables, ResumesInTheExpectedFrame) {
    const auto& c = GetParam();
    Time::SetTimeScale(c.timeScale);
    host->StartTask(c.make(log));
    ASSERT_EQ(log, (std::vector<std::string>{"t@0"}));  // runs at once up to its first wait
    Frames(12);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "t resumed@" + std::to_string(c.resumeFrame));
    EXPECT_EQ(FrameGuard::live, 0);
    EXPECT_EQ(host->TaskCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskAwaitables,
    ::testing::Values(
        AwaitCase{"NextFrame", [](auto& log) { return Record(log, NextFrame(), "t"); }, 1.0, 1},
        AwaitCase{"EndOfFrame", [](auto& log) { return Record(log, EndOfFrame(), "t"); }, 1.0, 1},
        // 0.3 s at 0.1 s a frame: elapsed reaches 0.3 in frame 3.
        AwaitCase{"SecondsScaled", [](auto& log) { return Record(log, WaitSeconds(0.3), "t"); }, 1.0, 3},
        // Half speed: scaled time reaches 0.3 in frame 6.
        AwaitCase{"SecondsHalfSpeed", [](auto& log) { return Record(log, WaitSeconds(0.3), "t"); }, 0.5, 6},
        // Real seconds ignore the time scale, even a paused game.
        AwaitCase{"RealSecondsWhilePaused", [](auto& log) { return Record(log, WaitRealSeconds(0.3), "t"); }, 0.0, 3},
        AwaitCase{"ZeroSecondsWaitsAFrame", [](auto& log) { return Record(log, WaitSeconds(0), "t"); }, 1.0, 1},
        AwaitCase{"UntilCondition",
                  [](auto& log) { return Record(log, WaitUntil([] { return Time::FrameCount() >= 4; }), "t"); }, 1.0,
                  4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskTest, NextFrameRegisteredDuringUpdateWaitsAFullFrame) {
    struct Starter : Component {
        std::vector<std::string>* log = nullptr;
        bool started = false;
        void OnUpdate() override {
            if (!started) {
                started = true;
                StartTask(Record(*log, NextFrame(), "u"));
            }
        }
    };
    auto* s = Node::Create("s")->Add<Starter>();
    s->log = &log;
    Frames(3);
    // Started in frame 1's update stage; the same frame's task stage must not resume it.
    EXPECT_EQ(log, (std::vector<std::string>{"u@1", "u resumed@2"}));
}

Task Child(std::vector<std::string>& log, bool fail) {
    FrameGuard guard;
    log.push_back("child start");
    co_await NextFrame();
    if (fail) throw std::runtime_error("child failed");
    log.push_back("child end");
}

Task Parent(std::vector<std::string>& log, bool fail) {
    FrameGuard guard;
    log.push_back("parent start");
    try {
        co_await Child(log, fail);
    } catch (const std::exception& e) {
        log.push_back(std::string("caught ") + e.what());
    }
    log.push_back("parent end@" + std::to_string(Time::FrameCount()));
}

TEST_F(TaskTest, AwaitedChildRunsAtOnceAndResumesParentWhenItEnds) {
    host->StartTask(Parent(log, false));
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent end@1"}));
    EXPECT_EQ(FrameGuard::live, 0);
}

TEST_F(TaskTest, ChildErrorReachesTheAwaitingParent) {
    host->StartTask(Parent(log, true));
    Frames(2);
    EXPECT_EQ(log.back(), "parent end@1");
    EXPECT_EQ(log[2], "caught child failed");
}

TEST_F(TaskTest, UncaughtErrorEndsTheTaskWithALogLine) {
    hearth::test::LogCapture capture;
    auto failing = [](std::vector<std::string>& log) -> Task {
        log.push_back("before");
        co_await NextFrame();
        throw std::runtime_error("no config");
    };
    TaskHandle h = host->StartTask(failing(log));
    Frames(2);
    EXPECT_FALSE(engine.Tasks().IsRunning(h));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "failed: no config"));
}

TEST_F(TaskTest, WaitTaskResumesWhenTheOtherTaskEnds) {
    TaskHandle slow = host->StartTask(Record(log, WaitSeconds(0.5), "slow"));
    auto waiter = [](std::vector<std::string>& log, TaskHandle other) -> Task {
        co_await WaitTask(other);
        log.push_back("waiter@" + std::to_string(Time::FrameCount()));
    };
    host->StartTask(waiter(log, slow));
    Frames(8);
    EXPECT_EQ(log, (std::vector<std::string>{"slow@0", "slow resumed@5", "waiter@5"}));
}

TEST_F(TaskTest, TaskWaitingForeverIsFreedWhenItsOwnerDies) {
    host->StartTask(Record(log, WaitUntil([] { return false; }), "forever"));
    host->StartTask(Parent(log, false));  // suspended inside a child
    host->StartTask(Record(log, WaitSeconds(1000), "long"));
    EXPECT_EQ(FrameGuard::live, 4);
    host->GetNode()->Destroy();
    Frames(1);
    EXPECT_EQ(FrameGuard::live, 0);
    EXPECT_EQ(engine.Tasks().Count(), 0u);
}

TEST_F(TaskTest, DeactivatingTheNodeStopsItsTasksButDisablingDoesNot) {
    TaskHandle a = host->StartTask(Record(log, WaitSeconds(10), "a"));
    host->SetEnabled(false);
    EXPECT_TRUE(engine.Tasks().IsRunning(a));
    host->GetNode()->SetActive(false);
    EXPECT_FALSE(engine.Tasks().IsRunning(a));
    EXPECT_EQ(FrameGuard::live, 0);
}

TEST_F(TaskTest, StopTaskFromInsideItselfAndFromOutside) {
    TaskHandle self{};
    auto stopper = [](Host* host, TaskHandle* self, std::vector<std::string>& log) -> Task {
        FrameGuard guard;
        co_await NextFrame();
        host->StopTask(*self);
        log.push_back("still runs to the next wait");
        co_await NextFrame();
        log.push_back("never");
    };
    self = host->StartTask(stopper(host, &self, log));
    TaskHandle other = host->StartTask(Record(log, WaitSeconds(10), "other"));
    Frames(1);
    host->StopTask(other);
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"other@0", "still runs to the next wait"}));
    EXPECT_EQ(FrameGuard::live, 0);
    EXPECT_EQ(engine.Tasks().Count(), 0u);
}

TEST_F(TaskTest, TaskThatEndsAtOnceGivesANullHandle) {
    auto instant = []() -> Task { co_return; };
    EXPECT_FALSE(host->StartTask(instant()));
    EXPECT_EQ(engine.Tasks().Count(), 0u);
}

}  // namespace

namespace {

// Tasks stepped from the frame list keep their place; stopping one earlier or later in the
// list from inside another, and a child ending into a parent that waits a frame, stay safe.
TEST_F(TaskTest, FrameListSurvivesStopsAndChildrenMidStep) {
    std::vector<TaskHandle> handles(4);
    auto ticker = [](std::vector<std::string>& log, std::string name) -> Task {
        FrameGuard guard;
        for (;;) {
            log.push_back(name + "@" + std::to_string(Time::FrameCount()));
            co_await NextFrame();
        }
    };
    auto stopper = [](Host* host, std::vector<TaskHandle>* handles, std::vector<std::string>& log) -> Task {
        FrameGuard guard;
        co_await NextFrame();
        log.push_back("stop@" + std::to_string(Time::FrameCount()));
        host->StopTask((*handles)[0]);  // already stepped this frame
        host->StopTask((*handles)[2]);  // not yet stepped this frame
        for (;;) co_await NextFrame();
    };
    auto withChild = [](std::vector<std::string>& log) -> Task {
        FrameGuard guard;
        co_await Child(log, false);  // the child waits a frame, ends, and the parent goes on
        for (int i = 0; i < 2; ++i) {
            log.push_back("parent@" + std::to_string(Time::FrameCount()));
            co_await NextFrame();
        }
    };
    handles[0] = host->StartTask(ticker(log, "a"));
    handles[1] = host->StartTask(stopper(host, &handles, log));
    handles[2] = host->StartTask(ticker(log, "c"));
    handles[3] = host->StartTask(withChild(log));
    Frames(4);
    std::vector<std::string> expected{"a@0",    "c@0",       "child start", "a@1",
                                      "stop@1", "child end", "parent@1",    "parent@2"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(engine.Tasks().IsRunning(handles[0]));
    EXPECT_FALSE(engine.Tasks().IsRunning(handles[2]));
    EXPECT_FALSE(engine.Tasks().IsRunning(handles[3]));  // ended after its two frames
    EXPECT_EQ(FrameGuard::live, 1);                      // the stopper still runs
    host->GetNode()->Destroy();
    Frames(1);
    EXPECT_EQ(FrameGuard::live, 0);
}

}  // namespace

namespace {

// Next-frame tasks that leave the frame list in any frame, from outside between frames or from
// inside another task mid-step, in numbers that do and do not make the list compact itself:
// every remaining task runs exactly once a frame, in start order, and every stop hits exactly
// the task it names (also after the remaining entries have moved).
struct StopStep {
    int frame;        // the frame in (or before) which the stops happen
    bool fromInside;  // by a task stepped between tickers 5 and 6, instead of between frames
    std::vector<int> tickers;
};
struct ChurnCase {
    const char* name;
    std::vector<StopStep> steps;
};
void PrintTo(const ChurnCase& c, std::ostream* os) { *os << c.name; }

class TaskFrameListChurn : public TaskTest, public ::testing::WithParamInterface<ChurnCase> {};

TEST_P(TaskFrameListChurn, RemainingTasksRunOnceAFrameInOrder) {
    constexpr int TICKERS = 12;
    constexpr int STOPPER_AFTER = 5;
    constexpr int FRAMES = 6;
    const ChurnCase& c = GetParam();
    std::vector<std::vector<int>> ran(FRAMES + 1);  // ticker indices, by frame
    std::vector<TaskHandle> handles(TICKERS);
    auto ticker = [](std::vector<std::vector<int>>& ran, int index) -> Task {
        FrameGuard guard;
        for (;;) {
            ran[Time::FrameCount()].push_back(index);
            co_await NextFrame();
        }
    };
    auto stopper = [](Host* host, const ChurnCase& c, std::vector<TaskHandle>& handles) -> Task {
        FrameGuard guard;
        for (;;) {
            for (const StopStep& s : c.steps)
                if (s.fromInside && s.frame == Time::FrameCount())
                    for (int t : s.tickers) host->StopTask(handles[t]);
            co_await NextFrame();
        }
    };
    for (int i = 0; i < TICKERS; ++i) {
        handles[i] = host->StartTask(ticker(ran, i));
        if (i == STOPPER_AFTER) host->StartTask(stopper(host, c, handles));
    }

    std::vector<bool> alive(TICKERS, true);
    std::vector<std::vector<int>> expected(FRAMES + 1);
    for (int i = 0; i < TICKERS; ++i) expected[0].push_back(i);
    for (int f = 1; f <= FRAMES; ++f) {
        for (const StopStep& s : c.steps) {
            if (s.frame != f) continue;
            for (int t : s.tickers) {
                if (!s.fromInside) host->StopTask(handles[t]);
                alive[t] = false;
            }
        }
        // A ticker stopped from inside in this frame still ran if it comes before the stopper.
        for (int i = 0; i < TICKERS; ++i) {
            bool stoppedInsideNow = false;
            for (const StopStep& s : c.steps)
                if (s.fromInside && s.frame == f)
                    for (int t : s.tickers) stoppedInsideNow |= t == i;
            if (alive[i] || (stoppedInsideNow && i <= STOPPER_AFTER)) expected[f].push_back(i);
        }
        Frames(1);
    }
    EXPECT_EQ(ran, expected);
    int remaining = 0;
    for (int i = 0; i < TICKERS; ++i) {
        EXPECT_EQ(engine.Tasks().IsRunning(handles[i]), alive[i]) << "ticker " << i;
        remaining += alive[i];
    }
    EXPECT_EQ(FrameGuard::live, remaining + 1);  // the stopper too
    EXPECT_EQ(engine.Tasks().Count(), static_cast<std::size_t>(remaining + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskFrameListChurn,
    ::testing::Values(
        ChurnCase{"OneStopLeavesAHole", {{2, false, {4}}}},
        ChurnCase{"ManyStopsThenStopsAfterTheEntriesMoved",
                  {{2, false, {1, 4, 7}}, {3, false, {8, 11}}, {4, false, {0}}, {5, false, {10}}}},
        ChurnCase{"StopsAddUpFrameByFrame", {{1, false, {5}}, {2, false, {6}}, {3, false, {2, 3}}, {5, false, {9}}}},
        ChurnCase{"StopsFromInsideBeforeAndAfterTheStopper",
                  {{2, true, {0, 3, 9, 10}}, {3, true, {11, 2}}, {4, true, {6}}}},
        ChurnCase{"MixedStops", {{1, true, {7, 1}}, {2, false, {2, 8}}, {3, true, {4}}, {5, false, {11}}}},
        ChurnCase{"EveryTickerStops", {{1, false, {0, 1, 2, 3, 4, 5}}, {2, true, {6, 7, 8}}, {3, false, {9, 10, 11}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A task that leaves the frame list for another wait and comes back joins it at the end; one
// whose child waits frames in its place is stopped with its child; both stay stoppable exactly
// after the entries around them have moved.
TEST_F(TaskTest, TasksThatLeaveAndRejoinTheFrameListStayExactlyStoppable) {
    auto ticker = [](std::vector<std::string>& log, std::string name, bool detour) -> Task {
        FrameGuard guard;
        for (;;) {
            log.push_back(name + "@" + std::to_string(Time::FrameCount()));
            if (detour && Time::FrameCount() == 1) co_await WaitSeconds(0);  // one frame in the timed list
            co_await NextFrame();
        }
    };
    auto childTicker = [](std::vector<std::string>& log) -> Task {
        FrameGuard guard;
        for (;;) {
            log.push_back("child@" + std::to_string(Time::FrameCount()));
            co_await NextFrame();
        }
    };
    auto parent = [&childTicker](std::vector<std::string>& log) -> Task {
        FrameGuard guard;
        co_await childTicker(log);
    };
    TaskHandle a = host->StartTask(ticker(log, "a", false));
    TaskHandle b = host->StartTask(ticker(log, "b", true));
    TaskHandle c = host->StartTask(ticker(log, "c", false));
    TaskHandle p = host->StartTask(parent(log));
    TaskHandle d = host->StartTask(ticker(log, "d", false));
    Frames(2);  // b runs in frame 2's timed stage, then waits at the end of the frame list
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a@3", "c@3", "child@3", "d@3", "b@3"}));
    host->StopTask(a);
    host->StopTask(c);  // half the list blanked: the entries move up
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"child@4", "d@4", "b@4"}));
    host->StopTask(p);
    EXPECT_EQ(FrameGuard::live, 2);  // the parent went with its child
    host->StopTask(b);
    log.clear();
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"d@5", "d@6"}));
    EXPECT_TRUE(engine.Tasks().IsRunning(d));
    EXPECT_EQ(engine.Tasks().Count(), 1u);
}

// A task started from inside a stepped task, which waits elsewhere or ends at once, does not
// disturb the next-frame waits of the tasks stepped before it.
TEST_F(TaskTest, TasksStartedMidStepLeaveEarlierNextFrameWaitsAlone) {
    auto ticker = [](std::vector<std::string>& log) -> Task {
        for (;;) {
            log.push_back("a@" + std::to_string(Time::FrameCount()));
            co_await NextFrame();
        }
    };
    auto starter = [](Host* host, std::vector<std::string>& log) -> Task {
        co_await NextFrame();
        host->StartTask(Record(log, WaitSeconds(10), "waits"));
        host->StartTask([]() -> Task { co_return; }());
        for (;;) co_await NextFrame();
    };
    host->StartTask(ticker(log));
    host->StartTask(starter(host, log));
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "a@1", "waits@1", "a@2", "a@3"}));
    EXPECT_EQ(engine.Tasks().Count(), 3u);
}

}  // namespace
