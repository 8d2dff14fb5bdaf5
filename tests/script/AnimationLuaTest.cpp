// Keyframed animations from Lua on the real VM: a template's clips played with a wrap mode and a
// speed, events reaching a Lua function once per pass, bad wrap modes refused, and the callback
// gone with its node.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/Animation.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"

namespace hearth::script_test {

const char* BLINKER = R"({"name": "Blinker", "components": [{"type": "Animation", "playAutomatically": false,
  "clips": [{"name": "sweep", "curves": [{"property": "position", "keys": [
      {"time": 0, "value": [0, 0]}, {"time": 1, "value": [10, 0]}]}],
    "events": [{"time": 0.5, "name": "half"}]},
    {"name": "pulse", "length": 2, "curves": [{"property": "scale", "keys": [{"time": 0, "value": 1}]}]}]}]})";

TEST_F(ScriptTest, AnimationsPlayFromLuaWithEvents) {
    std::string error;
    auto tpl = engine::NodeTemplate::Parse("Blinker", BLINKER, &error);
    ASSERT_TRUE(tpl) << error;
    SetGlobal("Blinker", tpl);
    // Frames of 0.04 s; a speed of 5 makes one 0.2 s of clip a frame.
    Run(R"(
        node = Engine.Object.Instantiate(Blinker)
        anim = node:GetComponent("Animation")
        events = {}
        anim.onEvent = function(name, clip) events[#events + 1] = name .. "@" .. clip end
        anim.wrapMode = Engine.WrapMode.Loop
        anim.speed = 5
        started = anim:Play("sweep")
    )");
    EXPECT_EQ(Eval("started"), "true");
    EXPECT_EQ(Eval("anim.isPlaying and anim:IsPlaying('sweep') and not anim:IsPlaying('pulse')"), "true");
    EXPECT_EQ(Eval("table.concat(anim:GetClipNames(), ',')"), "sweep,pulse");
    EXPECT_EQ(Eval("anim:GetClipLength('pulse') .. ' ' .. anim:GetClipLength('none')"), "2 -1");
    for (int i = 0; i < 10; ++i) engine.Step(DT);  // 2 s of clip: two passes
    EXPECT_EQ(Eval("table.concat(events, ' ')"), "half@sweep half@sweep");
    EXPECT_EQ(Eval("string.format('%.1f', anim.time)"), "2.0");
    Run("anim.time = 0.3");
    EXPECT_EQ(Eval("string.format('%.1f', node.transform.localPosition.x)"), "3.0");

    EXPECT_EQ(Eval("anim:Play('none')"), "false");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warn, "Animation on \"Blinker\": no clip \"none\""));
    EXPECT_NE(ErrorOf("anim.wrapMode = 3").find("no wrap mode 3"), std::string::npos);
    EXPECT_EQ(Eval("anim.wrapMode == Engine.WrapMode.Loop"), "true");
    Run("anim:Stop()");
    EXPECT_EQ(Eval("anim.isPlaying"), "false");
    EXPECT_EQ(Eval("anim.currentClip"), "sweep");

    // The component lets the Lua function go when its node is destroyed.
    Run(R"(
        weak = setmetatable({}, {__mode = "v"})
        weak[1] = function() end
        anim.onEvent = weak[1]
        events = nil
        node:Destroy()
    )");
    engine.Step(DT);
    Run("collectgarbage(); collectgarbage()");
    EXPECT_EQ(Eval("weak[1] == nil"), "true");
    EXPECT_EQ(Eval("tostring(anim):find('destroyed') ~= nil"), "true");
}

}  // namespace hearth::script_test
