// The text mesh effects on the real renderer's glyph stream: gradient colours, letter spacing by
// alignment and line, component order, and the set-up error of an effect without a text.
#include <gtest/gtest.h>

#include "effects/EffectsComponents.h"
#include "effects/UIGradientText.h"
#include "effects/UISpacingText.h"
#include "engine/DefaultFont.h"
#include "engine/MeshEffect.h"
#include "engine/NodeTemplate.h"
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

    // On an image: one error line however many frames, the image drawn unchanged.
    engine::Image* image = Box(root, 0, 0, 20, 20, render_test::RED);
    image->GetNode()->Add<UISpacingText>();
    Frame();
    engine::PixelImage shot = Frame();
    int errors = 0;
    for (const auto& line : log.Lines()) errors += line.text.find("Missing Text component") != std::string::npos;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(render_test::Near(At(shot, 10, 10), render_test::C32(render_test::RED), 2));
}

}  // namespace
}  // namespace hearth::effects_test
