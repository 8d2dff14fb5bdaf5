// The frame animations through Lua on a real engine: the sheet animation on a raw image, the
// trailing-text animation, and the sprite-list animation's timing. Frames are stepped by hand
// with exact times.
#include <gtest/gtest.h>

#include "engine/NodeTemplate.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "script/ScriptFixture.h"

namespace hearth::effects_test {
namespace {

using script_test::ScriptTest;

const char* SHEET = R"({
  "name": "Sheet", "rect": {"sizeDelta": [10, 10]},
  "components": [{"type": "RawImage"}, {"type": "UIImageAnimation", "hCount": 4, "vCount": 2}]
})";
const char* LABEL = R"({
  "name": "Label", "rect": {"sizeDelta": [100, 20]},
  "components": [{"type": "Text", "text": "0123456789"}, {"type": "UITextAnimation", "count": 3}]
})";
const char* FRAMES = R"({
  "name": "Frames", "rect": {"sizeDelta": [10, 10]},
  "components": [{"type": "Image"}, {"type": "UISpriteAnimation"}]
})";
const char* BARE = R"({"name": "Bare", "rect": {"sizeDelta": [10, 10]},
  "components": [{"type": "UITextAnimation"}, {"type": "UIImageAnimation"}]})";

class FrameAnimationTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        for (auto [name, text] : {std::pair{"SHEET", SHEET}, {"LABEL", LABEL}, {"FRAMES", FRAMES}, {"BARE", BARE}}) {
            std::string error;
            auto tpl = engine::NodeTemplate::Parse(name, text, &error);
            ASSERT_TRUE(tpl) << error;
            SetGlobal(name, tpl);
        }
        auto texture = engine::Texture::Create(64, 64);
        std::vector<std::shared_ptr<engine::Sprite>> sprites;
        for (int i = 0; i < 12; ++i) {
            auto s = engine::Sprite::Create(texture, {0, 0, 8, 8}, glm::vec2(0.5f), 1);
            s->SetName("f" + std::to_string(i));
            sprites.push_back(s);
        }
        SetGlobal("SPRITES", sprites);
        Run("L = {}\n"
            "function log(s) L[#L + 1] = s end\n"
            "panel = Engine.Node.FindByName('UIRoot'):Find('UIModule')\n"
            "function uv() local r = img.uvRect return string.format('%g,%g,%g,%g', r.x, r.y, r.z, r.w) end\n");
    }
    std::string Log() { return Eval("table.concat(L, '; ')"); }
    void MakeSheet(int w, int h) {
        Run("node = Engine.Object.Instantiate(SHEET, panel)\n"
            "img = node:GetComponent('RawImage')\n"
            "anim = node:GetComponent('UIImageAnimation')\n"
            "anim.onComplete = function(...) log('done ' .. select('#', ...) .. ' at ' .. uv()) end\n"
            "anim.texture = Engine.Texture.New(" +
            std::to_string(w) + ", " + std::to_string(h) + ")\n");
    }
    std::string Size() { return Eval("node.rect.sizeDelta.x") + "x" + Eval("node.rect.sizeDelta.y"); }
};

TEST_F(FrameAnimationTest, SheetSizesTheImageToAFrameAndPlaysTheRowCountedFromTheBottom) {
    MakeSheet(256, 128);
    EXPECT_EQ(Size(), "64x64");
    EXPECT_EQ(Eval("uv()"), "0,0,0.25,0.5");
    // The upper row is row 1; setting dir starts the row over.
    Run("anim.dir = 1");
    EXPECT_EQ(Eval("uv()"), "0,0.5,0.25,0.5");
    std::string seen;
    for (int i = 0; i < 5; ++i) {
        engine.Step(0.125);
        seen += Eval("uv()") + " ";
    }
    // Endless by default: after the fourth frame the row starts again.
    EXPECT_EQ(seen, "0.25,0.5,0.25,0.5 0.5,0.5,0.25,0.5 0.75,0.5,0.25,0.5 0,0.5,0.25,0.5 0.25,0.5,0.25,0.5 ");
    // A long frame advances one frame; the rest carries over.
    engine.Step(0.3);
    EXPECT_EQ(Eval("uv()"), "0.5,0.5,0.25,0.5");
    engine.Step(0.0);
    EXPECT_EQ(Eval("uv()"), "0.75,0.5,0.25,0.5");
    EXPECT_EQ(Log(), "");
}

TEST_F(FrameAnimationTest, TimesCountsRunsAndCompletesOnceOnTheLastFrame) {
    struct Case {
        int times;
        int steps;  // steps until onComplete
    } cases[] = {{2, 8}, {1, 4}, {0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("times " + std::to_string(c.times));
        MakeSheet(256, 128);
        Run("L = {}; anim.times = " + std::to_string(c.times));
        for (int i = 0; i < c.steps - 1; ++i) engine.Step(0.125);
        EXPECT_EQ(Log(), "");
        engine.Step(0.125);
        EXPECT_EQ(Log(), "done 0 at 0.75,0,0.25,0.5");
        for (int i = 0; i < 6; ++i) engine.Step(0.125);
        EXPECT_EQ(Log(), "done 0 at 0.75,0,0.25,0.5") << "called once; the last frame stays";
        EXPECT_EQ(Eval("anim.isPlay"), "false");
        // Play starts the row again from frame 0.
        Run("anim.times = -1; anim:Play()");
        engine.Step(0.125);
        EXPECT_EQ(Eval("uv()"), "0.25,0,0.25,0.5");
        Run("node:Destroy()");
    }
}

TEST_F(FrameAnimationTest, BadSheetSettingsAreLoggedAndNeverStep) {
    // A sheet that does not divide: whole-pixel frames, one warning however often it is rebuilt.
    MakeSheet(250, 129);
    EXPECT_EQ(Size(), "62x64");
    Run("anim:RebuildAll(); anim:RebuildTexture()");
    int warnings = 0;
    for (const auto& line : log.Lines()) warnings += line.text.find("does not divide") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // Counts below 1: logged, no step, no division by zero.
    Run("anim.hCount = 0");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warn, "hCount and vCount must be at least 1"));
    std::string before = Eval("uv()");
    engine.Step(0.5);
    engine.Step(0.5);
    EXPECT_EQ(Eval("uv()"), before);
    // fps 0 or below: no step either.
    for (const char* fps : {"0", "-4"}) {
        Run(std::string("anim.hCount = 4; anim.fps = ") + fps);
        engine.Step(0.5);
        EXPECT_EQ(Eval("uv()"), "0,0,0.25,0.5") << fps;
    }
    Run("anim.fps = 8");
    engine.Step(0.125);
    EXPECT_EQ(Eval("uv()"), "0.25,0,0.25,0.5");
}

TEST_F(FrameAnimationTest, TextShowsItsLastCharactersOneByOne) {
    struct Case {
        const char* text;
        int count;
        const char* seen;
    } cases[] = {
        {"0123456789", 3, "0123456789|01234567|012345678|0123456789|0123456|01234567|"},
        {"abc", 0, "abc|a|ab|abc||a|"},  // 0: the whole text
        {"h\xC3\xA9llo", 2,
         "h\xC3\xA9llo|h\xC3\xA9ll|h\xC3\xA9llo|h\xC3\xA9l|h\xC3\xA9ll|h\xC3\xA9llo|"},  // code points
        {"abc", 7, "abc|a|ab|abc||a|"},  // clamped to the length, with a warning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Run("label = Engine.Object.Instantiate(LABEL, panel)\n"
            "text = label:GetComponent('Text')\n"
            "text.text = '" +
            std::string(c.text) +
            "'\n"
            "label:GetComponent('UITextAnimation').count = " +
            std::to_string(c.count) +
            "\n"
            "label:GetComponent('UITextAnimation').time = 0.5\n");
        std::string seen = Eval("text.text") + "|";
        for (int i = 0; i < 5; ++i) {
            engine.Step(0.5);
            seen += Eval("text.text") + "|";
        }
        EXPECT_EQ(seen, c.seen);
        Run("label:Destroy()");
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warn, "count 7 is more than the text's 3 characters"));
}

TEST_F(FrameAnimationTest, MissingTargetsAreLoggedNotCrashed) {
    Run("bare = Engine.Object.Instantiate(BARE, panel)");
    engine.Step(0.5);
    engine.Step(0.5);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UITextAnimation on Bare: Missing Text component"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UIImageAnimation on Bare: Missing RawImage component"));
}

TEST_F(FrameAnimationTest, SpriteListTiming) {
    Run("node = Engine.Object.Instantiate(FRAMES, panel)\n"
        "img = node:GetComponent('Image')\n"
        "anim = node:GetComponent('UISpriteAnimation')\n"
        "anim:SetSprites({SPRITES[1], SPRITES[2], SPRITES[3], SPRITES[4], SPRITES[5], SPRITES[6],\n"
        "                 SPRITES[7], SPRITES[8], SPRITES[9], SPRITES[10], SPRITES[11], SPRITES[12]})\n");
    EXPECT_EQ(Eval("anim.Length"), "1.5");
    // A 0.3 s frame at 8 fps advances one frame; the remaining 0.175 s carries over.
    engine.Step(0.3);
    EXPECT_EQ(Eval("img.sprite.name"), "f1");
    engine.Step(0.0);
    EXPECT_EQ(Eval("img.sprite.name"), "f2");
    engine.Step(0.0);
    EXPECT_EQ(Eval("img.sprite.name"), "f2") << "0.05 s left, not a frame";
    // 4 frames at 8 fps, not looping, destroyed on finish: frames 1, 2, 3 at 0.125 s intervals,
    // the fourth step reports with the node (frame 3 still shown) and destroys it.
    Run("node:Destroy()\n"
        "node = Engine.Object.Instantiate(FRAMES, panel)\n"
        "img = node:GetComponent('Image')\n"
        "anim = node:GetComponent('UISpriteAnimation')\n"
        "anim:SetSprites({SPRITES[1], SPRITES[2], SPRITES[3], SPRITES[4]})\n"
        "anim.isLoop = false; anim.isDestroyOnFinish = true\n"
        "anim.onComplete = function(n) log('done ' .. n.name .. ' on ' .. img.sprite.name) end\n");
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        engine.Step(0.125);
        if (i < 3) seen += Eval("img.sprite.name") + " ";
    }
    EXPECT_EQ(seen, "f1 f2 f3 ");
    EXPECT_EQ(Log(), "done Frames on f3");
    EXPECT_EQ(Eval("panel:Find('Frames') == nil"), "true");
}

TEST_F(FrameAnimationTest, SpriteListsWithHolesAndBadRatesAreRefusedOrIdle) {
    Run("node = Engine.Object.Instantiate(FRAMES, panel)\n"
        "img = node:GetComponent('Image')\n"
        "anim = node:GetComponent('UISpriteAnimation')\n"
        "anim:SetSprites({SPRITES[1], SPRITES[2]})\n");
    // A list with a hole is an argument error naming the list; the old list stays.
    EXPECT_NE(ErrorOf("anim:SetSprites({SPRITES[1], nil, SPRITES[3]})"), "");
    EXPECT_EQ(Eval("#anim.sprites"), "2");
    for (const char* fps : {"0", "-8"}) {
        Run(std::string("anim.fps = ") + fps);
        engine.Step(1.0);
        EXPECT_EQ(Eval("img.sprite.name"), "f0") << fps;
        EXPECT_EQ(Eval("anim.Length"), "0") << fps;
    }
}

}  // namespace
}  // namespace hearth::effects_test
