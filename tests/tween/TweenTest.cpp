// Single tweens stepped by the frame loop with a fixed dt: values at known points, delay,
// loops, completion, kill, time scale, targets that go away, failures, handles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TweenFixture.h"
#include "engine/CanvasGroup.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UIRect.h"

using namespace hearth::engine;
using hearth::test::TweenFixture;

namespace {

// Makes single tweens through the fixture's manager, steps the engine a known number of frames and
// checks the values, the call counts and the handles. Recording setters keep one entry per call,
// so the size of the vector tells how often a tween was advanced as well as what it wrote. Most
// tests run a table of cases on the same engine, so a case should leave no live tween that still
// refers to its locals. The last test makes its own engines, because it checks what happens
// before, between and after them.
class TweenTest : public TweenFixture {};

// Takes the curve from EaseValue itself, so the tests check how a tween applies an ease, not the
// shape of the curve. Linear from 0.3 to 7.1 at half time gives 0.3 + 6.8 * 0.5 = 3.7.
double Expected(float from, float to, Ease ease, double elapsed, double duration) {
    return from + (to - from) * EaseValue(ease, elapsed / duration);
}

TEST_F(TweenTest, ValueFollowsItsEaseEveryFrameAndEndsExactlyOnTheEndValue) {
    for (Ease ease : {Ease::Linear, Ease::OutSine, Ease::InOutBack, Ease::OutBounce, Ease::InExpo}) {
        SCOPED_TRACE(EaseName(ease));
        std::vector<float> values;
        int completions = 0;
        tweens.DoValue(0.3f, 7.1f, 1.0, Record(values)).SetEase(ease).OnComplete([&] { ++completions; });
        for (int frame = 1; frame <= 9; ++frame) {
            engine.Step(0.1);
            // One setter call per frame. It has to be an ASSERT, since back() on an empty vector
            // is undefined.
            ASSERT_EQ(values.size(), static_cast<std::size_t>(frame));
            EXPECT_NEAR(values.back(), Expected(0.3f, 7.1f, ease, frame * 0.1, 1.0), 1e-5) << "frame " << frame;
            EXPECT_EQ(completions, 0);
        }
        engine.Step(0.1);  // ten frames of 0.1 s add up to a little less than 1 s: still the end
        EXPECT_EQ(values.back(), 7.1f);
        EXPECT_EQ(completions, 1);
        Frames(3, 0.1);
        EXPECT_EQ(values.size(), 10u) << "no calls after the end";
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(tweens.ActiveCount(), 0u);
    }
}

struct EndCase {
    double duration, dt;
    int completionFrame;
};

TEST_F(TweenTest, CompletesInTheFrameItIsDue) {
    // A tween ends in the first frame that reaches its duration: 0.5 s at 0.3 s a frame is short
    // at 0.3 and past it at 0.6, so frame 2. A duration of 0 still waits for the first step
    // instead of completing when it is made.
    const EndCase cases[] = {
        {1.0, 0.1, 10}, {1.0, 1.0 / 60, 60}, {0.5, 0.3, 2}, {2.0, 0.25, 8}, {0.0, 0.1, 1},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " s at " + std::to_string(c.dt));
        float value = 0;
        int completedAt = 0, frame = 0;
        tweens.DoValue(1, 5, c.duration, [&](float v) { value = v; }).OnComplete([&] {
            EXPECT_EQ(value, 5.0f) << "the end value is set before OnComplete";
            completedAt = frame;
        });
        // The five extra frames would catch a second completion, because it would overwrite
        // completedAt with a later frame.
        while (frame < c.completionFrame + 5) {
            ++frame;
            engine.Step(c.dt);
        }
        EXPECT_EQ(completedAt, c.completionFrame);
        EXPECT_EQ(value, 5.0f);
    }
}

TEST_F(TweenTest, DelayHoldsTheValueAndTheStartIsReadWhenItEnds) {
    Node* node = Node::Create("Mover");
    node->GetTransform()->SetLocalPosition({1, 0, 0});
    int completions = 0;
    tweens.DoLocalMove(*node->GetTransform(), {9, 0, 0}, 1.0).SetDelay(0.5).SetEase(Ease::Linear).OnComplete([&] {
        ++completions;
    });
    std::vector<float> values;
    tweens.DoValue(0, 1, 1.0, Record(values)).SetDelay(0.5).SetEase(Ease::Linear);

    engine.Step(0.25);
    EXPECT_TRUE(values.empty()) << "no setter calls during the delay";
    node->GetTransform()->SetLocalPosition({5, 0, 0});  // moved by someone else meanwhile
    engine.Step(0.25);                                  // the delay ends: starts from 5
    EXPECT_FLOAT_EQ(node->GetTransform()->GetLocalPosition().x, 5.0f);
    engine.Step(0.25);
    // A quarter of the way from 5 to 9 is 6. Had the start been read when the tween was made, at
    // 1, this would be 1 + 8 * 0.25 = 3.
    EXPECT_FLOAT_EQ(node->GetTransform()->GetLocalPosition().x, 5.0f + 4.0f * 0.25f);
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back(), 0.25f);
    Frames(3, 0.25);
    EXPECT_EQ(node->GetTransform()->GetLocalPosition(), glm::vec3(9, 0, 0));
    EXPECT_EQ(completions, 1);
}

// Records the frame a tween made in OnUpdate is first advanced.
struct MakesATweenInUpdate : Component {
    std::vector<float>* values = nullptr;
    bool made = false;
    void OnUpdate() override {
        if (made) return;
        made = true;
        // The setter reaches the vector through this component, so values must be set before the
        // first step and the node must outlive the tween. Although OnUpdate runs before the tweens
        // stage, the new tween isn't advanced in that same frame.
        TweenManager::Current().DoValue(0, 1, 1.0, [this](float v) { values->push_back(v); }).SetEase(Ease::Linear);
    }
};

TEST_F(TweenTest, ATweenMadeDuringAFrameStartsCountingAtTheNextTweensStage) {
    std::vector<float> betweenFrames, inUpdate, inCallback;
    // This one ends in the first step, so its callback makes the next tween in the middle of the
    // tweens stage, and that one too has to wait for the following frame.
    tweens.DoValue(0, 1, 0.25, Record(betweenFrames)).SetEase(Ease::Linear).OnComplete([&] {
        TweenManager::Current().DoValue(0, 1, 1.0, Record(inCallback)).SetEase(Ease::Linear);
    });
    Node::Create("Maker")->Add<MakesATweenInUpdate>()->values = &inUpdate;

    engine.Step(0.25);
    EXPECT_EQ(betweenFrames, std::vector<float>{1.0f}) << "made between frames: the whole first frame counts";
    EXPECT_TRUE(inUpdate.empty());
    EXPECT_TRUE(inCallback.empty());
    engine.Step(0.25);
    EXPECT_EQ(inUpdate, std::vector<float>{0.25f});
    EXPECT_EQ(inCallback, std::vector<float>{0.25f});
}

struct LoopCase {
    const char* name;
    int loops;
    LoopType type;
    std::vector<float> values;  // one per frame of 0.25 s, duration 1 s, linear 0 -> 1
};

TEST_F(TweenTest, LoopsRestartOrYoyoAndCompleteAfterTheLast) {
    // Frame 4 falls exactly on the end of the first loop. Restart already shows the start of the
    // next loop there, 0, while yoyo shows the turning point, 1. The last loop has no successor,
    // so restart ends on 1.
    const LoopCase cases[] = {
        {"restart x2", 2, LoopType::Restart, {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 1}},
        {"yoyo x2", 2, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0}},
        {"yoyo x3", 3, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f, 0.75f, 1}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values;
        std::size_t completedAfter = 0;
        tweens.DoValue(0, 1, 1.0, Record(values)).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] {
            // Counts the setter calls made so far; a match with the full count means that the
            // final value was set before OnComplete ran.
            completedAfter = values.size();
        });
        Frames(static_cast<int>(c.values.size()) + 3, 0.25);
        ASSERT_EQ(values.size(), c.values.size());
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.values[i], 1e-6) << "frame " << i + 1;
        EXPECT_EQ(values.back(), c.values.back()) << "exactly the end of the last loop";
        EXPECT_EQ(completedAfter, c.values.size());
    }
}

struct ForeverCase {
    LoopType type;
    int frames;      // of 0.25 s before Kill(true); duration 1 s
    float endValue;  // the end of the loop it is in
};

TEST_F(TweenTest, LoopingForeverNeverCompletesUntilKilledWithComplete) {
    // 45 frames are 11.25 s, so eleven loops are over and the twelfth runs from 1 to 0; 41 frames
    // are 10.25 s, in the eleventh, which runs from 0 to 1. Restart ends on 1 in whichever loop it
    // is.
    const ForeverCase cases[] = {
        {LoopType::Restart, 41, 1.0f},
        {LoopType::Yoyo, 45, 0.0f},  // in its 12th loop, going backwards
        {LoopType::Yoyo, 41, 1.0f},  // in its 11th, going forwards
    };
    for (const ForeverCase& c : cases) {
        std::vector<float> values;
        int completions = 0;
        TweenHandle h =
            tweens.DoValue(0, 1, 1.0, Record(values)).SetLoops(-1, c.type).OnComplete([&] { ++completions; });
        Frames(c.frames, 0.25);
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(h.IsActive());
        h.Kill(true);
        EXPECT_EQ(values.back(), c.endValue);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(h.IsActive());
    }
}

struct KillCase {
    bool complete;
    float valueAfterKill;
    int completions;
};

TEST_F(TweenTest, KillStopsTheTweenWithOrWithoutCompleting) {
    const KillCase cases[] = {{false, 0.5f, 0}, {true, 1.0f, 1}};
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.complete ? "complete" : "no complete");
        std::vector<float> values;
        int completions = 0;
        TweenHandle h =
            tweens.DoValue(0, 1, 1.0, Record(values)).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
        Frames(2, 0.25);
        h.Kill(c.complete);
        EXPECT_FALSE(h.IsActive());
        EXPECT_EQ(values.back(), c.valueAfterKill) << "at once, not at the next frame";
        EXPECT_EQ(completions, c.completions);
        std::size_t calls = values.size();
        h.Kill(true);  // a second kill does nothing
        // One more second takes the clock past the tween's planned end at 1 s, so a tween that was
        // still alive would call its setter here.
        Frames(4, 0.25);
        EXPECT_EQ(values.size(), calls);
        EXPECT_EQ(completions, c.completions);
    }
}

TEST_F(TweenTest, KillWithCompleteBeforeTheDelayEndsJumpsFromWhereTheSubjectIs) {
    Node* ui = Node::Create("Panel", nullptr, Node::Kind::UI);
    ui->GetRect()->SetAnchoredPosition({3, 4});
    TweenHandle h = tweens.DoAnchorPos(*ui->GetRect(), {10, 20}, 1.0).SetDelay(5);
    engine.Step(0.5);
    // Only 0.5 s of the 5 s delay is over, so the move hasn't begun; completing it must still put
    // the end value in place.
    h.Kill(true);
    EXPECT_EQ(ui->GetRect()->GetAnchoredPosition(), glm::vec2(10, 20));
}

TEST_F(TweenTest, CallbacksMayMakeAndKillTweensWithoutBreakingTheStep) {
    // Each tween's completion kills the next one in the list before it is stepped.
    constexpr int COUNT = 50;
    std::vector<TweenHandle> handles(COUNT);
    std::vector<int> completions(COUNT, 0);
    // All are due in the same step. Tween 0 completes and kills 1, so 1 doesn't get to kill 2; 2
    // completes and kills 3, and so on. The even ones complete and the odd ones don't. i is
    // captured by value because the loop variable is gone when the callbacks run.
    for (int i = 0; i < COUNT; ++i)
        handles[i] = tweens.DoValue(0, 1, 0.5, [](float) {}).OnComplete([&, i] {
            ++completions[i];
            if (i + 1 < COUNT) handles[i + 1].Kill();
            TweenManager::Current().DoValue(0, 1, 0.5, [](float) {});  // made inside the step
        });
    Frames(2, 0.25);
    for (int i = 0; i < COUNT; ++i) EXPECT_EQ(completions[i], i % 2 == 0 ? 1 : 0) << i;
    // What is left are the 25 tweens made by the 25 completions; they haven't started counting
    // yet.
    EXPECT_EQ(tweens.ActiveCount(), static_cast<std::size_t>(COUNT / 2));

    // Kill(true) from inside a callback: the other one completes in the same frame, once;
    // a tween killing itself with complete inside its own OnComplete completes once.
    std::vector<float> other;
    int otherCompletions = 0, selfCompletions = 0;
    // With 10 s to go, a completion within the one step below can come only from the kill.
    TweenHandle b = tweens.DoValue(0, 1, 10.0, Record(other)).OnComplete([&] { ++otherCompletions; });
    // Declared before it is assigned because the callback refers to it; by the time that runs, the
    // handle is filled in.
    TweenHandle a;
    a = tweens.DoValue(0, 1, 0.25, [](float) {}).OnComplete([&] {
        ++selfCompletions;
        // The tween is already completing, so this must not run OnComplete again; if it did, the
        // callback would call itself without end.
        a.Kill(true);
        b.Kill(true);
    });
    engine.Step(0.25);
    EXPECT_EQ(selfCompletions, 1);
    EXPECT_EQ(otherCompletions, 1);
    EXPECT_EQ(other.back(), 1.0f);
}

struct ScaleCase {
    double timeScale;
    bool unscaled;
    float value;  // after 4 frames of 0.25 s, linear 0 -> 1 over 2 s
};

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
    // Four frames are 1 s of real time. At scale 0.5 a scaled tween gets 0.5 s of its 2 s, so
    // 0.25; at scale 2 it gets all 2 s, so 1. An unscaled one reads 0.5 at any scale.
    const ScaleCase cases[] = {
        {0, false, 0}, {0, true, 0.5f}, {0.5, false, 0.25f}, {0.5, true, 0.5f}, {2, false, 1}, {1, true, 0.5f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.timeScale) + (c.unscaled ? " unscaled" : ""));
        Time::SetTimeScale(c.timeScale);
        // Starts at -1 so that the case with scale 0 proves something: its setter has to be called
        // with 0 even though no scaled time passes.
        float value = -1;
        tweens.DoValue(0, 1, 2.0, [&](float v) { value = v; }).SetEase(Ease::Linear).SetUpdate(c.unscaled);
        Frames(4, 0.25);
        EXPECT_FLOAT_EQ(value, c.value);
        // Tweens that aren't finished hold a reference to this pass's value, which is about to go
        // out of scope; the next pass would step them and write through it.
        tweens.KillAll();
    }
    // The scale is set through a static call and isn't tied to this test's engine object, so it is
    // put back to 1 for the tests that follow.
    Time::SetTimeScale(1);
}

TEST_F(TweenTest, EachKindDrivesItsProperty) {
    Node* parent = Node::Create("Parent");
    parent->GetTransform()->SetLocalPosition({10, 0, 0});
    Node* child = Node::Create("Child", parent);
    Node* ui = Node::Create("Panel", nullptr, Node::Kind::UI);
    auto* group = ui->Add<CanvasGroup>();
    glm::vec4 color{0.0f};

    // The child sits at local 0 under a parent at x = 10, so its world x goes from 10 to 20. Half
    // way that is 15 in the world and 5 in local space.
    tweens.DoMove(*child->GetTransform(), {20, 4, 0}, 1.0).SetEase(Ease::Linear);  // world
    tweens.DoFade(*group, 0.0f, 1.0).SetEase(Ease::Linear);
    tweens.DoAnchorPos(*ui->GetRect(), {100, -50}, 1.0).SetEase(Ease::Linear);
    tweens.DoColor({1, 0, 0, 1}, {0, 0, 1, 0}, 1.0, [&](const glm::vec4& c) { color = c; }).SetEase(Ease::Linear);

    Frames(2, 0.25);
    EXPECT_FLOAT_EQ(child->GetTransform()->GetPosition().x, 15.0f);
    EXPECT_FLOAT_EQ(child->GetTransform()->GetLocalPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(child->GetTransform()->GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.5f);
    EXPECT_EQ(ui->GetRect()->GetAnchoredPosition(), glm::vec2(50, -25));
    EXPECT_EQ(color, glm::vec4(0.5f, 0, 0.5f, 0.5f));
    Frames(2, 0.25);
    EXPECT_EQ(child->GetTransform()->GetPosition(), glm::vec3(20, 4, 0));
    EXPECT_EQ(group->GetAlpha(), 0.0f);
    EXPECT_EQ(ui->GetRect()->GetAnchoredPosition(), glm::vec2(100, -50));
    EXPECT_EQ(color, glm::vec4(0, 0, 1, 0));

    // Local moves leave the parent out of it.
    tweens.DoLocalMove(*child->GetTransform(), {0, 0, 0}, 0.5);
    // Local 0 leaves the child on its parent, at world x = 10; a world move to 0 would have ended
    // at 0.
    Frames(2, 0.25);
    EXPECT_EQ(child->GetTransform()->GetPosition(), glm::vec3(10, 0, 0));
}

// Destroys its node in OnUpdate of a chosen frame (before the tweens stage of that frame).
struct DestroysItsNode : Component {
    int atFrame = 0;
    void OnUpdate() override {
        if (Time::FrameCount() == atFrame) GetNode()->Destroy();
    }
};

TEST_F(TweenTest, ATweenDiesSilentlyWithItsTarget) {
    enum class How { BetweenFrames, EarlierInTheFrame };
    enum class Kind { Value, Move, Fade, AnchorPos };
    for (How how : {How::BetweenFrames, How::EarlierInTheFrame}) {
        for (Kind kind : {Kind::Value, Kind::Move, Kind::Fade, Kind::AnchorPos}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(how)) + "/" + std::to_string(static_cast<int>(kind)));
            Node* node = Node::Create("Target", nullptr, Node::Kind::UI);
            auto* group = node->Add<CanvasGroup>();
            auto* killer = node->Add<DestroysItsNode>();
            // Two frames run in full, and in the third OnUpdate destroys the node before the
            // tweens are stepped. That gives the same two setter calls as destroying it between
            // frames 2 and 3. The -1 matches no frame, which leaves the component idle.
            killer->atFrame = how == How::EarlierInTheFrame ? static_cast<int>(Time::FrameCount()) + 3 : -1;
            int calls = 0, completions = 0;
            Tween* t = nullptr;
            switch (kind) {
            // A value tween knows just its setter, so the node has to be named with SetTarget. The
            // other kinds are handed a part of the node and must notice its end by themselves.
            case Kind::Value: t = &tweens.DoValue(0, 1, 1.0, [&](float) { ++calls; }).SetTarget(node); break;
            case Kind::Move: t = &tweens.DoMove(*node->GetTransform(), {5, 5, 0}, 1.0); break;
            case Kind::Fade: t = &tweens.DoFade(*group, 0, 1.0); break;
            case Kind::AnchorPos: t = &tweens.DoAnchorPos(*node->GetRect(), {5, 5}, 1.0); break;
            }
            TweenHandle h = t->OnComplete([&] { ++completions; });
            Frames(2, 0.1);
            if (how == How::BetweenFrames) node->Destroy();
            Frames(12, 0.1);
            EXPECT_FALSE(h.IsActive());
            EXPECT_EQ(completions, 0);
            if (kind == Kind::Value) {
                EXPECT_EQ(calls, 2);
            }
            EXPECT_EQ(tweens.ActiveCount(), 0u);
        }
    }
}

TEST_F(TweenTest, AThrowingSetterOrCallbackIsLoggedAndKillsOnlyItsTween) {
    enum class Where { Setter, OnComplete };
    for (Where where : {Where::Setter, Where::OnComplete}) {
        log.Clear();
        int calls = 0, otherCompletions = 0;
        std::vector<float> other;
        TweenHandle bad = tweens.DoValue(0, 1, 0.5, [&](float) {
            if (++calls == 2 && where == Where::Setter) throw std::runtime_error("setter boom");
        });
        bad.Get()->OnComplete([&] {
            if (where == Where::OnComplete) throw std::runtime_error("complete boom");
        });
        tweens.DoValue(0, 1, 1.0, Record(other)).OnComplete([&] { ++otherCompletions; });
        Frames(12, 0.1);
        EXPECT_TRUE(log.Contains(LogLevel::Error, where == Where::Setter ? "setter boom" : "complete boom"));
        EXPECT_FALSE(bad.IsActive());
        // With the throwing OnComplete the setter still gets its five calls, 0.5 s at 0.1 s a
        // frame, because completion comes after the end value is set.
        EXPECT_EQ(calls, where == Where::Setter ? 2 : 5) << "no calls after the throw";
        EXPECT_EQ(otherCompletions, 1);
        EXPECT_EQ(other.back(), 1.0f);
    }
}

TEST_F(TweenTest, AHandleNeverReachesALaterTweenInTheSameSlot) {
    std::vector<float> first, second;
    TweenHandle old = tweens.DoValue(0, 1, 0.1, Record(first));
    engine.Step(0.1);  // completes; its storage is freed at the end of the step
    ASSERT_FALSE(old.IsActive());
    TweenHandle fresh = tweens.DoValue(0, 1, 1.0, Record(second));
    // The new tween may sit in the storage the first one gave back, so the stale handle must tell
    // the two apart and leave the new one running.
    old.Kill();
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_TRUE(fresh.IsActive());
    engine.Step(0.1);
    EXPECT_EQ(second.size(), 1u);
}

// Doesn't use the fixture, which would already have an engine and a manager when the test begins,
// so that Current() couldn't throw.
TEST(TweenManagerTest, OneManagerPerEngineGoesWithItsEngine) {
    hearth::test::LogCapture log;
    EXPECT_THROW(TweenManager::Current(), std::logic_error);
    // Tells whether the tween's setter still exists: one count is held here and one by the copy
    // inside the setter, which makes 2 while the tween lives.
    auto token = std::make_shared<int>(0);
    // Declared outside the block so that it outlives the engine and its manager and can be asked
    // about a tween that went with them.
    TweenHandle h;
    int completions = 0;
    {
        Engine engine;
        TweenManager& m = TweenManager::Of(engine);
        EXPECT_EQ(&TweenManager::Current(), &m);
        h = m.DoValue(0, 1, 10.0, [token](float) {}).OnComplete([&] { ++completions; });
        engine.Step(0.1);
        EXPECT_TRUE(h.IsActive());
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1) << "the tween went with the engine";
    EXPECT_FALSE(h.IsActive());
    h.Kill(true);  // harmless
    EXPECT_EQ(completions, 0) << "no callbacks on the way out";

    Engine next;
    float value = 0;
    // Nothing has called Of() for this engine, so Current() has to find its manager without that.
    TweenManager::Current().DoValue(0, 1, 0.5, [&](float v) { value = v; });
    next.Step(0.5);
    EXPECT_EQ(value, 1.0f) << "a new engine gets a working manager";
}

}  // namespace
