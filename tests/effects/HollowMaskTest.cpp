// The tutorial highlight through Lua on the real host and the real GL renderer: the hole
// closing in from the whole screen onto its rectangle in 0.15 s (material values and pixels of
// the frame), both forms of Set, the built-in material when the game ships none, and bad input;
// on the same screen, the engine's shadow and outline mesh effects set up from Lua.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/UIHollowMask.h"
#include "engine/GlRenderBackend.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/Renderer.h"
#include "script/ScriptFixture.h"

namespace hearth::effects_test {
namespace {

using engine::Color32;
using engine::PixelImage;
using script_test::ScriptTest;

// A full-screen layer child: the green backdrop under UIModule, the black mask under UIPopup.
std::string FullScreen(const char* name, const char* components) {
    return std::string(R"({"name": ")") + name +
           R"(", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, "components": [)" +
           components + "]}";
}
const char* BUTTON = R"({"name": "Button", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
  "pivot": [0, 0], "anchoredPosition": [-210, 260], "sizeDelta": [120, 80]},
  "components": [{"type": "Image", "color": [1, 0, 0, 1]}]})";

const Color32 GREEN{0, 255, 0, 255}, BLACK{0, 0, 0, 255};

bool Near(Color32 a, Color32 b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}
std::string Show(Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class HollowMaskTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        if (HasFatalFailure()) return;
        engine::RenderBackendOptions options;  // 720 × 1280: one canvas unit a pixel
        options.headless = true;
        std::string error;
        auto backend = engine::GlRenderBackend::Create(options, error);
        ASSERT_TRUE(backend) << error;
        renderer = &engine.GetService<engine::Renderer>();
        renderer->SetBackend(std::move(backend));
        for (auto [name, text] :
             {std::pair{"BACKDROP", FullScreen("Backdrop", R"({"type": "Image", "color": [0, 1, 0, 1]})")},
              {"MASK", FullScreen("Mask", R"({"type": "Image", "color": [0, 0, 0, 1]}, {"type": "UIHollowMask"})")},
              {"BARE", FullScreen("Bare", R"({"type": "UIHollowMask"})")},
              {"BUTTON", std::string(BUTTON)}}) {
            auto tpl = engine::NodeTemplate::Parse(name, text, &error);
            ASSERT_TRUE(tpl) << error;
            SetGlobal(name, tpl);
        }
        Run("root = Engine.Node.FindByName('UIRoot')\n"
            "Engine.Object.Instantiate(BACKDROP, root:Find('UIModule'))\n"
            "button = Engine.Object.Instantiate(BUTTON, root:Find('UIModule'))\n"
            "mask = Engine.Object.Instantiate(MASK, root:Find('UIPopup')):GetComponent('UIHollowMask')\n");
    }
    PixelImage Frame() {
        engine.Step(DT);
        PixelImage image;
        EXPECT_TRUE(renderer->ReadPixels(image));
        return image;
    }
    // The pixel whose lower-left corner is (x, y) from the screen's lower-left corner.
    static Color32 At(const PixelImage& image, int x, int y) { return image.At(x, image.height - 1 - y); }
    float Property(const char* name) {
        auto* mask = engine::Node::FindByName("Mask")->Get<UIHollowMask>();
        return mask && mask->GetMaterial() ? mask->GetMaterial()->GetFloat(name) : NAN;
    }
    engine::Renderer* renderer = nullptr;
};

TEST_F(HollowMaskTest, PlayClosesInFromTheWholeScreenOntoTheHoleInAFewFrames) {
    Run("mask:Set(100, 50, 200, 100, 0); mask:Play()");
    // Play shows the whole screen open at once.
    EXPECT_FLOAT_EQ(Property("_sizeX"), 0.5f);
    EXPECT_FLOAT_EQ(Property("_centerX"), 0.5f);
    // 0.04 s in: centre (26.7, 13.3), size 581.3 × 1141.3: (565, 690) is still inside.
    PixelImage early = Frame();
    EXPECT_TRUE(Near(At(early, 565, 690), GREEN)) << Show(At(early, 565, 690));
    EXPECT_TRUE(Near(At(early, 40, 690), BLACK)) << Show(At(early, 40, 690));
    EXPECT_NEAR(Property("_centerX"), (360 + 100 * 0.04f / 0.15f) / 720, 1e-5);
    for (int i = 0; i < 3; ++i) Frame();  // 0.16 s: held at 0.15
    EXPECT_FLOAT_EQ(Property("_centerX"), (360.0f + 100) / 720);
    EXPECT_FLOAT_EQ(Property("_centerY"), (640.0f + 50) / 1280);
    EXPECT_FLOAT_EQ(Property("_sizeX"), 100.0f / 720);
    EXPECT_FLOAT_EQ(Property("_sizeY"), 50.0f / 1280);
    EXPECT_EQ(Eval("mask.enabled"), "false") << "no per-frame work once closed";
    PixelImage shot = Frame();
    // The hole spans x 360..560, y 640..740 from the lower-left corner.
    struct Probe {
        int x, y;
        Color32 colour;
    } probes[] = {{460, 690, GREEN}, {365, 645, GREEN}, {555, 735, GREEN}, {565, 690, BLACK},
                  {355, 690, BLACK}, {460, 745, BLACK}, {460, 635, BLACK}, {40, 40, BLACK}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(At(shot, p.x, p.y), p.colour)) << p.x << ", " << p.y << ": " << Show(At(shot, p.x, p.y));
    // The game ships no "Shaders/MaskHollow.mat": the built-in material, told once.
    EXPECT_EQ(Eval("mask.node:GetComponent('Image').material.shader"), "UI/MaskHollow");
    Run("Engine.Object.Instantiate(MASK, root:Find('UIPopup')):GetComponent('UIHollowMask'):Set(0, 0, 10, 10, 0)");
    int notices = 0;
    for (const auto& line : log.Lines())
        notices += line.text.find("using the built-in hollow material") != std::string::npos;
    EXPECT_EQ(notices, 1) << testing::PrintToString(log.Texts());
    // The built-in shader compiles and is found by name.
    for (const char* fault : {"does not compile", "no shader", "UIHollowMask"})
        EXPECT_FALSE(log.Contains(engine::LogLevel::Error, fault)) << testing::PrintToString(log.Texts());
}

TEST_F(HollowMaskTest, SetTakesARectangleWithAPivotOrATarget) {
    struct Case {
        const char* call;
        float centerX, centerY, sizeX, sizeY;  // in canvas units: centre from the screen centre, size
    } cases[] = {
        {"mask:Set(100, 50, 200, 100, 0)", 100, 50, 200, 100},
        // Pivot 1 measures y from the top edge, -1 from the bottom edge.
        {"mask:Set(0, -100, 60, 40, 1)", 0, 540, 60, 40},
        {"mask:Set(0, 100, 60, 40, -1)", 0, -540, 60, 40},
        // The button's lower-left corner sits at (-210, 260) from the centre: its centre is (-150, 300).
        {"mask:Set(button.transform, 0)", -150, 300, 120, 80},
        {"mask:Set(button.transform, 1)", -150, 940, 120, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Run(c.call);
        EXPECT_FLOAT_EQ(Property("_centerX"), (360 + c.centerX) / 720);
        EXPECT_FLOAT_EQ(Property("_centerY"), (640 + c.centerY) / 1280);
        EXPECT_FLOAT_EQ(Property("_sizeX"), c.sizeX * 0.5f / 720);
        EXPECT_FLOAT_EQ(Property("_sizeY"), c.sizeY * 0.5f / 1280);
    }
    // The hole over the button shows it at once, without Play.
    Run("mask:Set(button.transform, 0)");
    PixelImage shot = Frame();
    EXPECT_TRUE(Near(At(shot, 210, 940), Color32{255, 0, 0, 255})) << Show(At(shot, 210, 940));
    EXPECT_TRUE(Near(At(shot, 140, 940), BLACK)) << Show(At(shot, 140, 940));
}

TEST_F(HollowMaskTest, BadInputIsRefusedOrLoggedWithoutHarm) {
    EXPECT_NE(ErrorOf("mask:Set(1, 2)").find("invalid arguments to method: UIHollowMask.Set"), std::string::npos);
    EXPECT_NE(ErrorOf("mask:Set('a', 2, 3, 4, 0)").find("invalid arguments to method: UIHollowMask.Set"),
              std::string::npos);
    // A hole without width: Play does nothing, the mask stays closed.
    Run("mask:Set(0, 0, 0, 100, 0); mask:Play()");
    EXPECT_EQ(Eval("mask.enabled"), "false");
    EXPECT_FLOAT_EQ(Property("_sizeX"), 0.0f);
    // A plain node as target, and a mask without an image: one error line each, nothing drawn.
    Run("plain = Engine.Node.New('Plain')\nmask:Set(plain.transform, 0)");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the target has no UI rect"));
    Run("bare = Engine.Object.Instantiate(BARE, root:Find('UIPopup')):GetComponent('UIHollowMask')\n"
        "bare:Set(0, 0, 100, 100, 0); bare:Play()");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UIHollowMask on Bare: no Image"));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Eval("bare.enabled"), "false");
}

TEST_F(HollowMaskTest, ShadowAndOutlineFromLuaDrawBeneathTheirImage) {
    // The red button's lower-left corner is at (150, 900) from the screen's lower-left corner.
    Run("mask.node:SetActive(false)\n"
        "local shadow = button:AddComponent('Shadow')\n"
        "shadow.effectColor = Engine.Color.New(0, 0, 1, 1)\n"
        "shadow.effectDistance = Engine.Vector2.New(10, -10)\n"
        "local label = Engine.Object.Instantiate(BUTTON, root:Find('UIModule'))\n"
        "label.rect.anchoredPosition = Engine.Vector2.New(150, 260)\n"
        "local outline = label:AddComponent('Outline')\n"
        "outline.effectColor = Engine.Color.New(1, 1, 1, 1)\n"
        "outline.effectDistance = Engine.Vector2.New(4, 4)\n"
        "outline.useGraphicAlpha = false");
    EXPECT_EQ(Eval("button:GetComponent('Shadow').effectDistance.x"), "10");
    PixelImage shot = Frame();
    const Color32 RED{255, 0, 0, 255}, BLUE{0, 0, 255, 255}, WHITE{255, 255, 255, 255};
    struct Probe {
        int x, y;
        Color32 colour;
    } probes[] = {// the shadowed button: x 150..270, y 900..980; its shadow 10 right and 10 down
                  {200, 940, RED},
                  {275, 895, BLUE},
                  {265, 905, RED},
                  {155, 895, GREEN},
                  // the outlined one: x 510..630, y 900..980; its copies 4 each way
                  {560, 940, RED},
                  {508, 940, WHITE},
                  {632, 940, WHITE},
                  {570, 982, WHITE},
                  {570, 986, GREEN}};
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(At(shot, p.x, p.y), p.colour)) << p.x << ", " << p.y << ": " << Show(At(shot, p.x, p.y));
}

}  // namespace
}  // namespace hearth::effects_test
