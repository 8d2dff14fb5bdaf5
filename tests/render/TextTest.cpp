// Texts from the glyph atlas on real pixels: ink inside the rect and nowhere else, the nine
// alignments, line breaks, wrapping, cut-off lines, colour, the glyph quad stream, and an atlas
// that grows in the middle of a frame.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/DefaultFont.h"
#include "engine/FontAtlas.h"
#include "engine/MeshEffect.h"
#include "engine/Text.h"

namespace hearth::render_test {

using engine::Text;
using engine::TextAnchor;

class TextTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(engine::DefaultFont()) << "the default font is missing (fonts-dejavu-core)";
        root = RootCanvas();
    }
    Text* Label(float x, float y, float w, float h, const std::string& s, int size = 20,
                TextAnchor align = TextAnchor::UpperLeft, glm::vec4 color = WHITE) {
        Text* t = Placed(root, x, y, w, h, "Text")->Add<Text>();
        t->SetText(s);
        t->SetFontSize(size);
        t->SetAlignment(align);
        t->SetColor(color);
        return t;
    }
    Node* root = nullptr;
};

TEST_F(TextTest, InkStaysInsideTheRect) {
    Label(20, 100, 120, 40, "Hello, world", 20, TextAnchor::MiddleCenter);
    PixelImage image = Frame();
    Ink inside = FindInk(image, C32(BACKGROUND), 20, 100, 140, 140);
    Ink all = FindInk(image, C32(BACKGROUND));
    EXPECT_GT(inside.count, 100);
    EXPECT_EQ(all.count, inside.count);
    EXPECT_GT(inside.Width(), 80);  // a dozen characters at 20 px, not a dot
}

class TextAlignment : public TextTest, public ::testing::WithParamInterface<TextAnchor> {};

TEST_P(TextAlignment, PlacesTheBlock) {
    TextAnchor anchor = GetParam();
    const int x = 10, y = 40, w = 140, h = 150;
    Label(x, y, w, h, "Mid", 24, anchor);
    Ink ink = FindInk(Frame(), C32(BACKGROUND));
    ASSERT_GT(ink.count, 0);
    int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    float dx = ink.CenterX() - (x + w / 2.0f), dy = ink.CenterY() - (y + h / 2.0f);
    // Left / centre / right, and top / middle / bottom, by where the ink's box sits.
    if (column == 0) {
        EXPECT_LT(ink.minX, x + 4);
    } else if (column == 1) {
        EXPECT_LE(std::abs(dx), 3.0f);
    } else {
        EXPECT_GT(ink.maxX, x + w - 5);
    }
    if (row == 0) {
        EXPECT_GT(ink.maxY, y + h - 12);
    } else if (row == 1) {
        EXPECT_LE(std::abs(dy), 6.0f);
    } else {
        EXPECT_LT(ink.minY, y + 12);
    }
    EXPECT_TRUE(ink.minX >= x && ink.maxX < x + w && ink.minY >= y && ink.maxY < y + h);
}

INSTANTIATE_TEST_SUITE_P(Nine, TextAlignment,
                         ::testing::Values(TextAnchor::UpperLeft, TextAnchor::UpperCenter, TextAnchor::UpperRight,
                                           TextAnchor::MiddleLeft, TextAnchor::MiddleCenter, TextAnchor::MiddleRight,
                                           TextAnchor::LowerLeft, TextAnchor::LowerCenter, TextAnchor::LowerRight),
                         [](const auto& info) { return std::string(engine::TextAnchorName(info.param)); });

TEST_F(TextTest, LineBreaksWrapAndCutOff) {
    // One line, two lines by "\n", a sentence wrapped in a narrow rect, and a rect one line tall.
    Label(0, 200, 160, 40, "AB");
    Label(0, 120, 160, 80, "AB\nAB");
    Label(0, 0, 70, 120, "one two three four");
    Label(80, 0, 80, 30, "AB\nAB");
    PixelImage image = Frame();
    Ink one = FindInk(image, C32(BACKGROUND), 0, 200, 160, 240);
    Ink two = FindInk(image, C32(BACKGROUND), 0, 120, 160, 200);
    Ink wrapped = FindInk(image, C32(BACKGROUND), 0, 0, 80, 120);
    Ink cut = FindInk(image, C32(BACKGROUND), 80, 0, 160, 30);

    ASSERT_GT(one.count, 0);
    EXPECT_EQ(two.Width(), one.Width());
    EXPECT_GT(two.Height(), one.Height() + 15);  // a second line below, a line height down
    EXPECT_LE(wrapped.maxX, 70);                 // wrapped to the rect's width ...
    EXPECT_GT(wrapped.Height(), 3 * 20);         // ... over at least three lines
    EXPECT_EQ(cut.Height(), one.Height());       // the line that does not fit is not drawn
    EXPECT_EQ(FindInk(image, C32(BACKGROUND)).count, one.count + two.count + wrapped.count + cut.count);
}

TEST_F(TextTest, ColourTintsTheGlyphs) {
    Label(10, 100, 140, 40, "Colour", 24, TextAnchor::MiddleCenter, RED);
    PixelImage image = Frame();
    int full = 0;
    for (const Color32& c : image.pixels) {
        if (c == C32(BACKGROUND)) continue;
        // Red blended over blue at the glyph's coverage: never any green.
        EXPECT_EQ(c.g, 0);
        full += c.r == 255;
    }
    EXPECT_GT(full, 20);  // the glyphs' cores are fully covered
}

// Records the glyph stream a text hands to its effects.
struct Recorder : engine::MeshEffect {
    std::vector<engine::UIVertex> stream;
    void ModifyMesh(const engine::Graphic&, std::vector<engine::UIVertex>& s) override { stream = s; }
};

TEST_F(TextTest, StreamHasOneQuadPerCharacterInStringOrder) {
    Text* text = Label(0, 100, 160, 100, "ab c\nde", 20);
    auto* recorder = text->GetNode()->Add<Recorder>();
    Frame();
    // Seven characters; the space and the line feed are empty quads in their places.
    ASSERT_EQ(recorder->stream.size(), 7u * 6u);
    auto quadMinX = [&](int q) { return recorder->stream[q * 6].position.x; };
    auto quadEmpty = [&](int q) {
        for (int k = 1; k < 6; ++k)
            if (recorder->stream[q * 6 + k].position != recorder->stream[q * 6].position) return false;
        return true;
    };
    EXPECT_LT(quadMinX(0), quadMinX(1));                                                // a, b left to right
    EXPECT_TRUE(quadEmpty(2));                                                          // the space
    EXPECT_FALSE(quadEmpty(3));                                                         // c
    EXPECT_TRUE(quadEmpty(4));                                                          // the line feed
    EXPECT_GE(quadMinX(4), quadMinX(3));                                                // at the end of its line
    EXPECT_GT(recorder->stream[3 * 6].position.y, recorder->stream[5 * 6].position.y);  // d on the next line
    EXPECT_LT(quadMinX(5), quadMinX(3));

    // Hiding glyph c through its quad's colour takes it off the screen.
    struct HideThird : engine::MeshEffect {
        void ModifyMesh(const engine::Graphic&, std::vector<engine::UIVertex>& s) override {
            for (int k = 0; k < 6; ++k) s[3 * 6 + k].color.a = 0;
        }
    };
    PixelImage before = Frame();
    text->GetNode()->Add<HideThird>();
    PixelImage after = Frame();
    EXPECT_LT(FindInk(after, C32(BACKGROUND)).count, FindInk(before, C32(BACKGROUND)).count);
}

TEST_F(TextTest, GlyphsStayRightWhenTheAtlasGrowsMidFrame) {
    // A text drawn alone, then the same text followed in the same frame by one with so many large
    // glyphs that its atlas must grow: the first text's pixels must not change.
    Label(0, 140, 160, 100, "Ag", 60);
    PixelImage alone = Frame();
    std::string many;
    for (char32_t c = 0x21; c < 0x7F; ++c) many += static_cast<char>(c);
    many += "\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF";
    Label(0, 0, 160, 100, many, 60);
    PixelImage grown = Frame();  // the atlas grows in this frame
    PixelImage again = Frame();  // and is big enough from the start of this one
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 160; ++x) {
            if (y >= 140) {
                ASSERT_EQ(At(grown, x, y), At(alone, x, y)) << "at " << x << ", " << y;
            }
            ASSERT_EQ(At(grown, x, y), At(again, x, y)) << "at " << x << ", " << y;
        }
}

}  // namespace hearth::render_test
