// The shadow and outline mesh effects and the built-in hollow shader, checked on pixels of the
// real GL renderer: copies drawn beneath their graphic, their colour and alpha rules, effects
// stacked in component order, and glyphs casting shadows.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/AssetBundle.h"
#include "engine/BundleWriter.h"
#include "engine/DefaultFont.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"
#include "engine/Outline.h"
#include "engine/Shader.h"
#include "engine/Shadow.h"
#include "engine/Text.h"

namespace hearth::render_test {
namespace {

using engine::Image;
using engine::Outline;
using engine::Shadow;

const Color32 BLUE = C32(BACKGROUND);

TEST_F(RenderTest, ShadowIsACopyBeneathItsImage) {
    struct Case {
        const char* name;
        float imageAlpha;
        bool useGraphicAlpha;
        Color32 shadowOnly;  // where only the shadow lies
        Color32 overlap;     // where the image covers its shadow
    } cases[] = {
        {"opaque image", 1.0f, true, C32(RED), C32(WHITE)},
        // A hidden image casts no shadow unless the shadow ignores the graphic's alpha.
        {"hidden image", 0.0f, true, BLUE, BLUE},
        {"hidden image, own alpha", 0.0f, false, C32(RED), C32(RED)},
    };
    Node* root = RootCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image* image = Box(root, 40, 40, 20, 20, {1, 1, 1, c.imageAlpha});
        auto* shadow = image->GetNode()->Add<Shadow>();
        shadow->effectColor = RED;
        shadow->effectDistance = {5, -5};  // the copy covers x 45..65, y 35..55
        shadow->useGraphicAlpha = c.useGraphicAlpha;
        PixelImage shot = Frame();
        EXPECT_EQ(At(shot, 62, 37), c.shadowOnly) << Show(At(shot, 62, 37));
        EXPECT_EQ(At(shot, 55, 45), c.overlap) << Show(At(shot, 55, 45));
        EXPECT_EQ(At(shot, 63, 57), BLUE) << Show(At(shot, 63, 57));
        image->GetNode()->Destroy();
    }
    // Half the effect's alpha over the image's full alpha: half red over blue.
    Image* image = Box(root, 40, 40, 20, 20, WHITE);
    auto* shadow = image->GetNode()->Add<Shadow>();
    shadow->effectColor = {1, 0, 0, 0.5f};
    shadow->effectDistance = {5, -5};
    PixelImage shot = Frame();
    EXPECT_TRUE(Near(At(shot, 62, 37), Color32{128, 0, 127, 255}, 2)) << Show(At(shot, 62, 37));
}

TEST_F(RenderTest, OutlineAndShadowStackInComponentOrderBeneathTheImage) {
    Node* root = RootCanvas();
    Image* image = Box(root, 40, 40, 20, 20, WHITE);
    auto* outline = image->GetNode()->Add<Outline>();
    outline->effectColor = GREEN;
    outline->effectDistance = {3, 3};
    // The shadow after the outline copies the outlined image: its tail goes under everything.
    auto* shadow = image->GetNode()->Add<Shadow>();
    shadow->effectColor = RED;
    shadow->effectDistance = {10, -10};
    PixelImage shot = Frame();
    struct Probe {
        int x, y;
        Color32 colour;
        const char* what;
    } probes[] = {
        {50, 50, C32(WHITE), "the image on top"},
        {38, 50, C32(GREEN), "left copy"},
        {62, 50, C32(GREEN), "right copy"},
        {50, 62, C32(GREEN), "upper copies"},
        {50, 38, C32(GREEN), "lower copies, over the shadow"},
        {66, 33, C32(RED), "the shadow of the outlined image"},
        {72, 27, C32(RED), "the shadow of the right copy"},
        {35, 50, BLUE, "outside"},
    };
    for (const Probe& p : probes) EXPECT_EQ(At(shot, p.x, p.y), p.colour) << p.what << ": " << Show(At(shot, p.x, p.y));
    // From a node template, as games write them.
    std::string error;
    auto tpl = engine::NodeTemplate::Parse(
        "S",
        R"({"name": "S", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [20, 20]},
            "components": [{"type": "Image"}, {"type": "Outline", "effectColor": [0, 1, 0], "effectDistance": [2, 2], "useGraphicAlpha": false}]})",
        &error);
    ASSERT_TRUE(tpl) << error;
    auto* fromTemplate = tpl->Instantiate(root)->Get<Outline>();
    ASSERT_NE(fromTemplate, nullptr);
    EXPECT_EQ(fromTemplate->effectDistance, glm::vec2(2, 2));
    EXPECT_FALSE(fromTemplate->useGraphicAlpha);
    shot = Frame();
    EXPECT_EQ(At(shot, 99, 110), C32(GREEN)) << Show(At(shot, 99, 110));
}

TEST_F(RenderTest, GlyphsCastTheirShadowBesideThem) {
    ASSERT_TRUE(engine::DefaultFont()) << "the default font is missing (fonts-dejavu-core)";
    Node* root = RootCanvas();
    auto* text = Placed(root, 20, 100, 120, 60, "Label")->Add<engine::Text>();
    text->SetText("H\nI");
    text->SetFontSize(24);
    text->SetColor(WHITE);
    PixelImage plain = Frame();
    Ink white = FindInk(plain, BLUE);
    ASSERT_GT(white.count, 0);
    auto* shadow = text->GetNode()->Add<Shadow>();
    shadow->effectColor = RED;
    shadow->effectDistance = {4, -4};
    PixelImage shot = Frame();
    // Red where the glyphs moved by (4, -4) lie, and every fully white glyph pixel still white:
    // the shadow is beneath its glyphs.
    Ink red;
    int covered = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (At(shot, x, y) == C32(RED)) {
                ++red.count;
                red.minX = std::min(red.minX, x), red.maxX = std::max(red.maxX, x);
                red.minY = std::min(red.minY, y), red.maxY = std::max(red.maxY, y);
            }
            covered += At(plain, x, y) == C32(WHITE) && At(shot, x, y) != C32(WHITE);
        }
    EXPECT_GT(red.count, 0);
    EXPECT_EQ(covered, 0) << "a shadow never covers its glyphs";
    EXPECT_LE(red.maxX, white.maxX + 4);
    EXPECT_GT(red.maxX, white.maxX);
    EXPECT_LT(red.minY, white.minY);
    EXPECT_GE(red.minY, white.minY - 4);
}

// Draws a solid green: a game's own shader under the built-in hollow shader's name.
constexpr const char* GREEN_SHADER =
    "#shader fragment\n#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(0.0, 1.0, "
    "0.0, 1.0); }\n";

TEST_F(RenderTest, HollowShaderIsBuiltInUnlessABundleBringsOne) {
    Node* root = RootCanvas();
    Image* mask = Box(root, 0, 0, W, H, RED);
    auto material = std::make_shared<engine::Material>("UI/MaskHollow");
    material->SetFloat("_centerX", 0.5f);
    material->SetFloat("_centerY", 0.25f);
    material->SetFloat("_sizeX", 0.25f);  // the hole: x 40..120, y 30..90
    material->SetFloat("_sizeY", 0.125f);
    mask->SetMaterial(material);
    PixelImage shot = Frame();
    for (auto [x, y, colour] : {std::tuple{80, 60, BLUE},
                                {42, 32, BLUE},
                                {118, 88, BLUE},
                                {38, 60, C32(RED)},
                                {122, 60, C32(RED)},
                                {80, 92, C32(RED)},
                                {80, 28, C32(RED)},
                                {80, 200, C32(RED)}})
        EXPECT_EQ(At(shot, x, y), colour) << x << ", " << y << ": " << Show(At(shot, x, y));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "")) << testing::PrintToString(log.Texts());

    // A bundle with a shader of that content path: it wins over the built-in one, whether it is
    // the material's own bundle or another one open when the material loads.
    test::TempDir dir;
    std::string error;
    engine::BundleWriter shaders;
    ASSERT_TRUE(shaders.Add("UI/MaskHollow.shader", engine::AssetType::Shader, GREEN_SHADER));
    ASSERT_TRUE(shaders.Write((dir.Path() / "ui.ab").string(), &error)) << error;
    engine::BundleWriter materials;
    ASSERT_TRUE(materials.Add("Shaders/MaskHollow.mat", engine::AssetType::Material, R"({"shader": "UI/MaskHollow"})"));
    ASSERT_TRUE(materials.Write((dir.Path() / "shaders.ab").string(), &error)) << error;
    {
        auto alone = engine::AssetBundle::LoadFromFile((dir.Path() / "shaders.ab").string(), &error);
        ASSERT_TRUE(alone) << error;
        auto builtin = alone->LoadAsset<engine::Material>("MaskHollow");
        ASSERT_TRUE(builtin);
        EXPECT_EQ(builtin->GetShaderAsset(), nullptr) << "no bundle brings one: the built-in shader";
    }
    auto ui = engine::AssetBundle::LoadFromFile((dir.Path() / "ui.ab").string(), &error);
    auto mats = engine::AssetBundle::LoadFromFile((dir.Path() / "shaders.ab").string(), &error);
    ASSERT_TRUE(ui && mats) << error;
    auto own = mats->LoadAsset<engine::Material>("MaskHollow");
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->GetShaderAsset());
    mask->SetMaterial(own);
    shot = Frame();
    EXPECT_EQ(At(shot, 80, 60), C32(GREEN)) << Show(At(shot, 80, 60));
}

}  // namespace
}  // namespace hearth::render_test
