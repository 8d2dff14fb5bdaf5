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
    ::testing::Values(AwaitCase{"NextFrame", [](auto& log) { return Record(log, NextFrame(), "t"); }, 1.0, 1},
                      AwaitCase{"EndOfFrame", [](auto& log) { return Record(log, EndOfFrame(), "t"); }, 1.0, 1},
                      // 0.3 s at 0.1 s a frame: elapsed reaches 0.3 in frame 3.
                      AwaitCase{"SecondsScaled", [](auto& log) { return Record(log, WaitSeconds(0.3), "t"); }, 1.0, 3},
                      // Half speed: scaled time reaches 0.3 in frame 6.
                      AwaitCase{"SecondsHalfSpeed", [](auto& log) { return Record(log, WaitSeconds(0.3), "t"); }, 0.5, 6},
                      // Real seconds ignore the time scale, even a paused game.
                      AwaitCase{"RealSecondsWhilePaused", [](auto& log) { return Record(log, WaitRealSeconds(0.3), "t"); }, 0.0, 3},
                      AwaitCase{"ZeroSecondsWaitsAFrame", [](auto& log) { return Record(log, WaitSeconds(0), "t"); }, 1.0, 1},
                      AwaitCase{"UntilCondition",
                                [](auto& log) {
                                    return Record(log, WaitUntil([] { return Time::FrameCount() >= 4; }), "t");
                                },
                                1.0,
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

} // namespace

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
    std::vector<std::string> expected{"a@0", "c@0", "child start", "a@1", "stop@1", "child end", "parent@1",
                                      "parent@2"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(engine.Tasks().IsRunning(handles[0]));
    EXPECT_FALSE(engine.Tasks().IsRunning(handles[2]));
    EXPECT_FALSE(engine.Tasks().IsRunning(handles[3]));  // ended after its two frames
    EXPECT_EQ(FrameGuard::live, 1);                      // the stopper still runs
    host->GetNode()->Destroy();
    Frames(1);
    EXPECT_EQ(FrameGuard::live, 0);
}

} // namespace
