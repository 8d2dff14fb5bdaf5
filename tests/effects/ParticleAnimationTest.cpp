// The timed particle effect through Lua on a real engine: its duration in scaled time with the
// node handed to onComplete, Play from 0, the looping form, SetScale on every system (inactive
// children included), and a node without systems.
#include <gtest/gtest.h>

#include "effects/UIParticleAnimation.h"
#include "engine/NodeTemplate.h"
#include "engine/ParticleSystem.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "script/ScriptFixture.h"

namespace hearth::effects_test {
namespace {

using script_test::ScriptTest;

// The effect on a root with a system, a second system on an inactive child, a third deeper.
const char* BURST = R"({
  "name": "Burst", "rect": {"sizeDelta": [10, 10]},
  "components": [{"type": "ParticleSystem", "rateOverTime": 0, "bursts": [{"time": 0, "count": 8}],
                  "startLifetime": 10, "loop": false},
                 {"type": "UIParticleAnimation", "duration": 2}],
  "children": [{"name": "Sparks", "active": false, "components": [{"type": "ParticleSystem"}],
                "children": [{"name": "Dust", "components": [{"type": "ParticleSystem"}]}]}]
})";
const char* BARE = R"({"name": "Bare", "components": [{"type": "UIParticleAnimation", "duration": 0.5}]})";

class ParticleAnimationTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        for (auto [name, text] : {std::pair{"BURST", BURST}, {"BARE", BARE}}) {
            std::string error;
            auto tpl = engine::NodeTemplate::Parse(name, text, &error);
            ASSERT_TRUE(tpl) << error;
            SetGlobal(name, tpl);
        }
        Run("L = {}\n"
            "function log(s) L[#L + 1] = s end\n"
            "panel = Engine.Node.FindByName('UIRoot'):Find('UIModule')\n");
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        ScriptTest::TearDown();
    }
    std::string Log() { return Eval("table.concat(L, '; ')"); }
    // An instance of the template `tpl` (a Lua global) under the module layer, named `name`.
    UIParticleAnimation* Make(const std::string& tpl = "BURST", const std::string& name = "Burst") {
        Run("node = Engine.Object.Instantiate(" + tpl +
            ", panel)\n"
            "anim = node:GetComponent('UIParticleAnimation')\n"
            "anim.onComplete = function(n) log('done ' .. n.name .. ' ' .. tostring(n == node)) end\n");
        engine::Node* node = engine::Node::FindByName("UIRoot/UIModule/" + name);
        return node ? node->Get<UIParticleAnimation>() : nullptr;
    }
};

TEST_F(ParticleAnimationTest, SwitchesTheNodeOffAfterItsDurationAndPlayRunsItAgain) {
    UIParticleAnimation* anim = Make();
    ASSERT_NE(anim, nullptr);
    auto* system = anim->GetNode()->Get<engine::ParticleSystem>();
    for (int i = 0; i < 3; ++i) engine.Step(0.5);
    EXPECT_EQ(Eval("node.activeSelf"), "true");
    EXPECT_EQ(system->GetParticleCount(), 8) << "the burst plays while counting";
    EXPECT_EQ(Log(), "");
    engine.Step(0.5);  // 2 s
    EXPECT_EQ(Eval("node.activeSelf"), "false");
    EXPECT_EQ(Log(), "done Burst true");
    EXPECT_EQ(system->GetParticleCount(), 0) << "switched off with the node";
    for (int i = 0; i < 4; ++i) engine.Step(0.5);
    EXPECT_EQ(Log(), "done Burst true") << "off: no more completions";

    // Play: on again, counting from 0, the burst again; in scaled time (twice as fast here).
    Run("L = {}; anim:Play()");
    EXPECT_EQ(Eval("node.activeSelf"), "true");
    EXPECT_EQ(anim->Elapsed(), 0.0f);
    engine::Time::SetTimeScale(2);
    engine.Step(0.5);
    EXPECT_EQ(system->GetParticleCount(), 8);
    EXPECT_EQ(Log(), "");
    engine.Step(0.5);
    EXPECT_EQ(Log(), "done Burst true");
}

TEST_F(ParticleAnimationTest, LoopingEffectDisablesItselfAndPlaysOn) {
    UIParticleAnimation* anim = Make();
    ASSERT_NE(anim, nullptr);
    Run("anim.isLoop = true");
    for (int i = 0; i < 10; ++i) engine.Step(0.5);
    EXPECT_FALSE(anim->IsEnabled());
    EXPECT_EQ(Eval("node.activeSelf"), "true");
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(anim->GetNode()->Get<engine::ParticleSystem>()->GetParticleCount(), 8);
}

TEST_F(ParticleAnimationTest, SetScaleMultipliesEverySystemOnlyWhenTheScaleChanges) {
    struct Case {
        const char* calls;
        float expected;
    };
    const Case cases[] = {
        {"anim:SetScale(2); anim:SetScale(2)", 2},
        {"anim:SetScale(2); anim:SetScale(3)", 6},
        {"anim:SetScale(1)", 1},
        {"anim:SetScale(0.5); anim:SetScale(1); anim:SetScale(1)", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        UIParticleAnimation* anim = Make();
        ASSERT_NE(anim, nullptr);
        engine.Step(0.1);  // gathers the systems
        auto systems = anim->Systems();
        ASSERT_EQ(systems.size(), 3u) << "the inactive child's systems too";
        Run(c.calls);
        for (engine::ParticleSystem* p : systems)
            EXPECT_EQ(p->GetTransform()->GetLocalScale(), glm::vec3(c.expected)) << p->GetNode()->GetName();
        Run("node:Destroy()");
        engine.Step(0.1);
    }
    // Before the first frame the systems are gathered on the spot: the call is not lost.
    UIParticleAnimation* fresh = Make();
    Run("anim:SetScale(2)");
    engine.Step(0.1);
    for (engine::ParticleSystem* p : fresh->Systems()) EXPECT_EQ(p->GetTransform()->GetLocalScale(), glm::vec3(2));
}

TEST_F(ParticleAnimationTest, NodeWithoutSystemsIsLoggedAndStillTimesOut) {
    UIParticleAnimation* anim = Make("BARE", "Bare");
    ASSERT_NE(anim, nullptr);
    Run("anim:SetScale(3)");
    engine.Step(0.25);
    engine.Step(0.25);
    EXPECT_EQ(Log(), "done Bare true");
    int warnings = 0;
    for (const std::string& line : log.Texts())
        warnings += line.find("UIParticleAnimation on Bare: no ParticleSystem on the node or its children") !=
                    std::string::npos;
    EXPECT_EQ(warnings, 1) << "logged once";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warn, "UIParticleAnimation on Bare"));
}

TEST_F(ParticleAnimationTest, ParticleSystemsAreDrivenFromLua) {
    Make();
    Run("ps = node:GetComponent('ParticleSystem')\n"
        "ps:Stop(); ps:Clear(); ps:ClearBursts()\n"
        "ps.startSpeed = Engine.Vector2.New(1, 3)\n"
        "ps.startColor = Engine.Color.New(1, 0, 0, 1)\n"
        "ps.simulationSpace = 'World'\n"
        "ps.randomSeed = 5\n"
        "ps:AddBurst(0, 4)\n"
        "ps:Play()\n"
        "ps:Simulate(0.1)\n");
    EXPECT_EQ(Eval("ps.particleCount"), "4");
    EXPECT_EQ(Eval("ps.isEmitting"), "true");
    EXPECT_EQ(Eval("ps.startSpeed.y"), "3");
    EXPECT_EQ(Eval("ps.simulationSpace"), "World");
    auto* p = engine::Node::FindByName("UIRoot/UIModule/Burst")->Get<engine::ParticleSystem>();
    for (const auto& q : p->GetParticles()) {
        EXPECT_GE(glm::length(q.velocity), 1.0f - 1e-4f);
        EXPECT_LE(glm::length(q.velocity), 3.0f + 1e-4f);
        EXPECT_EQ(q.color, glm::vec4(1, 0, 0, 1));
    }
    EXPECT_NE(ErrorOf("ps.simulationSpace = 'Screen'").find("\"Local\" or \"World\", got \"Screen\""),
              std::string::npos);
    EXPECT_EQ(Eval("ps.simulationSpace"), "World");
}

}  // namespace
}  // namespace hearth::effects_test
