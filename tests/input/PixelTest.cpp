// Widgets whose look is their behaviour, read back from the real renderer: a pressed button's
// tint, a slider's fill following its value, and a scroll view whose mask hides (and makes
// unclickable) the content outside its viewport. Views come from node templates under the
// real canvas; input goes through the input service, frame by frame.
#include <cmath>

#include "InputFixture.h"
#include "app/Util.h"
#include "engine/GlRenderBackend.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Renderer.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"

namespace hearth::input_test {
namespace {

using engine::Color32;
using engine::PixelImage;

bool Near(Color32 a, Color32 b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
std::string Show(Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}
// A stretched child filling its parent.
std::string Stretched(const std::string& name, const std::string& components, const std::string& children = "") {
    return "{\"name\": \"" + name +
           "\", \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1], \"sizeDelta\": [0, 0]}, " +
           "\"components\": [" + components + "]" + (children.empty() ? "" : ", \"children\": [" + children + "]") +
           "}";
}
std::string Colored(const char* rgba) { return std::string("{\"type\": \"Image\", \"color\": ") + rgba + "}"; }

const Color32 GREEN{0, 255, 0, 255}, RED{255, 0, 0, 255}, GREY{51, 51, 51, 255};

class PixelTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        if (HasFatalFailure()) return;
        engine::RenderBackendOptions options;  // 720 × 1280, the default screen
        options.headless = true;
        std::string error;
        auto backend = engine::GlRenderBackend::Create(options, error);
        ASSERT_TRUE(backend) << error;
        renderer = &engine.GetService<engine::Renderer>();
        renderer->SetBackend(std::move(backend));
    }
    // Steps one frame (which draws it) and reads it back.
    PixelImage Frame() {
        Step();
        PixelImage image;
        EXPECT_TRUE(renderer->ReadPixels(image));
        return image;
    }
    // The pixel whose lower-left corner is (x, y) in pixels from the lower-left corner.
    static Color32 At(const PixelImage& image, int x, int y) { return image.At(x, image.height - 1 - y); }
    engine::Renderer* renderer = nullptr;
};

TEST_F(PixelTest, PressedButtonShowsItsTintAndReleaseRestoresIt) {
    // A green button tinted half grey while pressed; a second, not interactable, shows its
    // disabled colour and takes no press.
    std::string fields =
        R"("pressedColor": [0.5, 0.5, 0.5, 1], "highlightedColor": [1, 1, 1, 1], "disabledColor": [1, 0, 0, 1])";
    View(Box("Button", 100, 100, 200, 80, Colored("[0, 1, 0, 1]") + ", {\"type\": \"Button\", " + fields + "}"));
    View(Box("Off", 400, 100, 200, 80,
             Colored("[1, 1, 1, 1]") + ", {\"type\": \"Button\", \"interactable\": false, " + fields + "}"));
    PixelImage idle = Frame();
    EXPECT_TRUE(Near(At(idle, 200, 140), GREEN)) << Show(At(idle, 200, 140));
    EXPECT_TRUE(Near(At(idle, 500, 140), RED)) << Show(At(idle, 500, 140));  // white × red: disabled

    const Color32 pressed{0, 128, 0, 255};
    Push(InputEventType::PointerDown, 200, 140, 0);
    Push(InputEventType::PointerDown, 500, 140, 1);
    PixelImage down = Frame();
    EXPECT_TRUE(Near(At(down, 200, 140), pressed)) << Show(At(down, 200, 140));
    EXPECT_TRUE(Near(At(down, 101, 101), pressed)) << Show(At(down, 101, 101));  // the whole graphic
    EXPECT_TRUE(Near(At(down, 500, 140), RED)) << Show(At(down, 500, 140));
    // Sliding off keeps the button pressed-looking only while the pointer is over it.
    Push(InputEventType::PointerMove, 200, 400, 0);
    PixelImage away = Frame();
    EXPECT_FALSE(Near(At(away, 200, 140), pressed)) << Show(At(away, 200, 140));
    Push(InputEventType::PointerMove, 210, 140, 0);
    EXPECT_TRUE(Near(At(Frame(), 200, 140), pressed));

    Push(InputEventType::PointerUp, 210, 140, 0);
    Push(InputEventType::PointerUp, 500, 140, 1);
    PixelImage up = Frame();
    EXPECT_TRUE(Near(At(up, 200, 140), GREEN)) << Show(At(up, 200, 140));
    EXPECT_TRUE(Near(At(up, 500, 140), RED)) << Show(At(up, 500, 140));
}

TEST_F(PixelTest, SliderFillFollowsItsValueFromCodeTapAndDrag) {
    // A 400-wide grey track at x 100 with a red fill; whole numbers 0 .. 8 (50 pixels a step).
    Node* slider = View(Box(
        "Slider", 100, 600, 400, 40,
        Colored("[0.2, 0.2, 0.2, 1]") +
            R"(, {"type": "Slider", "fillRect": "Fill Area/Fill", "minValue": 0, "maxValue": 8, "wholeNumbers": true, "value": 2})",
        Stretched("Fill Area", "", Stretched("Fill", Colored("[1, 0, 0, 1]")))));
    ASSERT_NE(slider, nullptr);
    auto* s = slider->Get<engine::Slider>();
    ASSERT_NE(s, nullptr);
    // The fill's right edge, found along the track's middle row.
    auto edge = [&](const PixelImage& image) {
        int x = 100;
        while (x < 500 && Near(At(image, x, 620), RED)) ++x;
        return x;
    };
    PixelImage two = Frame();
    EXPECT_EQ(edge(two), 200);
    EXPECT_TRUE(Near(At(two, 210, 620), GREY)) << Show(At(two, 210, 620));

    s->SetValue(6.0f);
    EXPECT_EQ(edge(Frame()), 400);

    Tap(170, 620);  // 70 pixels in: 1.4, rounded to 1
    EXPECT_EQ(s->GetValue(), 1.0f);
    EXPECT_EQ(edge(Frame()), 150);

    // Dragging past the end holds the fill at the end; the track never overflows.
    Down(150, 620);
    Step();
    Move(300, 620);
    Step();
    Move(650, 620);
    PixelImage full = Frame();
    Up(650, 620);
    Step();
    EXPECT_EQ(s->GetValue(), 8.0f);
    EXPECT_EQ(edge(full), 500);
    EXPECT_FALSE(Near(At(full, 505, 620), RED)) << Show(At(full, 505, 620));

    s->SetValue(0.0f);
    EXPECT_EQ(edge(Frame()), 100);
}

TEST_F(PixelTest, MaskedScrollViewDrawsAndTakesClicksOnlyInsideItsViewport) {
    // A 200 × 200 viewport at (100, 300) with a mask; its content, 200 × 600, holds three
    // coloured rows of 200 each (top row green, then red, then white), the top row showing.
    std::string rows = Box("Top", 0, 400, 200, 200, Colored("[0, 1, 0, 1]")) + ", " +
                       Box("Middle", 0, 200, 200, 200, Colored("[1, 0, 0, 1]")) + ", " +
                       Box("Bottom", 0, 0, 200, 200, Colored("[1, 1, 1, 1]"));
    std::string content = Box("Content", 0, -400, 200, 600, "", rows);
    std::string viewport =
        Stretched("Viewport", R"({"type": "Image"}, {"type": "Mask", "showMaskGraphic": false})", content);
    Node* view = View(Box(
        "Scroll", 100, 300, 200, 200,
        R"({"type": "ScrollView", "content": "Viewport/Content", "viewport": "Viewport", "horizontal": false, "movementType": "Clamped", "inertia": false})",
        viewport));
    ASSERT_NE(view, nullptr);
    auto* scroll = view->Get<engine::ScrollView>();
    ASSERT_NE(scroll, nullptr);
    Node* middle = view->Find("Viewport/Content/Middle");
    ASSERT_NE(middle, nullptr);
    Name("middle", middle);
    Run("clicks = 0; LuaListener.Get(middle).onClick = function() clicks = clicks + 1 end");

    PixelImage before = Frame();
    const Color32 outside = At(before, 200, 250);  // whatever is behind the view
    EXPECT_FALSE(Near(outside, RED)) << Show(outside);
    EXPECT_TRUE(Near(At(before, 200, 400), GREEN)) << Show(At(before, 200, 400));
    EXPECT_TRUE(Near(At(before, 101, 301), GREEN));
    // The red row lies under the viewport, at y 100 .. 300: clipped, so nothing of it is drawn.
    for (int y : {295, 250, 150, 105})
        EXPECT_TRUE(Near(At(before, 200, y), outside)) << y << " " << Show(At(before, 200, y));
    EXPECT_TRUE(Near(At(before, 200, 299), outside)) << Show(At(before, 200, 299));
    // A tap on the hidden red row is no click.
    Tap(200, 200);
    EXPECT_EQ(Eval("clicks"), "0");

    // Drag the content up by 200 (counted from where the drag began, past the threshold): the
    // red row fills the viewport and takes the tap there.
    Down(200, 320);
    Step();
    for (int y = 340; y <= 540; y += 20) {
        Move(200, static_cast<float>(y));
        Step();
    }
    Up(200, 540);
    PixelImage after = Frame();
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 0.5f, 0.01f);
    EXPECT_TRUE(Near(At(after, 200, 400), RED)) << Show(At(after, 200, 400));
    EXPECT_TRUE(Near(At(after, 200, 250), outside)) << Show(At(after, 200, 250));  // the white row stays hidden
    EXPECT_TRUE(Near(At(after, 200, 505), outside)) << Show(At(after, 200, 505));  // the green row above, too
    Tap(200, 400);
    EXPECT_EQ(Eval("clicks"), "1");
    Tap(200, 550);  // the green row, scrolled out above: nothing
    EXPECT_EQ(Eval("clicks"), "1");
}

TEST_F(PixelTest, FocusedInputFieldDrawsItsCaretAndSelectionBehindTheText) {
    // A white field at (100, 900), 400 × 60, with black 30-unit text "abc" at its left middle.
    Node* field = View(Box(
        "Field", 100, 900, 400, 60,
        R"({"type": "Image"}, {"type": "InputField", "textComponent": "Text", "text": "abc", "caretColor": [1, 0, 0, 1]})",
        Stretched("Text", R"({"type": "Text", "color": [0, 0, 0, 1], "fontSize": 30, "alignment": "MiddleLeft"})")));
    ASSERT_NE(field, nullptr);
    auto* input = field->Get<engine::InputField>();
    // The caret red (from the template): apart from the glyphs' grey edges.
    const Color32 WHITE{255, 255, 255, 255}, CARET{255, 0, 0, 255}, SELECTED{190, 219, 255, 255};
    auto count = [&](const PixelImage& image, Color32 want, int tolerance, int& minX, int& maxX) {
        int n = 0;
        minX = 1 << 30, maxX = -1;
        for (int y = 900; y < 960; ++y)
            for (int x = 100; x < 500; ++x)
                if (Near(At(image, x, y), want, tolerance)) {
                    ++n;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        return n;
    };
    int lo, hi, inkLo, inkHi;
    PixelImage idle = Frame();
    EXPECT_EQ(count(idle, CARET, 3, lo, hi), 0);                          // not focused: no caret
    ASSERT_GT(count(idle, Color32{0, 0, 0, 255}, 10, inkLo, inkHi), 50);  // the glyphs

    // A finger's tap (no hover tint on the field) focuses it: the caret goes to the end.
    Push(InputEventType::PointerDown, 450, 930, 0);
    Push(InputEventType::PointerUp, 450, 930, 0);
    Step();
    ASSERT_TRUE(input->IsFocused());
    PixelImage focused = Frame();
    int caret = count(focused, CARET, 3, lo, hi);
    EXPECT_GE(caret, 50);  // a thin bar about a line high, two wide
    EXPECT_LE(hi - lo, 2);
    EXPECT_GT(lo, inkHi - 2);  // just after the last glyph
    EXPECT_LT(lo, inkHi + 8);
    EXPECT_EQ(count(focused, SELECTED, 3, lo, hi), 0);

    // Everything selected: a tinted box behind the glyphs, which still draw black over it.
    input->SetSelection(0, 3);
    PixelImage selected = Frame();
    int box = count(selected, SELECTED, 3, lo, hi);
    EXPECT_GT(box, 500);
    EXPECT_LE(lo, inkLo + 1);
    EXPECT_GE(hi, inkHi - 3);
    int a, b;
    EXPECT_EQ(count(selected, Color32{0, 0, 0, 255}, 10, a, b), count(idle, Color32{0, 0, 0, 255}, 10, a, b));
    EXPECT_TRUE(Near(At(selected, 490, 930), WHITE)) << Show(At(selected, 490, 930));  // past the text: no box

    // The caret moves with the caret position: at 0 it sits before the first glyph.
    input->SetCaretPosition(0);
    PixelImage start = Frame();
    EXPECT_GE(count(start, CARET, 3, lo, hi), 25);  // centred on the field's left edge: half counted
    EXPECT_LT(hi, inkLo + 3);
    EXPECT_EQ(count(start, SELECTED, 3, a, b), 0);

    // Focus lost: neither is drawn.
    input->DeactivateInputField();
    PixelImage done = Frame();
    EXPECT_EQ(count(done, CARET, 3, lo, hi), 0);
    EXPECT_EQ(count(done, SELECTED, 3, lo, hi), 0);
}

TEST_F(PixelTest, LogUIDrawsItsLinesOnTopOnlyOnceSomethingLogsAndLetsTapsThrough) {
    // A green strip along the bottom of the screen that counts its taps.
    Node* strip = View(Box("Strip", 0, 0, 720, 500, Colored("[0, 1, 0, 1]")));
    Name("strip", strip);
    Run("taps = 0; LuaListener.Get(strip).onClick = function() taps = taps + 1 end");
    PixelImage quiet = Frame();
    EXPECT_TRUE(Near(At(quiet, 4, 4), GREEN)) << Show(At(quiet, 4, 4));
    EXPECT_EQ(Node::FindByName(DebugOverlay::NODE_NAME), nullptr);  // nothing logged: no overlay

    for (const char* line : {"first line", "second line", "WWWW MMMM"}) Util::LogUI(line);
    PixelImage shown = Frame();
    // Three lines of 22 units: a backdrop 91 high halves the green under it; text inks it.
    const Color32 dimmed{0, 128, 0, 255};
    EXPECT_TRUE(Near(At(shown, 700, 4), dimmed)) << Show(At(shown, 700, 4));
    EXPECT_TRUE(Near(At(shown, 700, 89), dimmed)) << Show(At(shown, 700, 89));
    EXPECT_TRUE(Near(At(shown, 700, 93), GREEN)) << Show(At(shown, 700, 93));
    int ink = 0;
    for (int y = 0; y < 91; ++y)
        for (int x = 0; x < 720; ++x) {
            Color32 c = At(shown, x, y);
            ink += c.r > 100 && c.b > 100;  // white-ish glyph pixels, not the green backdrop
        }
    EXPECT_GT(ink, 100);
    EXPECT_EQ(Node::FindByName(DebugOverlay::NODE_NAME)->Get<DebugOverlay>()->ShownText(),
              "first line\nsecond line\nWWWW MMMM");
    // The overlay takes no taps: the strip under it gets them.
    Tap(360, 40);
    EXPECT_EQ(Eval("taps"), "1");
    // Only the newest lines show, and the backdrop stops growing.
    for (int i = 0; i < 30; ++i) Util::LogUI("line " + std::to_string(i));
    auto* overlay = Node::FindByName(DebugOverlay::NODE_NAME)->Get<DebugOverlay>();
    EXPECT_EQ(overlay->ShownText().rfind("line 18\n", 0), 0u) << overlay->ShownText();
    PixelImage full = Frame();
    int top = 0;
    while (top < 500 && !Near(At(full, 700, top), GREEN)) ++top;
    EXPECT_EQ(top, static_cast<int>(std::ceil(DebugOverlay::VISIBLE_LINES * DebugOverlay::FONT_SIZE * 1.25f)) + 8);
    // Cleared: nothing drawn again.
    overlay->Clear();
    EXPECT_TRUE(Near(At(Frame(), 700, 4), GREEN));
}

}  // namespace
}  // namespace hearth::input_test
