// Paced frames: a frame sleeps out the frame period unless pacing is held (as boot holds it) and
// work under way has moved, in which case the next frame starts at once.
#include <gtest/gtest.h>

#include <memory>

#include "engine/BackgroundWork.h"
#include "engine/Clock.h"
#include "engine/Engine.h"

using namespace hearth::engine;

namespace {

TEST(Pacing, AHeldFrameEndsWhenWorkUnderWayMoves) {
    struct Case {
        const char* name;
        bool held, working;
        bool slept;  // the frame period went by on the clock
    };
    const Case cases[] = {
        {"paced", false, false, true},
        {"paced while working", false, true, true},
        {"held with nothing under way", true, false, true},
        {"held while working", true, true, false},
    };
    for (const Case& c : cases) {
        Engine engine;
        auto clock = std::make_shared<ManualClock>();
        engine.SetClock(clock);
        ASSERT_GT(engine.FrameInterval(), 0);
        engine.HoldPacing(c.held);
        if (c.working) {
            BackgroundWork::Begin();
            BackgroundWork::Notify();  // a report is waiting: a held wait ends at once
        }
        RunOptions run;
        run.maxFrames = 1;
        engine.Run(run);
        if (c.working) BackgroundWork::End();
        EXPECT_EQ(clock->Now() > 0, c.slept) << c.name;
    }
}

}  // namespace
