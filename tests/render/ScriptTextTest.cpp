// Texts beyond Latin: Chinese, Thai and Korean drawn from the built-in fallback chain, Thai marks
// placed by the shaper above and below their consonant, one quad per character still, the order
// in which the chain's faces are tried, and faces opened only for the characters that need them.
#include <gtest/gtest.h>

#include <map>

#include "RenderFixture.h"
#include "engine/DefaultFont.h"
#include "engine/FontAtlas.h"
#include "engine/MeshEffect.h"
#include "engine/Text.h"

namespace hearth::render_test {

using engine::FontAtlas;
using engine::Text;

// Indices of the default chain, as DefaultFont.h orders it.
enum ChainFace { LATIN = 0, THAI = 1, HANGUL = 2, CJK = 3 };

// Records the glyph stream a text hands to its effects.
struct QuadRecorder : engine::MeshEffect {
    std::vector<engine::UIVertex> stream;
    void ModifyMesh(const engine::Graphic&, std::vector<engine::UIVertex>& s) override { stream = s; }
};

// A quad's box in the text's local space; empty when all six corners coincide.
struct QuadRect {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    bool Empty() const { return !(maxX > minX && maxY > minY); }
};

QuadRect QuadBox(const std::vector<engine::UIVertex>& stream, std::size_t quad) {
    QuadRect b;
    for (std::size_t k = quad * 6; k < quad * 6 + 6 && k < stream.size(); ++k) {
        b.minX = std::min(b.minX, stream[k].position.x);
        b.maxX = std::max(b.maxX, stream[k].position.x);
        b.minY = std::min(b.minY, stream[k].position.y);
        b.maxY = std::max(b.maxY, stream[k].position.y);
    }
    return b;
}

class ScriptText : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_EQ(engine::DefaultFontChain().size(), 4u) << "a build without the default font chain";
        root = RootCanvas();
    }
    // A text with a quad recorder, at (x, y) in pixels (the root canvas maps one unit to one pixel).
    QuadRecorder* Label(float x, float y, float w, float h, const std::string& s, int size) {
        Text* t = Placed(root, x, y, w, h, "Text")->Add<Text>();
        t->SetText(s);
        t->SetFontSize(size);
        return t->GetNode()->Add<QuadRecorder>();
    }
    Node* root = nullptr;
};

TEST_F(ScriptText, ChineseThaiAndKoreanShowTheirGlyphs) {
    struct Row {
        const char* text;
        std::size_t characters;
        float y;
    };
    const Row rows[] = {{"中文", 2, 170}, {"ไทย", 3, 100}, {"한국어", 3, 30}};
    std::vector<QuadRecorder*> recorders;
    for (const Row& row : rows) recorders.push_back(Label(10, row.y, 150, 50, row.text, 32));
    PixelImage image = Frame();

    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(rows[r].text);
        const auto& stream = recorders[r]->stream;
        ASSERT_EQ(stream.size(), rows[r].characters * 6);
        std::vector<std::vector<Color32>> shapes;
        for (std::size_t q = 0; q < rows[r].characters; ++q) {
            QuadRect b = QuadBox(stream, q);
            ASSERT_FALSE(b.Empty()) << "character " << q;
            // Ink inside each character's quad on the screen.
            const int x0 = 10 + static_cast<int>(std::floor(b.minX)), x1 = 10 + static_cast<int>(std::ceil(b.maxX));
            const int y0 = static_cast<int>(rows[r].y + std::floor(b.minY)),
                      y1 = static_cast<int>(rows[r].y + std::ceil(b.maxY));
            Ink ink = FindInk(image, C32(BACKGROUND), x0, y0, x1, y1);
            EXPECT_GT(ink.count, 30) << "character " << q;
            EXPECT_GT(ink.Height(), 12) << "character " << q;
            // Its pixels, to tell glyphs from the missing-glyph box every character would share.
            std::vector<Color32> shape;
            for (int y = y0; y < y0 + 24; ++y)
                for (int x = x0; x < x0 + 18; ++x) shape.push_back(At(image, x, y));
            shapes.push_back(shape);
        }
        for (std::size_t q = 1; q < shapes.size(); ++q) EXPECT_NE(shapes[q], shapes[0]) << "character " << q;
    }
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

TEST_F(ScriptText, ThaiMarksSitAboveAndBelowTheConsonant) {
    // Four labels on one baseline: a bare consonant, one with a vowel above, one with a vowel
    // below, and a tone mark alone and over a vowel above.
    const float y = 120;
    Label(0, y, 40, 80, "ก", 40);
    QuadRecorder* above = Label(40, y, 40, 80, "กิ", 40);
    QuadRecorder* below = Label(80, y, 40, 80, "กุ", 40);
    QuadRecorder* tone = Label(120, y, 40, 80, "ก่", 40);
    QuadRecorder* stacked = Label(0, 0, 60, 80, "กี่", 40);
    PixelImage image = Frame();

    Ink base = FindInk(image, C32(BACKGROUND), 0, 100, 40, 240);
    Ink withAbove = FindInk(image, C32(BACKGROUND), 40, 100, 80, 240);

    Ink withBelow = FindInk(image, C32(BACKGROUND), 80, 100, 120, 240);
    ASSERT_GT(base.count, 50);
    // The consonant's band is where its ink is; the marks reach out of it.
    EXPECT_GT(withAbove.maxY, base.maxY + 4);
    EXPECT_NEAR(withAbove.minY, base.minY, 1);
    EXPECT_LT(withBelow.minY, base.minY - 4);
    EXPECT_NEAR(withBelow.maxY, base.maxY, 1);

    // One quad per character; each mark's quad over or under its consonant's, not beside it.
    for (QuadRecorder* r : {above, below, tone}) ASSERT_EQ(r->stream.size(), 12u);
    QuadRect consonant = QuadBox(above->stream, 0), i = QuadBox(above->stream, 1), u = QuadBox(below->stream, 1);
    EXPECT_GE(i.minY, consonant.maxY - 3);
    EXPECT_LE(u.maxY, consonant.minY + 1);
    EXPECT_LT(i.minX, consonant.maxX);
    EXPECT_LT(u.minX, consonant.maxX);

    // Shaping stacks a tone mark over a vowel above, and sets it lower when it is alone.
    ASSERT_EQ(stacked->stream.size(), 18u);
    QuadRect ii = QuadBox(stacked->stream, 1), toneOverVowel = QuadBox(stacked->stream, 2),
             toneAlone = QuadBox(tone->stream, 1);
    EXPECT_GE(toneOverVowel.minY, ii.maxY - 1);
    EXPECT_GT(toneOverVowel.minY, toneAlone.minY + 3);
}

TEST_F(ScriptText, EveryThaiCharacterKeepsItsOwnQuad) {
    // SARA AM is two glyphs to the shaper (a ring above and a vowel after): one quad holds both.
    QuadRecorder* am = Label(0, 100, 160, 80, "กำ", 40);
    QuadRecorder* word = Label(0, 0, 160, 80, "สวัสดี ครับ", 30);
    Frame();
    ASSERT_EQ(am->stream.size(), 12u);
    QuadRect consonant = QuadBox(am->stream, 0), saraAm = QuadBox(am->stream, 1);
    ASSERT_FALSE(saraAm.Empty());
    EXPECT_GT(saraAm.maxY, consonant.maxY + 4);  // the ring above the consonant ...
    EXPECT_GT(saraAm.maxX, consonant.maxX + 4);  // ... and the vowel after it, in one quad
    // A tone mark before SARA AM: the shaper moves the ring in front of the tone mark, so the
    // tone mark's quad holds the cluster and SARA AM's quad is empty, in its place.
    std::vector<FontAtlas::Glyph> water;
    FontAtlas atlas(engine::DefaultFont(), 30);
    atlas.Shape(U"น้ำ", water);
    ASSERT_EQ(water.size(), 3u);
    EXPECT_TRUE(water[0].inAtlas && water[1].inAtlas);
    EXPECT_FALSE(water[2].inAtlas);
    EXPECT_TRUE(water[2].joinsPrevious);
    EXPECT_GT(water[0].advance + water[1].right, water[0].right + 4);  // the vowel after the consonant is in it
    // Ten characters and the space: eleven quads, the space empty, the others drawn.
    ASSERT_EQ(word->stream.size(), 11u * 6u);
    for (std::size_t q = 0; q < 11; ++q) EXPECT_EQ(QuadBox(word->stream, q).Empty(), q == 6) << "quad " << q;
}

TEST_F(ScriptText, ThaiWrapsBetweenClustersNeverBeforeAMark) {
    // No spaces: the text breaks between characters, and each mark stays on its consonant's line.
    const std::string text = "กิกิกิกิกิกิกิกิ";
    QuadRecorder* r = Label(0, 0, 60, 240, text, 24);
    Frame();
    ASSERT_EQ(r->stream.size(), 16u * 6u);
    int lines = 1;
    for (std::size_t q = 1; q < 16; ++q) {
        QuadRect prev = QuadBox(r->stream, q - 1), cur = QuadBox(r->stream, q);
        if (q % 2 == 1) {
            EXPECT_NEAR(cur.minY, prev.maxY, 8) << "mark " << q << " left its consonant";
        } else if (cur.maxY < prev.minY) {
            ++lines;
        }
        EXPECT_LE(cur.maxX, 62.0f) << "quad " << q;
    }
    EXPECT_GE(lines, 2);
}

// The chain at work without a screen: which face each character comes from, and which faces
// have been opened.
std::vector<int> FacesOf(FontAtlas& atlas, std::u32string_view text) {
    std::vector<FontAtlas::Glyph> out;
    atlas.Shape(text, out);
    std::vector<int> faces;
    for (const auto& g : out) faces.push_back(g.face);
    return faces;
}

TEST(FontChain, EachCharacterTakesTheFirstFaceMeantForIt) {
    ASSERT_EQ(engine::DefaultFontChain().size(), 4u);
    FontAtlas atlas(engine::DefaultFont(), 24);
    // The CJK face also has Latin letters and Hangul, the Hangul face Latin letters: each script
    // still comes from its own face, and punctuation and spaces stay with the text around them.
    struct Case {
        std::u32string text;
        std::vector<int> faces;
    };
    const Case cases[] = {
        {U"Aก한中", {LATIN, THAI, HANGUL, CJK}},
        {U"中，文", {CJK, CJK, CJK}},
        {U"ไทย ไทย", {THAI, THAI, THAI, THAI, THAI, THAI, THAI}},
        {U"한 A", {HANGUL, HANGUL, LATIN}},
        {U"日本語かな", {CJK, CJK, CJK, CJK, CJK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case of " << c.text.size() << " characters, first U+" << std::hex
                                          << static_cast<unsigned>(c.text[0]));
        EXPECT_EQ(FacesOf(atlas, c.text), c.faces);
    }
}

TEST(FontChain, AGameFontComesFirstAndTheChainFillsItsGaps) {
    // A game's font in front of the chain: its own characters from it, even after a fallback.
    const auto& chain = engine::DefaultFontChain();
    ASSERT_EQ(chain.size(), 4u);
    auto bytes = std::string(chain[THAI].font->GetData());
    auto game = std::make_shared<engine::Font>("Fonts/game.ttf", bytes);  // Waree: Latin and Thai
    FontAtlas atlas(game, 24);
    ASSERT_EQ(atlas.FaceCount(), 5u);  // the game's font, then the whole chain
    EXPECT_EQ(FacesOf(atlas, U"Aก中B"), (std::vector<int>{0, 0, 1 + CJK, 0}));
    EXPECT_EQ(atlas.GetFont(), game);
}

TEST(FontChain, FacesOpenOnlyForTheCharactersThatNeedThem) {
    FontAtlas atlas(engine::DefaultFont(), 20);
    ASSERT_EQ(atlas.FaceCount(), 4u);
    auto loaded = [&] {
        std::vector<bool> v;
        for (std::size_t i = 0; i < atlas.FaceCount(); ++i) v.push_back(atlas.IsFaceLoaded(i));
        return v;
    };
    std::vector<FontAtlas::Glyph> out;
    atlas.Shape(U"Hello, world 123", out);
    EXPECT_EQ(loaded(), (std::vector<bool>{true, false, false, false}));  // Latin: no fallback opened
    atlas.Shape(U"中文", out);
    EXPECT_EQ(loaded(), (std::vector<bool>{true, false, false, true}));  // Chinese: the CJK face alone
    atlas.Shape(U"한국어", out);
    EXPECT_EQ(loaded(), (std::vector<bool>{true, false, true, true}));
    atlas.Shape(U"ไทย", out);
    EXPECT_EQ(loaded(), (std::vector<bool>{true, true, true, true}));
}

TEST(FontChain, ABrokenGameFontFallsBackToTheChain) {
    // Bytes that are no font: one error line; the chain still draws the text.
    test::LogCapture log;
    auto broken = std::make_shared<engine::Font>("Fonts/broken.ttf", std::string(2000, 'x'));
    FontAtlas atlas(broken, 20);
    std::vector<FontAtlas::Glyph> out;
    atlas.Shape(U"Ab", out);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "font \"Fonts/broken.ttf\" is not a TrueType font"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].inAtlas);
    EXPECT_EQ(out[0].face, 1);
}

}  // namespace hearth::render_test
