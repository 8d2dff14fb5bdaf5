// Characters and their frame animations through Lua: the UI character's facing and its smoothed
// legs, the sprite-list animation's stepping, and the scene character's blink. Frames are
// stepped by hand with exact times.
#include <gtest/gtest.h>

#include <map>

#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "script/ScriptFixture.h"

namespace hearth::scene_test {
namespace {

using script_test::ScriptTest;

// A UI character on a UI image; its sheet has 2 frames per facing.
const char* WALKER = R"({
  "name": "Walker", "rect": {"sizeDelta": [10, 10]},
  "components": [
    {"type": "CharacterData", "hCount": 2, "vCount": 4, "sprites": ["d0", "d1", "l0", "l1", "r0", "r1", "u0", "u1"]},
    {"type": "Image"},
    {"type": "UISpriteAnimation", "fps": 4},
    {"type": "UICharacter", "anim": "", "character": ""}
  ]
})";

const char* HERO = R"({
  "name": "Hero",
  "components": [{"type": "CharacterData", "hCount": 2, "vCount": 4, "sprites": ["d0", "d1", "l0", "l1", "r0", "r1", "u0", "u1"]},
                 {"type": "CharacterAnimation", "anim": "Body", "shadow": "Shadow", "character": ""}],
  "children": [
    {"name": "Body", "components": [{"type": "SpriteRenderer"}, {"type": "UISpriteRenderAnimation"}]},
    {"name": "Shadow", "components": [{"type": "SpriteRenderer", "color": [0.2, 0.3, 0.4, 0.5]}]}
  ]
})";

class CharacterTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto texture = engine::Texture::Create(64, 64);
        std::map<std::string, std::shared_ptr<engine::Sprite>> byName;
        // Frames named after their facing row: d0 d1 (Down), l0 l1, r0 r1, u0 u1; the "other"
        // sheet's frames are upper case. Frame sizes differ so that snapping shows.
        for (auto [global, prefix] : {std::pair{"SHEET", "dlru"}, {"OTHER", "DLRU"}}) {
            std::vector<std::shared_ptr<engine::Sprite>> sprites;
            for (int i = 0; i < 8; ++i) {
                auto s = engine::Sprite::Create(texture, {0, 0, float(8 + i * 4), 8}, glm::vec2(0.5f), 1);
                s->SetName(std::string(1, prefix[i / 2]) + std::to_string(i % 2));
                sprites.push_back(s);
                byName[s->GetName()] = s;
            }
            SetGlobal(global, sprites);
        }
        for (auto [name, text] : {std::pair{"Walker", WALKER}, {"Hero", HERO}}) {
            std::string error;
            auto tpl = engine::NodeTemplate::Parse(name, text, &error);
            ASSERT_TRUE(tpl) << error;
            // The sheets' frame lists are cut on first use: the templates name their sprites.
            tpl->SetAssetResolver([byName](const std::string& path, engine::AssetType) {
                auto it = byName.find(path);
                return it == byName.end() ? engine::AnyAsset() : engine::AnyAsset(it->second);
            });
            SetGlobal(name, tpl);
        }
        Run("L = {}\n"
            "function log(s) L[#L + 1] = s end\n"
            "panel = Engine.Node.FindByName('UIRoot'):Find('UIModule')\n");
    }
    std::string Log() { return Eval("table.concat(L, '; ')"); }
    // Makes `w` (the UICharacter) with its sheet at (0, 0).
    void MakeWalker() {
        Run("local node = Engine.Object.Instantiate(Walker, panel)\n"
            "w = node:GetComponent('UICharacter')\n"
            "img = node:GetComponent('Image')\n"
            "node.transform.localPosition = Engine.Vector3.New(0, 0, 0)\n");
    }
    std::string X() { return Eval("string.format('%.2f', w.node.transform.localPosition.x)"); }
};

TEST_F(CharacterTest, UICharacterFacesItsWayAndKeepsAnEvenPaceAcrossLegs) {
    MakeWalker();
    // Created facing Down with the Down frames; no None facing.
    EXPECT_EQ(Eval("w.status"), "0");
    EXPECT_EQ(Eval("img.sprite.name"), "d0");
    struct Case {
        const char* dir;
        const char* facing;
    } facings[] = {{"0.6, 0.8", "2"}, {"0.4, 0.9", "3"}, {"0, -1", "0"},
                   {"-0.5, 0", "0"},  {"-0.51, 0", "1"}, {"0, 0", "0"}};
    for (const Case& c : facings) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(Eval(std::string("w:CalculateStatus(Engine.Vector3.New(") + c.dir + ", 0))"), c.facing);
    }
    // A new sheet keeps the facing and shows that facing's frames.
    Run("w.Direction = 1");
    EXPECT_EQ(Eval("img.sprite.name"), "l0");
    Run("local data = w.node:AddComponent('CharacterData'); data.hCount = 2; data.sprites = OTHER; w:InitData(data)");
    EXPECT_EQ(Eval("w.status"), "1");
    EXPECT_EQ(Eval("img.sprite.name"), "L0");
    Run("w:InitData(w.node:GetComponent('CharacterData'))");

    // To its own point: the arrival callback runs inside the call.
    Run("w.onFinish = function() log('here') end; w:MoveTo(Engine.Vector3.New(0, 0, 0), 4); log('after')");
    EXPECT_EQ(Log(), "here; after");

    // Two legs of 1 unit at 4 units a second, the second started from onFinish, 0.1 s frames:
    // the first arrives on the third frame with 0.05 s over, which the second leg's first frame
    // spends (0.15 s: 0.6 units).
    Run("L = {}; legs = 0\n"
        "w.onFinish = function() legs = legs + 1; log('arrive ' .. legs)\n"
        "  if legs == 1 then w:MoveTo(Engine.Vector3.New(2, 0, 0), 4) end end\n"
        "w:MoveTo(Engine.Vector3.New(1, 0, 0), 4)");
    EXPECT_EQ(Eval("w.status"), "2");
    EXPECT_EQ(Eval("img.sprite.name"), "r0");
    const char* xs[] = {"0.40", "0.80", "1.00", "1.60", "2.00"};
    for (int frame = 0; frame < 5; ++frame) {
        engine.Step(0.1);
        EXPECT_EQ(X(), xs[frame]) << "frame " << frame + 1;
        if (frame == 2) {
            EXPECT_EQ(Log(), "arrive 1");
        }
    }
    EXPECT_EQ(Log(), "arrive 1; arrive 2");
    EXPECT_EQ(Eval("w.IsMoving"), "false");

    // Stop keeps the time left over: the next leg's first frame still spends it. Half a unit at
    // 4 units a second arrives 0.075 s into the second frame.
    auto y = [&] { return Eval("string.format('%.2f', w.node.transform.localPosition.y)"); };
    Run("w.onFinish = nil; w:MoveTo(Engine.Vector3.New(2, 0.5, 0), 4)");
    EXPECT_EQ(Eval("w.status"), "3");
    engine.Step(0.1);
    engine.Step(0.1);
    EXPECT_EQ(y(), "0.50");
    Run("w:MoveTo(Engine.Vector3.New(2, 2, 0), 4); w:Stop()");
    engine.Step(0.1);
    EXPECT_EQ(y(), "0.50") << "stopped";
    Run("w:MoveTo(Engine.Vector3.New(2, 2, 0), 4)");
    engine.Step(0.1);
    EXPECT_EQ(y(), "1.20");
}

TEST_F(CharacterTest, SpriteListAnimationSteps) {
    MakeWalker();
    Run("anim = w.anim; anim:SetSprites({SHEET[1], SHEET[2], SHEET[3]})");
    // 4 frames a second, 0.25 s engine frames: one frame per step; snapping sizes the image.
    EXPECT_EQ(Eval("anim.Length"), "0.75");
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        engine.Step(0.25);
        seen += Eval("img.sprite.name") + "@" + Eval("img.node.rect.sizeDelta.x") + " ";
    }
    EXPECT_EQ(seen, "d1@1200 l0@1600 d0@800 d1@1200 ");
    // A long frame still advances one frame only; the rest carries over to the next.
    engine.Step(0.5);
    EXPECT_EQ(Eval("img.sprite.name"), "l0");
    engine.Step(0.0);
    EXPECT_EQ(Eval("img.sprite.name"), "d0");
    // Play starts again: the next step shows frame 1. A non-looping run ends on its last frame,
    // reports with its node and destroys it when asked.
    Run("anim.isSnap = false; anim.isLoop = false; anim.isDestroyOnFinish = true\n"
        "anim.onComplete = function(node) log('done ' .. node.name .. ' on ' .. img.sprite.name) end\n"
        "anim:Play()");
    engine.Step(0.25);
    EXPECT_EQ(Eval("img.sprite.name"), "d1");
    EXPECT_EQ(Eval("img.node.rect.sizeDelta.x"), "800") << "no snapping";
    engine.Step(0.25);
    engine.Step(0.25);
    EXPECT_EQ(Log(), "done Walker on l0");
    EXPECT_EQ(Eval("panel:Find('Walker') == nil"), "true");
}

TEST_F(CharacterTest, FadeBlinksInSixStepsOfATenthAndTakesTheShadowsColour) {
    Run("hero = Engine.Object.Instantiate(Hero):GetComponent('CharacterAnimation')\n"
        "hero:Fade()");
    std::vector<double> alpha;
    for (int i = 0; i < 70; ++i) {
        engine.Step(0.01);
        alpha.push_back(std::stod(Eval("hero.anim.Alpha")));
    }
    // Down to 0 at 0.1 s, up to 1 at 0.2 s, and so on: extremes every tenth of a second, moving
    // in between.
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const double target = step % 2 ? 0.0 : 1.0;
        EXPECT_NEAR(alpha[step * 10 - 2], target, 0.15);
        EXPECT_GT(alpha[step * 10 - 6], 0.2);
        EXPECT_LT(alpha[step * 10 - 6], 0.8);
    }
    // At the end the body takes the shadow's colour.
    engine::Node* hero = engine::Node::FindByName("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->Find("Body")->Get<engine::SpriteRenderer>()->GetColor(), glm::vec4(0.2f, 0.3f, 0.4f, 0.5f));
    EXPECT_EQ(alpha.back(), 0.5);
}

}  // namespace
}  // namespace hearth::scene_test
