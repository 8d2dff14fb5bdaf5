// Skeletons drawn through the real renderer: one textured quad per region attachment, posed
// for the frame, in draw order, batched. The fixture's camera shows 10 pixels a world unit;
// the skeletons here use 10 skeleton pixels a unit, so one skeleton pixel is one screen pixel.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Texture.h"

namespace hearth::render_test {

namespace {
// A 20 × 10 image: left half red, right half green. Body (red) on the root, hand (green) on
// an arm 30 px to the right; "raise" lifts the arm 30 px (y down: -30) over one second. A
// third slot, "cover" (red), sits on the arm and draws first, so the hand covers it.
const char* SKELETON = R"({"frameRate": 8, "armature": [{"name": "puppet",
  "bone": [{"name": "root"}, {"name": "arm", "parent": "root", "transform": {"x": 30}}],
  "slot": [{"name": "cover", "parent": "arm"}, {"name": "body", "parent": "root"}, {"name": "hand", "parent": "arm"}],
  "skin": [{"slot": [{"name": "cover", "display": [{"name": "red"}]}, {"name": "body", "display": [{"name": "red"}]},
                     {"name": "hand", "display": [{"name": "green"}]}]}],
  "animation": [{"name": "raise", "duration": 8,
    "bone": [{"name": "arm", "translateFrame": [{"duration": 8, "tweenEasing": 0, "y": 0}, {"duration": 0, "y": -30}]}]}]}]})";
const char* ATLAS = R"({"imagePath": "puppet.png", "width": 20, "height": 10, "SubTexture": [
  {"name": "red", "x": 0, "y": 0, "width": 10, "height": 10},
  {"name": "green", "x": 10, "y": 0, "width": 10, "height": 10}]})";
}  // namespace

class SkeletonDrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        auto texture = engine::Texture::Create(20, 10);
        std::vector<Color32> pixels(200);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) pixels[static_cast<std::size_t>(y * 20 + x)] = C32(x < 10 ? RED : GREEN);
        texture->SetPixels32(pixels);
        texture->Apply();
        std::string error;
        ASSERT_TRUE(engine::SkeletonRuntime::Load("puppet", SKELETON, ATLAS, texture, &error)) << error;
    }
    void TearDown() override {
        engine::SkeletonRuntime::Clear();
        RenderTest::TearDown();
    }
    engine::SkeletonAnimation* Puppet(glm::vec3 at) {
        Node* n = Node::Create("Puppet");
        n->GetTransform()->SetLocalPosition(at);
        auto* s = n->Add<engine::SkeletonAnimation>();
        s->skeletonDataName = "puppet";
        s->animationName = "raise";
        s->pixelsPerUnit = 10.0f;
        return s;
    }
};

TEST_F(SkeletonDrawTest, PosedQuadsInDrawOrderInOneBatch) {
    auto* puppet = Puppet({0, 0, 0});  // the root at the screen's centre (80, 120)
    PixelImage setup = Frame();
    EXPECT_EQ(At(setup, 75, 115), C32(RED));  // body: 75..84 × 115..124
    EXPECT_EQ(At(setup, 84, 124), C32(RED));
    EXPECT_EQ(At(setup, 110, 120), C32(GREEN));  // hand over cover at 105..114
    EXPECT_EQ(At(setup, 95, 120), C32(BACKGROUND));
    EXPECT_EQ(renderer->GetStats().drawCalls, 1);

    puppet->Play();
    for (int i = 0; i < 3; ++i) engine.Step(DT);  // 0.375 s, and this frame 0.5 s: half way up
    PixelImage half = Frame();
    EXPECT_EQ(At(half, 110, 135), C32(GREEN));  // 105..114 × 130..139
    EXPECT_EQ(At(half, 110, 128), C32(BACKGROUND));
    EXPECT_EQ(At(half, 80, 120), C32(RED));  // the body stays

    for (int i = 0; i < 10; ++i) engine.Step(DT);
    PixelImage end = Frame();  // ended: holds the top
    EXPECT_FALSE(puppet->IsPlaying());
    EXPECT_EQ(At(end, 110, 150), C32(GREEN));
    EXPECT_EQ(At(end, 110, 120), C32(BACKGROUND));
}

TEST_F(SkeletonDrawTest, ManySkeletonsShareOneBatchAndRemovedDataDrawsNothing) {
    for (int i = 0; i < 4; ++i) Puppet({-6.0f + 3.0f * i, -8.0f, 0});
    Frame();
    EXPECT_EQ(renderer->GetStats().drawCalls, 1);
    EXPECT_EQ(renderer->GetStats().triangles, 4 * 3 * 2);
    engine::SkeletonRuntime::Remove("puppet");
    PixelImage image = Frame();
    EXPECT_EQ(FindInk(image, C32(BACKGROUND)).count, 0);
}

}  // namespace hearth::render_test
