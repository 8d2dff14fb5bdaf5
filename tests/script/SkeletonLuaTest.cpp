// Skeletons from Lua on the real VM: data registered through Engine.SkeletonRuntime, a node's
// component played with Util.PlaySkeletonAnimation (with its callback), stopped and removed.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/Node.h"
#include "engine/SkeletonAnimation.h"

namespace hearth::script_test {

class SkeletonLuaTest : public ScriptTest {
protected:
    void TearDown() override {
        engine::SkeletonRuntime::Clear();
        ScriptTest::TearDown();
    }
};

TEST_F(SkeletonLuaTest, LoadPlayWithCallbackStopAndRemove) {
    engine::Node* node = engine::Node::Create("Hero");
    auto* anim = node->Add<engine::SkeletonAnimation>();
    SetGlobal("hero", node);
    // "wave" lasts 4 frames at 10 frames a second: 0.4 s, so two plays end within 0.8 s.
    Run(R"(
        skeleton = '{"frameRate": 10, "armature": [{"bone": [{"name": "root"}], "animation": [{"name": "wave", "duration": 4}]}]}'
        atlas = '{"width": 1, "height": 1, "SubTexture": []}'
        loaded = Engine.SkeletonRuntime.Load("hero", skeleton, atlas, nil)
        bad = Engine.SkeletonRuntime.Load("other", '{"armature": [{"bone": [{"name": 1}]}]}', atlas, nil)
        s = hero:GetComponent("SkeletonAnimation")
        s.skeletonDataName = "hero"
        s.animationName = "wave"
        done = 0
        Util.PlaySkeletonAnimation(hero, 2, function() done = done + 1 end)
    )");
    EXPECT_EQ(Eval("loaded"), "true");
    EXPECT_EQ(Eval("bad"), "false");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "armature[0].bone[0].name: not a string"));
    EXPECT_EQ(Eval("s.isPlaying"), "true");
    for (int i = 0; i < 19; ++i) engine.Step(DT);  // 0.76 s
    EXPECT_EQ(Eval("done"), "0");
    engine.Step(DT);
    EXPECT_EQ(Eval("done"), "1");
    EXPECT_FALSE(anim->IsPlaying());

    Run("s.loop = true; Util.PlaySkeletonAnimation(hero)");
    for (int i = 0; i < 30; ++i) engine.Step(DT);
    EXPECT_EQ(Eval("s.isPlaying"), "true");
    Run("Util.StopSkeletonAnimation(hero)");
    EXPECT_EQ(Eval("s.isPlaying"), "false");
    Run("Util.RemoveSkeletonAnimation('hero')");
    EXPECT_EQ(engine::SkeletonRuntime::FindSkeletonData("hero"), nullptr);
}

}  // namespace hearth::script_test
