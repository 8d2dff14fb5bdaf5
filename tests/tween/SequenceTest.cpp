// Sequences: timeline layout (Append, Join, Insert, intervals, callbacks), what the members
// show at each point, when completions and callbacks run, loops, kill, members that go away.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TweenFixture.h"
#include "engine/CanvasGroup.h"
#include "engine/Node.h"

using namespace hearth::engine;
using hearth::test::TweenFixture;

namespace {

// Builds timelines from members and callbacks, steps the engine by hand and compares member
// values, event order and completion frames with numbers worked out from the timeline. Members are
// made through the fixture's manager first and then handed to a sequence, which decides when they
// run. Their lambdas write into locals of the test, so a check after a step reads what that step
// left there. Several tests run on past the planned end to catch calls that come late or twice.
class SequenceTest : public TweenFixture {
protected:
    CanvasGroup& MakeGroup(float alpha) {
        auto* g = Node::Create("Panel", nullptr, Node::Kind::UI)->Add<CanvasGroup>();
        g->SetAlpha(alpha);
        return *g;
    }
};

// The alpha of "fade in over 0.5 s, then fade out over 0.5 s starting at 2 s".
float FadeInHoldFadeOut(double t) {
    // At 2.3 s the fade-out is 0.3 s in, so the alpha is 1 - 0.3 / 0.5 = 0.4.
    if (t <= 0.5) return static_cast<float>(t / 0.5);
    if (t <= 2.0) return 1;
    if (t <= 2.5) return static_cast<float>(1 - (t - 2.0) / 0.5);
    return 0;
}

struct Builder {
    const char* name;
    std::function<void(Tween& seq, Tween& fadeIn, Tween& fadeOut)> build;
};

TEST_F(SequenceTest, FadeInHoldThenFadeOutAfterADelay) {
    // All four put the fade-out at 2.0 s: 0.5 + 1.5 by interval or by the delay of an appended
    // tween, 2.0 directly by insert, and 0 + 2.0 by join, because a joined member's delay counts
    // from the fade-in's start.
    const Builder builders[] = {
        {"append, interval, append",
         [](Tween& s, Tween& in, Tween& out) { s.Append(in).AppendInterval(1.5).Append(out); }},
        {"append, insert at 2 s", [](Tween& s, Tween& in, Tween& out) { s.Append(in).Insert(2.0, out); }},
        {"append, then append with its own delay",
         [](Tween& s, Tween& in, Tween& out) { s.Append(in).Append(out.SetDelay(1.5)); }},
        {"join a delayed fade-out", [](Tween& s, Tween& in, Tween& out) { s.Append(in).Join(out.SetDelay(2.0)); }},
    };
    for (const Builder& b : builders) {
        SCOPED_TRACE(b.name);
        CanvasGroup& group = MakeGroup(0);
        int completions = 0, frame = 0, completedAt = 0;
        Tween& seq = tweens.NewSequence();
        // Both fades are made while the alpha is 0. The fade-out can go from 1 to 0 only if it
        // reads its start when its turn comes; read here, it would fade from 0 to 0.
        b.build(seq, tweens.DoFade(group, 1, 0.5).SetEase(Ease::Linear),
                tweens.DoFade(group, 0, 0.5).SetEase(Ease::Linear));
        seq.OnComplete([&] {
            ++completions;
            completedAt = frame;
        });
        EXPECT_DOUBLE_EQ(seq.GetDuration(), 2.5);
        while (frame < 30) {
            ++frame;
            engine.Step(0.1);
            EXPECT_NEAR(group.GetAlpha(), FadeInHoldFadeOut(frame * 0.1), 1e-5) << "frame " << frame;
            if (frame == 5) {
                EXPECT_EQ(group.GetAlpha(), 1.0f);
            }
        }
        EXPECT_EQ(group.GetAlpha(), 0.0f);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(completedAt, 25);
    }
}

struct EventCase {
    double dt;
    std::vector<std::string> expected;  // "event@frame"
};

TEST_F(SequenceTest, CallbacksAndMemberCompletionsRunInTimelineOrder) {
    // The timeline has mid at 0.5 s, a at 1.0, b at 1.5 and end at 1.6. With 0.25 s steps the last
    // one falls between frame 6 (1.5 s) and frame 7 (1.75 s), so it runs in frame 7.
    const EventCase cases[] = {
        {0.25, {"mid@2", "a@4", "after a@4", "b@6", "end@7", "sequence@7"}},
        {2.0, {"mid@1", "a@1", "after a@1", "b@1", "end@1", "sequence@1"}},  // all in one step
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.dt);
        std::vector<std::string> events;
        int frame = 0;
        // The text is copied into the returned callback because the parameter is gone when that
        // runs; frame is held by reference, so the number noted is the current one.
        auto note = [&](std::string what) {
            return [&, what] { events.push_back(what + "@" + std::to_string(frame)); };
        };
        // mid is added after b but has to run first, and inserting it must not move the append
        // point: end comes at 1.5 + 0.1 s, not 0.5 + 0.1 s. Two events share 1.0 s, where a's
        // completion goes before the callback appended after it.
        tweens.NewSequence()
            .Append(tweens.DoValue(0, 1, 1.0, [](float) {}).OnComplete(note("a")))
            .AppendCallback(note("after a"))
            .Append(tweens.DoValue(0, 1, 0.5, [](float) {}).OnComplete(note("b")))
            .InsertCallback(0.5, note("mid"))
            .AppendInterval(0.1)
            .AppendCallback(note("end"))
            .OnComplete(note("sequence"));
        while (frame < 10) {
            ++frame;
            engine.Step(c.dt);
        }
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(SequenceTest, JoinStartsWithTheLastMemberAndAppendAfterTheLongest) {
    float a = 0, b = 0, c = 0, d = 0;
    auto set = [](float& v) { return [&v](float x) { v = x; }; };
    Tween& seq = tweens.NewSequence()
                     .Append(tweens.DoValue(0, 1, 1.0, set(a)).SetEase(Ease::Linear))
                     .Join(tweens.DoValue(0, 1, 0.5, set(b)).SetEase(Ease::Linear))
                     .Append(tweens.DoValue(0, 1, 1.0, set(c)).SetEase(Ease::Linear))
                     .Insert(0.25, tweens.DoValue(0, 1, 0.5, set(d)).SetEase(Ease::Linear));
    EXPECT_DOUBLE_EQ(seq.GetDuration(), 2.0);
    Frames(1, 0.25);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FLOAT_EQ(d, 0.0f);
    // c is half done at 1.5 s because it follows a, the longer of the first two; placed after b it
    // would have ended by now.
    Frames(5, 0.25);  // 1.5 s
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(d, 1.0f);
    EXPECT_FLOAT_EQ(c, 0.5f);
}

TEST_F(SequenceTest, RestartLoopsRewindTheMembersAndRunCallbacksEveryLoop) {
    float value = -1;
    int atStart = 0, memberCompletions = 0, completions = 0;
    tweens.NewSequence()
        .AppendCallback([&] { ++atStart; })
        .Append(tweens.DoValue(0, 1, 1.0, [&](float v) { value = v; }).SetEase(Ease::Linear).OnComplete([&] {
            // The member has to reach 1 and complete before the rewind. The step that ends the
            // first loop leaves 0 in value, so this check inside the callback is what sees that
            // loop's 1.
            EXPECT_EQ(value, 1.0f);
            ++memberCompletions;
        }))
        .SetLoops(2)
        .OnComplete([&] { ++completions; });
    const float expected[] = {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1};  // a frame each 0.25 s
    for (float e : expected) {
        engine.Step(0.25);
        EXPECT_FLOAT_EQ(value, e);
    }
    EXPECT_EQ(atStart, 2);
    EXPECT_EQ(memberCompletions, 2);
    EXPECT_EQ(completions, 1);
}

TEST_F(SequenceTest, YoyoPlaysTheTimelineBackwardsNestedSequencesIncluded) {
    float value = -1;
    int innerCallbacks = 0, completions = 0;
    Tween& inner = tweens.NewSequence()
                       .Append(tweens.DoValue(0, 1, 1.0, [&](float v) { value = v; }).SetEase(Ease::Linear))
                       .AppendCallback([&] { ++innerCallbacks; });
    tweens.NewSequence().AppendInterval(0.5).Append(inner).SetLoops(3, LoopType::Yoyo).OnComplete([&] {
        ++completions;
    });
    // One pass is 0.5 s of interval plus 1 s of inner, so three take 4.5 s, or nine frames. Frame
    // 4 is 0.5 s into the backward pass, at 1.0 s on the timeline, where value is 0.5. The zeros
    // are the interval, played backwards and then forwards.
    const float expected[] = {0, 0.5f, 1, 0.5f, 0, 0, 0, 0.5f, 1};  // a frame each 0.5 s
    for (float e : expected) {
        Frames(1, 0.5);
        EXPECT_FLOAT_EQ(value, e);
    }
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(innerCallbacks, 2) << "forward passes only";
    EXPECT_EQ(completions, 1);
}

struct SeqKillCase {
    bool complete;
    float a, b;
    std::vector<std::string> events;
};

TEST_F(SequenceTest, KillWithCompleteRunsTheRestOfTheTimelineAtOnce) {
    const SeqKillCase cases[] = {
        {false, 0.5f, 0, {}},
        {true, 1, 1, {"b", "late", "sequence"}},
    };
    for (const SeqKillCase& c : cases) {
        float a = 0, b = 0;
        std::vector<std::string> events;
        auto note = [&](const char* what) { return [&events, what] { events.push_back(what); }; };
        TweenHandle h = tweens.NewSequence()
                            .Append(tweens.DoValue(0, 1, 1.0, [&](float v) { a = v; }).SetEase(Ease::Linear))
                            .Append(tweens.DoValue(0, 1, 1.0, [&](float v) { b = v; }).OnComplete(note("b")))
                            .InsertCallback(5, note("late"))
                            .OnComplete(note("sequence"));
        Frames(2, 0.25);
        h.Kill(c.complete);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(events, c.events);
        // These 7.5 s take the clock past the callback at 5 s, so anything left of the killed
        // sequence would show up in events.
        Frames(30, 0.25);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(SequenceTest, AMemberWhoseTargetGoesStopsAndTheSequenceGoesOn) {
    Node* doomed = Node::Create("Doomed");
    int doomedCalls = 0, doomedCompletions = 0, completions = 0;
    float survivor = 0;
    // The first member is tied to the node by SetTarget, the second by the Transform it moves. The
    // survivor is due from 1 s to 2 s, after both.
    tweens.NewSequence()
        .Append(tweens.DoValue(0, 1, 1.0, [&](float) { ++doomedCalls; }).SetTarget(doomed).OnComplete([&] {
            ++doomedCompletions;
        }))
        .Join(tweens.DoMove(*doomed->GetTransform(), {3, 0, 0}, 1.0))
        .Append(tweens.DoValue(0, 1, 1.0, [&](float v) { survivor = v; }))
        .OnComplete([&] { ++completions; });
    Frames(2, 0.25);
    doomed->Destroy();
    Frames(10, 0.25);
    EXPECT_EQ(doomedCalls, 2);
    EXPECT_EQ(doomedCompletions, 0);
    EXPECT_EQ(survivor, 1.0f);
    EXPECT_EQ(completions, 1);

    // A sequence with a target of its own goes with it, members and all.
    Node* owner = Node::Create("Owner");
    int calls = 0;
    completions = 0;
    // The target is set on the sequence, not on this member, so the member's end shows that a
    // sequence takes its members along. Its handle is taken before the append and still follows it
    // inside.
    Tween& owned = tweens.DoValue(0, 1, 1.0, [&](float) { ++calls; });
    TweenHandle member = owned;
    TweenHandle seq = tweens.NewSequence().Append(owned).SetTarget(owner).OnComplete([&] { ++completions; });
    Frames(1, 0.25);
    owner->Destroy();
    Frames(8, 0.25);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(member.IsActive());
}

TEST_F(SequenceTest, AThrowingMemberKillsItsSequenceOnly) {
    int completions = 0, otherCompletions = 0;
    tweens.NewSequence()
        .Append(tweens.DoValue(0, 1, 0.5,
                               [](float v) {
                                   // At 0.5 s the value is 1, so the throw comes in the second
                                   // frame at the latest, whatever the ease does before.
                                   if (v > 0.5f) throw std::runtime_error("member boom");
                               }))
        .OnComplete([&] { ++completions; });
    tweens.DoValue(0, 1, 1.0, [](float) {}).OnComplete([&] { ++otherCompletions; });
    Frames(6, 0.25);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "member boom"));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(otherCompletions, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(SequenceTest, TheTimelineIsFixedOnceItPlays) {
    std::vector<float> started;
    TweenHandle running = tweens.DoValue(0, 1, 1.0, Record(started));
    engine.Step(0.25);
    Tween& seq = tweens.NewSequence().Append(*running.Get());  // has started playing: refused
    TweenHandle seqHandle = seq;
    EXPECT_TRUE(log.Contains(LogLevel::Warn, "started playing"));
    EXPECT_FALSE(running.Get()->IsNested());

    TweenHandle member = tweens.DoValue(0, 1, 1.0, [](float) {});
    seq.Append(*member.Get());
    tweens.NewSequence().Append(*member.Get());
    EXPECT_TRUE(log.Contains(LogLevel::Warn, "in a sequence already"));
    engine.Step(0.25);
    // The append refused above logged the same words, so they have to go before the next check can
    // prove anything.
    log.Clear();
    seq.AppendInterval(3);
    EXPECT_TRUE(log.Contains(LogLevel::Warn, "started playing"));
    // This is the member alone: neither the refused tween nor the refused interval added to it.
    EXPECT_DOUBLE_EQ(seq.GetDuration(), 1.0);

    // A member's handle reads active while it plays and can kill it alone.
    EXPECT_TRUE(member.IsActive());
    member.Kill();
    Frames(4, 0.25);
    EXPECT_FALSE(seqHandle.IsActive()) << "the sequence still ends on time";
}

}  // namespace
