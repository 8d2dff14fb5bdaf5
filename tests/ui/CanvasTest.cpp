// The engine's UI pieces the layers rely on: the scaler on the root canvas, images, textures.
#include <gtest/gtest.h>

#include <cmath>

#include "UIFixture.h"
#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Texture.h"
#include "engine/UIRect.h"

namespace hearth::ui_test {

using engine::Node;

// One row of the scaler table: a screen in pixels, the match to set and the scale that must
// follow. The values rest on a 720 × 1280 reference, so with match 1 a height of 960 gives 960 /
// 1280 = 0.75.
struct ScaleCase {
    int width, height;
    float match;
    float scale;
};

class ScalerShapes : public UITest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScalerShapes, RootCoversTheScreen) {
    const ScaleCase& c = GetParam();
    SetScreen(c.width, c.height);
    Node* root = Node::Create("Canvas", nullptr, Node::Kind::UI);
    root->Add<engine::Canvas>();
    auto* scaler = root->Add<engine::CanvasScaler>();
    scaler->SetMatchWidthOrHeight(c.match);

    EXPECT_FLOAT_EQ(scaler->GetScaleFactor(), c.scale);
    EXPECT_EQ(root->GetTransform()->GetLocalScale(), glm::vec3(scaler->GetScaleFactor()));
    // The root's rect times its scale must come back to the screen in pixels. For 720 × 960 with
    // match 1 the rect is 960 × 1280 units, and 0.75 of that is 720 × 960. Corner 2 lies opposite
    // corner 0.
    auto corners = root->GetRect()->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 0.0f, 1e-2);
    EXPECT_NEAR(corners[0].y, 0.0f, 1e-2);
    EXPECT_NEAR(corners[2].x, c.width, 1e-2);
    EXPECT_NEAR(corners[2].y, c.height, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Table, ScalerShapes,
                         ::testing::Values(ScaleCase{720, 1280, 0.0f, 1.0f}, ScaleCase{1440, 2560, 1.0f, 2.0f},
                                           ScaleCase{720, 960, 0.0f, 1.0f}, ScaleCase{720, 960, 1.0f, 0.75f},
                                           // Halfway in log space: the geometric mean of 1 and 0.75.
                                           ScaleCase{720, 960, 0.5f, 0.8660254f},
                                           ScaleCase{720, 1280, 2.0f, 1.0f}));  // match clamps to 1

TEST_F(UITest, ScalerFollowsAScreenChangeNextFrameAndLeavesNestedCanvases) {
    SetScreen(720, 1280);
    Node* root = Node::Create("Canvas", nullptr, Node::Kind::UI);
    root->Add<engine::Canvas>();
    root->Add<engine::CanvasScaler>();
    Node* nested = Node::Create("Nested", root, Node::Kind::UI);
    nested->Add<engine::Canvas>();
    nested->GetRect()->SetSizeDelta({50, 60});
    nested->Add<engine::CanvasScaler>();
    EXPECT_EQ(root->GetRect()->GetRect().Size(), glm::vec2(720.0f, 1280.0f));

    // With no match set the width decides: 1080 / 720 = 1.5, which leaves 1440 / 1.5 = 960 units
    // of height. The nested canvas has a scaler of its own and still keeps its size and scale.
    SetScreen(1080, 1440);
    engine.Step(0.1);
    EXPECT_EQ(root->GetRect()->GetRect().Size(), glm::vec2(720.0f, 960.0f));
    EXPECT_EQ(root->GetTransform()->GetLocalScale(), glm::vec3(1.5f));
    EXPECT_EQ(nested->GetRect()->GetSizeDelta(), glm::vec2(50.0f, 60.0f));
    EXPECT_EQ(nested->GetTransform()->GetLocalScale(), glm::vec3(1.0f));
}

TEST_F(UITest, ImageNativeSizeAndFill) {
    auto texture = engine::Texture::Create(256, 128);
    Node* node = Node::Create("Image", nullptr, Node::Kind::UI);
    node->GetRect()->SetAnchorMin({0.0f, 0.0f});
    node->GetRect()->SetAnchorMax({1.0f, 1.0f});
    auto* image = node->Add<engine::Image>();
    image->SetNativeSize();  // no sprite: nothing
    EXPECT_EQ(node->GetRect()->GetAnchorMax(), glm::vec2(1.0f));

    image->SetSprite(engine::Sprite::Create(texture, {0, 0, 200, 100}, {0.5f, 0.5f}, 200.0f));
    // The size comes from the sprite's 200 × 100 rect, not from the texture. At 200 pixels per
    // unit that is 1 × 0.5 units, and 100 canvas units for each make 100 × 50. The stretched
    // anchors collapse onto their minimum, so the size no longer depends on a parent.
    image->SetNativeSize();
    EXPECT_EQ(node->GetRect()->GetAnchorMax(), glm::vec2(0.0f));
    EXPECT_EQ(node->GetRect()->GetRect().Size(), glm::vec2(100.0f, 50.0f));

    // NaN fails every ordered comparison, so a clamp made of comparisons alone could let it
    // through; here it must become 0.
    for (auto [in, out] : {std::pair{-0.5f, 0.0f}, {0.25f, 0.25f}, {1.5f, 1.0f}, {std::nanf(""), 0.0f}}) {
        image->SetFillAmount(in);
        EXPECT_EQ(image->GetFillAmount(), out) << in;
    }
}

TEST_F(UITest, TexturePixelsNeedReadableAndApplyPublishes) {
    auto texture = engine::Texture::Create(4, 2);
    const engine::Color32 red{255, 0, 0, 255};
    auto version = texture->Version();
    EXPECT_TRUE(texture->SetPixel(3, 1, red));
    EXPECT_EQ(texture->GetPixel(3, 1), red);
    EXPECT_EQ(texture->GetPixels32()[1 * 4 + 3], red);
    // Without a check on x, index 0 * 4 + 4 would land on pixel (0, 1) of the next row.
    EXPECT_FALSE(texture->SetPixel(4, 0, red));
    EXPECT_EQ(texture->Version(), version);
    texture->Apply();
    EXPECT_GT(texture->Version(), version);
    // A 4 × 2 texture takes exactly 8 pixels, so 7 are refused.
    EXPECT_FALSE(texture->SetPixels32(std::vector<engine::Color32>(7)));

    texture->SetReadable(false);
    EXPECT_FALSE(texture->SetPixel(0, 0, red));
    // Red was written here earlier, so the default colour shows that the read itself is refused.
    EXPECT_EQ(texture->GetPixel(3, 1), engine::Color32{});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not readable"));
}

}  // namespace hearth::ui_test
