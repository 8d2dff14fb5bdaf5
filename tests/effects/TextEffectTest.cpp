// The text mesh effects on the real renderer's glyph stream: a quad per character (line feeds
// included), gradient colours, letter spacing by alignment and line, component order with
// shadows' copies after the glyph quads, and the set-up error of an effect without a text.
#include <gtest/gtest.h>

#include "effects/EffectsComponents.h"
#include "effects/UIGradientText.h"
#include "effects/UISpacingText.h"
#include "engine/DefaultFont.h"
#include "engine/MeshEffect.h"
#include "engine/NodeTemplate.h"
#include "engine/Shadow.h"
#include "engine/Text.h"
#include "render/RenderFixture.h"

namespace hearth::effects_test {
namespace {

using engine::Node;
using engine::Text;
using engine::TextAnchor;
using engine::UIVertex;

// Records the stream after the effects before it on the node.
struct Recorder : engine::MeshEffect {
    std::vector<UIVertex> stream;
    void ModifyMesh(const engine::Graphic&, std::vector<UIVertex>& s) override { stream = s; }
};

class TextEffectTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterEffectsComponents();
        ASSERT_TRUE(engine::DefaultFont()) << "the default font is missing (fonts-dejavu-core)";
        root = RootCanvas();
    }
    Text* Label(const std::string& s, TextAnchor align = TextAnchor::UpperLeft) {
        Text* t = Placed(root, 0, 100, 160, 100, "Label")->Add<Text>();
        t->SetText(s);
        t->SetFontSize(20);
        t->SetAlignment(align);
        return t;
    }
    // The stream the text hands its effects, without any: the reference positions.
    std::vector<UIVertex> Plain(Text* t) {
        auto* r = t->GetNode()->Add<Recorder>();
        Frame();
        std::vector<UIVertex> s = r->stream;
        r->Destroy();
        return s;
    }
    Node* root = nullptr;
};

TEST_F(TextEffectTest, EveryCharacterHasAQuadLineFeedsAnEmptyOne) {
    Text* t = Label("ab\n\ncd\r\ne");
    std::vector<UIVertex> s = Plain(t);
    ASSERT_EQ(s.size(), 8u * 6) << "a, b, \\n, \\n, c, d, \\n, e: \\r has none";
    auto area = [&](std::size_t q) {
        const glm::vec3 &a = s[q * 6].position, &b = s[q * 6 + 1].position, &c = s[q * 6 + 2].position;
        return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    };
    for (std::size_t q : {2u, 3u, 6u}) EXPECT_EQ(area(q), 0.0f) << "line feed quad " << q;
    for (std::size_t q : {0u, 1u, 4u, 5u, 7u}) EXPECT_GT(area(q), 0.0f) << "glyph quad " << q;
    // Lines go down: "e" sits three lines below "a".
    EXPECT_LT(s[7 * 6].position.y, s[0].position.y - 40);
}

TEST_F(TextEffectTest, GradientColoursTopAndBottomEdgesOfEveryCharacter) {
    std::string error;
    auto tpl = engine::NodeTemplate::Parse(
        "G",
        R"({"name": "G", "rect": {"sizeDelta": [100, 40]}, "components": [{"type": "Text", "text": "ab"}, {"type": "UIGradientText"}]})",
        &error);
    ASSERT_TRUE(tpl) << error;
    Node* node = tpl->Instantiate(root);
    auto* r = node->Add<Recorder>();
    Frame();
    ASSERT_EQ(r->stream.size(), 12u);
    const engine::Color32 white{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (int q = 0; q < 2; ++q) {
        for (int k : {0, 1, 5}) EXPECT_EQ(r->stream[q * 6 + k].color, white) << q << " " << k;
        for (int k : {2, 3, 4}) EXPECT_EQ(r->stream[q * 6 + k].color, black) << q << " " << k;
    }
    // Template colours are 0..1 components, stored as bytes.
    auto coloured = engine::NodeTemplate::Parse(
        "C",
        R"({"name": "C", "components": [{"type": "Text", "text": "a"}, {"type": "UIGradientText", "topColor": [1, 0, 0], "bottomColor": [0, 0.5, 1, 0.5]}]})",
        &error);
    ASSERT_TRUE(coloured) << error;
    auto* g = coloured->Instantiate(root)->Get<UIGradientText>();
    EXPECT_EQ(g->topColor, (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(g->bottomColor, (engine::Color32{0, 128, 255, 128}));
}

TEST_F(TextEffectTest, SpacingMovesCharactersByAlignmentAndLine) {
    const float S = 10;
    struct Case {
        const char* text;
        TextAnchor align;
        std::vector<float> shifts;  // per quad, in units of Spacing (line feeds included)
    } cases[] = {
        {"abcd", TextAnchor::UpperLeft, {0, 1, 2, 3}},
        {"abc", TextAnchor::MiddleCenter, {-1, 0, 1}},
        {"ab", TextAnchor::LowerCenter, {-0.5f, 0.5f}},
        {"abc", TextAnchor::UpperRight, {-2, -1, 0}},
        // Each line counts from its own start; a line feed's quad moves with its line.
        {"ab\ncde", TextAnchor::UpperLeft, {0, 1, 2, 0, 1, 2}},
        // Right and centre: the last character (right) or the middle (centre) of each line's
        // characters stays; the line feed comes after them.
        {"ab\ncde", TextAnchor::MiddleRight, {-1, 0, 1, -2, -1, 0}},
        {"ab\ncd\nef", TextAnchor::MiddleCenter, {-0.5f, 0.5f, 1.5f, -0.5f, 0.5f, 1.5f, -0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text* t = Label(c.text, c.align);
        std::vector<UIVertex> plain = Plain(t);
        auto* spacing = t->GetNode()->Add<UISpacingText>();
        spacing->Spacing = S;
        auto* r = t->GetNode()->Add<Recorder>();
        Frame();
        ASSERT_EQ(r->stream.size(), c.shifts.size() * 6);
        for (std::size_t q = 0; q < c.shifts.size(); ++q)
            for (int k = 0; k < 6; ++k) {
                std::size_t v = q * 6 + static_cast<std::size_t>(k);
                EXPECT_FLOAT_EQ(r->stream[v].position.x - plain[v].position.x, S * c.shifts[q])
                    << "quad " << q << " vertex " << k;
                EXPECT_EQ(r->stream[v].position.y, plain[v].position.y);
            }
        t->GetNode()->Destroy();
    }
}

TEST_F(TextEffectTest, EffectsRunInComponentOrderAndSpacingNeedsAText) {
    // Spacing first, then the gradient: both apply; the third character of a left line moves 20.
    Text* t = Label("abc");
    std::vector<UIVertex> plain = Plain(t);
    t->GetNode()->Add<UISpacingText>()->Spacing = 10;
    t->GetNode()->Add<UIGradientText>()->topColor = {1, 2, 3, 4};
    auto* r = t->GetNode()->Add<Recorder>();
    Frame();
    EXPECT_FLOAT_EQ(r->stream[12].position.x - plain[12].position.x, 20);
    EXPECT_FLOAT_EQ(r->stream[0].position.x, plain[0].position.x);
    EXPECT_EQ(r->stream[12].color, (engine::Color32{1, 2, 3, 4}));

    // On an image: one error line per effect however many frames, the image drawn unchanged.
    engine::Image* image = Box(root, 0, 0, 20, 20, render_test::RED);
    image->GetNode()->Add<UISpacingText>();
    image->GetNode()->Add<UIGradientText>();
    Frame();
    engine::PixelImage shot = Frame();
    int errors = 0;
    for (const auto& line : log.Lines()) errors += line.text.find("Missing Text component") != std::string::npos;
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UIGradientText on Box: Missing Text component"));
    EXPECT_TRUE(render_test::Near(At(shot, 10, 10), render_test::C32(render_test::RED), 2));
}

TEST_F(TextEffectTest, ShadowCopiesFollowTheGlyphQuadsAndLaterEffects) {
    // Shadow first: its copies come after the glyph quads, so the spacing after it still finds
    // character i at quad i, and moves each copy with its glyph; the gradient colours the glyphs
    // and leaves the shadow its colour.
    Text* t = Label("ab\ncd");
    std::vector<UIVertex> plain = Plain(t);
    auto* shadow = t->GetNode()->Add<engine::Shadow>();
    shadow->effectDistance = {3, -2};
    shadow->effectColor = {0, 0, 1, 1};
    t->GetNode()->Add<UISpacingText>()->Spacing = 10;
    t->GetNode()->Add<UIGradientText>();
    auto* r = t->GetNode()->Add<Recorder>();
    Frame();
    const std::size_t n = plain.size();
    ASSERT_EQ(n, 5u * 6);
    ASSERT_EQ(r->stream.size(), 2 * n);
    const float shifts[] = {0, 1, 2, 0, 1};  // a, b, line feed, c, d
    const engine::Color32 blue{0, 0, 255, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (std::size_t v = 0; v < n; ++v) {
        const float dx = 10 * shifts[v / 6];
        EXPECT_FLOAT_EQ(r->stream[v].position.x, plain[v].position.x + dx) << v;
        EXPECT_FLOAT_EQ(r->stream[n + v].position.x, plain[v].position.x + dx + 3) << v;
        EXPECT_FLOAT_EQ(r->stream[n + v].position.y, plain[v].position.y - 2) << v;
        EXPECT_EQ(r->stream[n + v].color, blue) << v;
        const int k = static_cast<int>(v % 6);
        EXPECT_EQ(r->stream[v].color, k == 0 || k == 1 || k == 5 ? white : black) << v;
    }
}

}  // namespace
}  // namespace hearth::effects_test
