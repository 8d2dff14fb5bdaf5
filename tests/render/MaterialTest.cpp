// Materials, shaders, clip rectangles, render textures and batching, checked on pixels of the
// real GL renderer (headless on SDL's offscreen driver).
#include <gtest/gtest.h>

#include <functional>

#include "RenderFixture.h"
#include "engine/AssetBundle.h"
#include "engine/BundleWriter.h"
#include "engine/ClipRect.h"
#include "engine/Image.h"
#include "engine/Mask.h"
#include "engine/Material.h"
#include "engine/RawImage.h"
#include "engine/RenderTexture.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/Text.h"

namespace hearth::render_test {

using engine::Image;
using engine::LogLevel;
using engine::Material;
using engine::Shader;

namespace {

// Multiplies the texel by the colour property _Tint (a bundle's art asset in real games).
constexpr const char* TINT_SHADER = R"(// tints what it draws
#shader vertex
#version 300 es
uniform mat4 u_matrix;
in vec2 a_position;
in vec2 a_texcoord;
in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_texcoord;
    v_color = a_color;
    gl_Position = u_matrix * vec4(a_position, 0.0, 1.0);
}
#shader fragment
#version 300 es
precision mediump float;
uniform sampler2D u_mainTex;
uniform vec4 _Tint;
uniform float _Strength;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() {
    vec4 c = texture(u_mainTex, v_uv) * v_color;
    fragColor = vec4(mix(c.rgb, c.rgb * _Tint.rgb, _Strength), c.a);
}
)";

std::shared_ptr<engine::Texture> Solid(int w, int h, Color32 c) {
    auto t = engine::Texture::Create(w, h);
    t->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(w) * h, c));
    t->Apply();
    return t;
}

}  // namespace

TEST_F(RenderTest, MaterialFromABundleTintsAnImageThroughItsShader) {
    test::TempDir dir;
    engine::BundleWriter writer;
    ASSERT_TRUE(writer.Add("Shaders/Tint.shader", engine::AssetType::Shader, TINT_SHADER));
    ASSERT_TRUE(
        writer.Add("Materials/Green.mat", engine::AssetType::Material,
                   R"({"shader": "Shaders/Tint", "colors": {"_Tint": [0, 1, 0]}, "floats": {"_Strength": 1}})"));
    std::string path = (dir.Path() / "fx.ab").string(), error;
    ASSERT_TRUE(writer.Write(path, &error)) << error;
    auto bundle = engine::AssetBundle::LoadFromFile(path, &error);
    ASSERT_TRUE(bundle) << error;
    auto material = bundle->LoadAsset<Material>("Green");
    ASSERT_TRUE(material);
    ASSERT_TRUE(material->GetShaderAsset()) << "the shader comes from the material's own bundle";

    Node* root = RootCanvas();
    Box(root, 10, 10, 20, 20, WHITE);
    Image* tinted = Box(root, 40, 10, 20, 20, WHITE);
    tinted->SetMaterial(material);
    // A copy changes alone: half strength on the third.
    auto half = std::make_shared<Material>(*material);
    half->SetFloat("_Strength", 0.5f);
    Image* halfTinted = Box(root, 70, 10, 20, 20, WHITE);
    halfTinted->SetMaterial(half);

    PixelImage image = Frame();
    EXPECT_EQ(At(image, 15, 15), C32(WHITE));
    EXPECT_EQ(At(image, 45, 15), C32(GREEN)) << Show(At(image, 45, 15));
    EXPECT_TRUE(Near(At(image, 75, 15), Color32{128, 255, 128, 255}, 1)) << Show(At(image, 75, 15));
    EXPECT_EQ(material->GetFloat("_Strength"), 1.0f);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "")) << testing::PrintToString(log.Texts());
    // White, green, half: three materials in a row are three draw calls (plus none for the clear).
    EXPECT_EQ(renderer->GetStats().drawCalls, 3);
}

struct ShaderFault {
    const char* name;
    std::function<std::shared_ptr<Material>()> make;
    const char* logged;  // in the one error line
};

class ShaderFaults : public RenderTest, public ::testing::WithParamInterface<ShaderFault> {};

TEST_P(ShaderFaults, DrawWithTheDefaultShaderAndReportOnce) {
    Node* root = RootCanvas();
    Image* image = Box(root, 10, 10, 20, 20, RED);
    image->SetMaterial(GetParam().make());
    PixelImage first = Frame();
    PixelImage second = Frame();
    EXPECT_EQ(At(first, 15, 15), C32(RED));
    EXPECT_EQ(At(second, 15, 15), C32(RED));
    int errors = 0;
    for (const auto& line : log.Lines()) errors += line.level == LogLevel::Error;
    EXPECT_EQ(errors, 1) << testing::PrintToString(log.Texts());
    EXPECT_TRUE(log.Contains(LogLevel::Error, GetParam().logged)) << testing::PrintToString(log.Texts());
}

INSTANTIATE_TEST_SUITE_P(Table, ShaderFaults,
                         ::testing::Values(
                             // The compiler's message carries the file's line number (line 6: the undeclared name).
                             ShaderFault{"CompileError",
                                         [] {
                                             std::string error;
                                             auto shader = Shader::Parse(
                                                 "Broken",
                                                 "#shader fragment\n#version 300 es\nprecision mediump float;\n"
                                                 "out vec4 fragColor;\nvoid main() {\n  fragColor = undeclared;\n}\n",
                                                 &error);
                                             auto m = std::make_shared<Material>();
                                             m->SetShaderAsset(shader);
                                             return m;
                                         },
                                         "shader \"Broken\" does not compile: fragment: 0:6"},
                             ShaderFault{"NoSuchShader", [] { return std::make_shared<Material>("Shaders/Missing"); },
                                         "no shader \"Shaders/Missing\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, BuiltinShaderByName) {
    Image* image = Box(RootCanvas(), 10, 10, 20, 20, GREEN);
    image->SetMaterial(std::make_shared<Material>("UI/Default"));
    PixelImage shot = Frame();
    EXPECT_EQ(At(shot, 15, 15), C32(GREEN));
    EXPECT_TRUE(log.Lines().empty()) << testing::PrintToString(log.Texts());
}

// A scroll view's viewport clips its content: rows scrolled half out show only their inside part,
// and a nested clip narrows the outer one.
TEST_F(RenderTest, ClippedScrollView) {
    Node* root = RootCanvas();
    Node* viewport = Placed(root, 20, 40, 100, 100, "Viewport");
    viewport->Add<engine::ClipRect>();
    Node* content = Placed(viewport, 0, 0, 100, 300, "Content");
    for (int i = 0; i < 6; ++i) Box(content, 0, i * 50.0f, 100, 40, i % 2 ? GREEN : RED);
    // Scrolled down by 30: rows at content y 0..40 show from viewport y -30..10.
    content->GetRect()->SetAnchoredPosition({0, -30});

    PixelImage image = Frame();
    EXPECT_EQ(At(image, 60, 45), C32(RED));          // row 0, inside the viewport
    EXPECT_EQ(At(image, 60, 35), C32(BACKGROUND));   // row 0 below the viewport: clipped
    EXPECT_EQ(At(image, 60, 65), C32(GREEN));        // row 1
    EXPECT_EQ(At(image, 60, 139), C32(RED));         // row 2 (content y 100 .. 140) up to the edge
    EXPECT_EQ(At(image, 60, 141), C32(BACKGROUND));  // clipped above
    Ink ink = FindInk(image, C32(BACKGROUND));
    EXPECT_EQ(ink.minX, 20);
    EXPECT_EQ(ink.maxX, 119);
    EXPECT_EQ(ink.minY, 40);
    EXPECT_EQ(ink.maxY, 139);

    // A nested clip: only its intersection with the viewport shows.
    Node* inner = Placed(viewport, 50, 50, 100, 100, "Inner");
    inner->Add<engine::ClipRect>();
    Box(inner, -100, -100, 300, 300, WHITE);
    PixelImage nested = Frame();
    int white = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) white += At(nested, x, y) == C32(WHITE);
    EXPECT_EQ(white, 50 * 50);  // x 70 .. 119, y 90 .. 139
    EXPECT_EQ(At(nested, 70, 90), C32(WHITE));
    EXPECT_EQ(At(nested, 119, 139), C32(WHITE));
    EXPECT_EQ(At(nested, 69, 95), C32(GREEN));  // left of the inner clip: the row below shows
}

// Masks clip as clip rects do; one that hides its own graphic still clips what is below it.
TEST_F(RenderTest, MaskClipsItsSubtreeAndMayHideItsGraphic) {
    Node* root = RootCanvas();
    Node* masked = Box(root, 20, 40, 100, 100, GREEN)->GetNode();
    auto* mask = masked->Add<engine::Mask>();
    Box(masked, -50, -50, 300, 60, RED);  // reaches past the mask on three sides
    PixelImage shown = Frame();
    EXPECT_EQ(At(shown, 60, 45), C32(RED));          // the child inside the mask
    EXPECT_EQ(At(shown, 60, 120), C32(GREEN));       // the mask's own image
    EXPECT_EQ(At(shown, 10, 45), C32(BACKGROUND));   // the child left of the mask: clipped
    EXPECT_EQ(At(shown, 130, 45), C32(BACKGROUND));  // and right of it
    EXPECT_EQ(At(shown, 60, 35), C32(BACKGROUND));   // and below it

    mask->SetShowMaskGraphic(false);
    PixelImage hidden = Frame();
    EXPECT_EQ(At(hidden, 60, 45), C32(RED));
    EXPECT_EQ(At(hidden, 60, 120), C32(BACKGROUND));  // its own image no longer draws
    EXPECT_EQ(At(hidden, 10, 45), C32(BACKGROUND));   // the clip holds all the same
}

TEST_F(RenderTest, RenderTextureDrawsASubtreeAndReadsBack) {
    Node* root = RootCanvas();
    Node* panel = Placed(root, 10, 10, 40, 20, "Panel");
    Box(panel, 0, 0, 20, 20, RED);     // left half
    Box(panel, 20, 0, 20, 20, GREEN);  // right half
    Frame();

    auto target = engine::RenderTexture::Create(8, 4);  // the panel's 40 × 20 squeezed onto 8 × 4
    ASSERT_TRUE(target->Render(panel, {0, 0, 0, 1}));
    ASSERT_TRUE(target->ReadPixels());
    EXPECT_EQ(target->GetPixel(0, 0), C32(RED));  // rows from the bottom, as every texture
    EXPECT_EQ(target->GetPixel(3, 3), C32(RED));
    EXPECT_EQ(target->GetPixel(4, 0), C32(GREEN));
    EXPECT_EQ(target->GetPixel(7, 3), C32(GREEN));

    // Shown by a raw image: what was drawn into it, on screen.
    panel->SetActive(false);
    auto* shown = Placed(root, 100, 100, 16, 8)->Add<engine::RawImage>();
    shown->SetTexture(target);
    PixelImage image = Frame();
    EXPECT_EQ(At(image, 101, 101), C32(RED));
    EXPECT_EQ(At(image, 114, 106), C32(GREEN));

    // Without a backend nothing draws and nothing reads back.
    renderer->SetBackend(nullptr);
    auto other = engine::RenderTexture::Create(4, 4);
    EXPECT_FALSE(other->Render(panel));
    EXPECT_FALSE(other->ReadPixels());
}

TEST_F(RenderTest, BatchesFollowTextureChangesInDrawingOrder) {
    // Small textures share the atlas page: red, green and plain boxes draw in one call. A large
    // texture has its own, so it splits the run, and drawing order holds across the splits.
    auto red = engine::Sprite::Create(Solid(2, 2, C32(RED)));
    auto green = engine::Sprite::Create(Solid(2, 2, C32(GREEN)));
    auto large = engine::Sprite::Create(Solid(300, 300, C32(WHITE)));
    Node* root = RootCanvas();
    for (int i = 0; i < 3; ++i) Box(root, 10 + 20 * i, 10, 20, 20, WHITE)->SetSprite(red);
    Box(root, 50, 15, 20, 20, WHITE)->SetSprite(green);
    Box(root, 80, 10, 20, 20, {0, 0, 0, 1});  // untextured
    PixelImage small = Frame();
    EXPECT_EQ(renderer->GetStats().drawCalls, 1);
    EXPECT_EQ(renderer->GetStats().textureUploads, 2);
    EXPECT_EQ(At(small, 52, 17), C32(GREEN));  // green over the third red
    EXPECT_EQ(At(small, 15, 15), C32(RED));
    EXPECT_EQ(At(small, 90, 20), (Color32{0, 0, 0, 255}));

    Box(root, 55, 20, 30, 30, {0.5f, 0.5f, 0.5f, 1})->SetSprite(large);  // over green and black
    Box(root, 60, 25, 5, 5, WHITE)->SetSprite(red);                      // over the large one
    PixelImage split = Frame();
    EXPECT_EQ(renderer->GetStats().drawCalls, 3);  // page, large, page
    EXPECT_EQ(renderer->GetStats().textureUploads, 1);
    EXPECT_TRUE(Near(At(split, 57, 22), Color32{128, 128, 128, 255}, 1)) << Show(At(split, 57, 22));
    EXPECT_EQ(At(split, 61, 26), C32(RED));
}

TEST_F(RenderTest, SameFrameTwiceGivesTheSamePixels) {
    Node* root = RootCanvas();
    Box(root, 10.3f, 10.7f, 33.1f, 21.9f, {0.3f, 0.6f, 0.9f, 0.7f});
    auto* text = Placed(root, 0, 100, 160, 40)->Add<engine::Text>();
    text->SetText("Same pixels");
    text->SetFontSize(20);
    PixelImage a = Frame();
    PixelImage b = Frame();
    EXPECT_EQ(a.pixels, b.pixels);
}

}  // namespace hearth::render_test
