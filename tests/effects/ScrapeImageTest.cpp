// The scratch-off cover on a real engine: the exact brush disc, counting only brushes centred in
// the counted area, finishing once at the share, the private copy, and an unreadable cover.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "effects/UIScrapeImage.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/InputEvent.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace hearth::effects_test {
namespace {

using engine::Color32;

class ScrapeImageTest : public ::testing::Test {
protected:
    // An opaque w × h cover, started.
    UIScrapeImage* Cover(int w, int h, bool readable = true, engine::Padding padding = {},
                         engine::Node* parent = nullptr) {
        source = engine::Texture::Create(w, h);
        source->SetName("card");
        std::vector<Color32> pixels(static_cast<std::size_t>(w * h), Color32{200, 100, 50, 255});
        source->SetPixels32(pixels);
        source->SetReadable(readable);
        engine::Node* node = engine::Node::Create("Cover", parent, engine::Node::Kind::UI);
        node->Add<engine::Image>()->SetSprite(engine::Sprite::Create(source));
        auto* s = node->Add<UIScrapeImage>();
        s->padding = padding;
        s->onFinish = [this] { ++finished; };
        eng.Step(0.1);  // starts it
        return s;
    }
    static bool Clear(const UIScrapeImage* s, int x, int y) { return s->Cover()->GetPixel(x, y).a == 0; }

    test::LogCapture log;
    engine::Engine eng;
    std::shared_ptr<engine::Texture> source;
    int finished = 0;
};

TEST_F(ScrapeImageTest, BrushClearsExactlyTheHalfOpenDisc) {
    UIScrapeImage* s = Cover(64, 64);
    s->Brush(32, 32);
    int cleared = 0, expected = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) cleared += Clear(s, x, y);
    for (int i = -10; i < 10; ++i)
        for (int j = -10; j < 10; ++j) expected += i * i + j * j <= 100;
    EXPECT_EQ(cleared, expected);
    EXPECT_EQ(s->ChangedPixels(), expected);
    EXPECT_TRUE(Clear(s, 32, 22));   // offset -10 below
    EXPECT_TRUE(Clear(s, 22, 32));   // -10 left
    EXPECT_FALSE(Clear(s, 32, 42));  // +10: the disc's top row stays
    EXPECT_FALSE(Clear(s, 42, 32));  // and its right column
    EXPECT_TRUE(Clear(s, 38, 40));   // distance exactly 10
    EXPECT_FALSE(Clear(s, 39, 40));
    // Colours are kept; the shared asset is untouched.
    EXPECT_EQ(s->Cover()->GetPixel(32, 32), (Color32{200, 100, 50, 0}));
    EXPECT_EQ(source->GetPixel(32, 32).a, 255);
    // Pixels already clear count no more and are not uploaded again; a brush over the edge clips.
    const auto version = s->Cover()->Version();
    s->Brush(32, 32);
    EXPECT_EQ(s->ChangedPixels(), expected);
    EXPECT_EQ(s->Cover()->Version(), version) << "nothing changed, yet the texture was applied";
    s->Brush(0, 0);
    EXPECT_TRUE(Clear(s, 0, 0));
    EXPECT_GT(s->Cover()->Version(), version);
}

TEST_F(ScrapeImageTest, OnlyBrushesCentredInTheCountedAreaCount) {
    UIScrapeImage* s = Cover(100, 100, true, {20, 0, 0, 0});
    s->Brush(10, 50);  // centre in the left padding: clears, counts nothing
    EXPECT_TRUE(Clear(s, 10, 50));
    EXPECT_EQ(s->ChangedPixels(), 0);
    s->Brush(25, 80);  // centre inside: counts every pixel, those in the padding too
    int cleared = 0;
    for (int y = 70; y < 90; ++y)
        for (int x = 15; x < 35; ++x) cleared += Clear(s, x, y);
    EXPECT_EQ(s->ChangedPixels(), cleared);
    EXPECT_TRUE(Clear(s, 16, 80));
    s->Brush(20, 30);  // on the edge: edges belong to the area
    EXPECT_GT(s->ChangedPixels(), cleared);
}

TEST_F(ScrapeImageTest, FinishesOnceAtTheShareAndResetStartsOver) {
    UIScrapeImage* s = Cover(100, 100);
    s->percent = 0.6f;
    int brushes = 0;
    for (int y = 5; y < 100 && !finished; y += 10)
        for (int x = 5; x < 100 && !finished; x += 10, ++brushes) s->Brush(x, y);
    EXPECT_EQ(finished, 1);
    EXPECT_GE(s->ChangedPixels(), 6000);
    EXPECT_LT(s->ChangedPixels() - 6000, 400) << "finished at the first brush past the share";
    EXPECT_FALSE(s->IsEnabled());
    int changed = s->ChangedPixels();
    s->Brush(95, 95);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(s->ChangedPixels(), changed);
    EXPECT_FALSE(Clear(s, 95, 95));
    // Reset: covered again, counting from 0, scratching again. A share above 1 is capped.
    s->percent = 3;
    s->Reset();
    EXPECT_EQ(s->percent, 1.0f);
    EXPECT_TRUE(s->IsEnabled());
    EXPECT_FALSE(Clear(s, 5, 5));
    s->Brush(50, 50);
    EXPECT_GT(s->ChangedPixels(), 0);
}

TEST_F(ScrapeImageTest, RubsOncePerPressedFrameUnderThePointer) {
    // No camera: screen points are world points; the parent's rect sits at the origin.
    engine::Node* panel = engine::Node::Create("Panel", nullptr, engine::Node::Kind::UI);
    UIScrapeImage* s = Cover(64, 64, true, {}, panel);
    int started = 0;
    s->onStart = [&] { ++started; };
    auto& input = eng.GetService<engine::Input>();
    input.Push(engine::InputEvent::Pointer(engine::InputEventType::PointerMove, {5, -20}));
    eng.Step(0.1);
    EXPECT_EQ(s->ChangedPixels(), 0) << "not pressed";
    s->PointerDown();  // the event system's press on the node
    EXPECT_EQ(started, 1);
    eng.Step(0.1);
    EXPECT_TRUE(Clear(s, 37, 12));  // (5 + 32, -20 + 32)
    int once = s->ChangedPixels();
    EXPECT_GT(once, 0);
    eng.Step(0.1);
    EXPECT_EQ(s->ChangedPixels(), once) << "the same place again clears nothing new";
    s->PointerUp();
    input.Push(engine::InputEvent::Pointer(engine::InputEventType::PointerMove, {-20, 10}));
    eng.Step(0.1);
    EXPECT_FALSE(Clear(s, 12, 42)) << "released";
}

TEST_F(ScrapeImageTest, UnreadableCoverIsLoggedAndInert) {
    UIScrapeImage* s = Cover(32, 32, false);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "texture not readable: card"));
    s->Brush(16, 16);
    s->PointerDown();
    eng.Step(0.1);
    EXPECT_EQ(s->Cover(), nullptr);
    EXPECT_EQ(s->ChangedPixels(), 0);
}

}  // namespace
}  // namespace hearth::effects_test
