// Frame pacing of Engine::Run by the quality settings' vSyncCount, the display's refresh rate
// and the target frame rate, on a manual clock that jumps to each wake-up time.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/AppFacts.h"
#include "engine/Engine.h"
#include "engine/QualitySettings.h"

using namespace hearth::engine;

namespace {

class FramePacingTest : public ::testing::Test {
protected:
    void TearDown() override {
        QualitySettings::Shared().Reset();
        AppFacts::Shared().Reset();
    }
    hearth::test::LogCapture log;  // the bad profiles' lines
};

TEST_F(FramePacingTest, VSyncCountHoldsFramesForRefreshesOfTheDisplay) {
    struct Case {
        int vSync, refresh, target;
        double seconds;  // of 6 paced frames
    };
    const Case cases[] = {
        {0, 60, 30, 6 / 30.0},     // the target frame rate alone
        {0, 60, 0, 0},             // no target: unpaced
        {1, 60, 60, 6 / 60.0},     // every refresh
        {1, 60, 30, 6 / 30.0},     // a lower target still caps
        {1, 60, 120, 6 / 60.0},    // a higher one waits for the display
        {2, 60, 60, 6 / 30.0},     // every second refresh
        {1, 120, 0, 6 / 120.0},    // a faster display, no target
        {9, 60, 0, 6 * 4 / 60.0},  // clamped to 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vSync << " " << c.refresh << " " << c.target);
        QualitySettings::Shared().SetVSyncCount(c.vSync);
        ASSERT_TRUE(AppFacts::Shared().LoadProfileText("{\"refreshRate\": " + std::to_string(c.refresh) + "}"));
        AppFacts::Shared().SetTargetFrameRate(c.target);
        Engine engine;
        auto clock = std::make_shared<ManualClock>();
        engine.SetClock(clock);
        RunOptions options;
        options.maxFrames = 6;
        EXPECT_EQ(engine.Run(options), 6);
        EXPECT_NEAR(clock->Now(), c.seconds, 1e-9);
    }
}

TEST_F(FramePacingTest, DefaultsAndBadProfiles) {
    EXPECT_EQ(QualitySettings::Shared().VSyncCount(), 1);
    EXPECT_EQ(QualitySettings::Shared().AntiAliasing(), 0);
    EXPECT_EQ(AppFacts::Shared().RefreshRate(), 60);
    EXPECT_FALSE(AppFacts::Shared().LoadProfileText(R"({"refreshRate": 0})"));
    EXPECT_FALSE(AppFacts::Shared().LoadProfileText(R"({"refreshRate": "fast"})"));
    EXPECT_EQ(AppFacts::Shared().RefreshRate(), 60);
    const int before = QualitySettings::Shared().Revision();
    QualitySettings::Shared().SetVSyncCount(1);
    EXPECT_EQ(QualitySettings::Shared().Revision(), before) << "no change, nothing to apply";
    QualitySettings::Shared().SetVSyncCount(-3);
    EXPECT_EQ(QualitySettings::Shared().VSyncCount(), 0);
    EXPECT_NE(QualitySettings::Shared().Revision(), before);
}

}  // namespace
