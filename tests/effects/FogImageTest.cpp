// The fog layer through Lua on a real engine: the soft hole's byte alphas, alpha only going
// down, applying only on change, and fog states crossing as 1-based tables of colours.
#include <gtest/gtest.h>

#include "engine/NodeTemplate.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "script/ScriptFixture.h"

namespace hearth::effects_test {
namespace {

using script_test::ScriptTest;

class FogImageTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        std::string error;
        auto tpl = engine::NodeTemplate::Parse(
            "Fog",
            R"({"name": "Fog", "rect": {"sizeDelta": [200, 200]}, "components": [{"type": "Image"}, {"type": "UIFogImage", "alpha": 41}]})",
            &error);
        ASSERT_TRUE(tpl) << error;
        SetGlobal("FOG", tpl);
        sheet = engine::Texture::Create(100, 100);
        sheet->SetName("fog");
        sheet->SetPixels32(std::vector<engine::Color32>(10000, engine::Color32{10, 20, 30, 255}));
        sheet->SetPixel(0, 0, {255, 0, 0, 255});
        sheet->SetPixel(80, 50, {10, 20, 30, 50});  // already thin there
        SetGlobal("SPRITE", engine::Sprite::Create(sheet));
        Run("panel = Engine.Node.FindByName('UIRoot'):Find('UIModule')\n"
            "node = Engine.Object.Instantiate(FOG, panel)\n"
            "node:GetComponent('Image').sprite = SPRITE\n"
            "fog = node:GetComponent('UIFogImage')\n"
            "fog:Init()\n"
            // Local units: the 200-unit image shows 100 pixels, 2 units a pixel.
            "function a(px, py) return math.floor(fog:GetPixelAlpha(Engine.Vector2.New(px * 2 - 100, py * 2 - 100)) * "
            "255 + 0.5) end\n");
    }
    std::shared_ptr<engine::Texture> sheet;
};

TEST_F(FogImageTest, SoftHoleAlphasAreBytesAndOnlyGoDown) {
    Run("fog:SetPixel(Engine.Vector2.New(0, 0))");  // pixel (50, 50)
    // radius 15, alpha 41: cleared inside 15, t = (d - 15) / 26 beyond, full at 41.
    EXPECT_EQ(Eval("a(50, 50)"), "0");
    EXPECT_EQ(Eval("a(64, 50)"), "0");    // d 14
    EXPECT_EQ(Eval("a(65, 50)"), "0");    // d 15: t 0
    EXPECT_EQ(Eval("a(78, 50)"), "128");  // d 28: t 0.5, round(127.5)
    EXPECT_EQ(Eval("a(50, 77)"), "118");  // d 27: round(117.7)
    EXPECT_EQ(Eval("a(80, 50)"), "50") << "thinner than the hole's edge: kept";
    EXPECT_EQ(Eval("a(91, 50)"), "255");  // d 41: t 1
    EXPECT_EQ(Eval("a(50, 92)"), "255");  // outside the disc
    EXPECT_EQ(sheet->GetPixel(50, 50).a, 255) << "the asset is untouched";
    // A second reveal nearby never darkens what the first cleared; no change, no apply.
    Run("fog:SetPixel(Engine.Vector2.New(40, 0))");  // pixel (70, 50)
    EXPECT_EQ(Eval("a(50, 50)"), "0");
    EXPECT_EQ(Eval("a(78, 50)"), "0");
}

TEST_F(FogImageTest, StatesCrossAsOneBasedTablesBottomRowFirst) {
    Run("saved = fog:GetPixels()");
    EXPECT_EQ(Eval("#saved"), "10000");
    EXPECT_EQ(Eval("saved[1].r"), "1") << "pixel (0, 0) first";
    EXPECT_EQ(Eval("math.floor(saved[2].r * 255 + 0.5)"), "10");
    Run("fog:SetPixel(Engine.Vector2.New(0, 0))");
    EXPECT_EQ(Eval("a(50, 50)"), "0");
    EXPECT_EQ(Eval("fog:SetPixels(saved)"), "true");
    EXPECT_EQ(Eval("a(50, 50)"), "255");
    EXPECT_EQ(Eval("fog:SetPixels({saved[1]})"), "false");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "1 colours for a fog of 100x100"));
    // Init restores the full fog.
    Run("fog:SetPixel(Engine.Vector2.New(0, 0)); fog:Init()");
    EXPECT_EQ(Eval("a(50, 50)"), "255");
}

TEST_F(FogImageTest, UnreadableFogIsLoggedAndInert) {
    auto locked = engine::Texture::Create(8, 8, false);
    locked->SetName("fog");
    SetGlobal("LOCKED", engine::Sprite::Create(locked));
    Run("node = Engine.Object.Instantiate(FOG, panel)\n"
        "node:GetComponent('Image').sprite = LOCKED\n"
        "fog = node:GetComponent('UIFogImage')\n"
        "fog:Init(); fog:SetPixel(Engine.Vector2.New(0, 0))");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "texture not readable: fog"));
    EXPECT_EQ(Eval("fog:GetPixelAlpha(Engine.Vector2.New(0, 0))"), "0");
    EXPECT_EQ(Eval("#fog:GetPixels()"), "0");
}

}  // namespace
}  // namespace hearth::effects_test
