// Sprite renderers through the main camera: placement in world units, sorting, flips, and the UI
// drawn over them. The fixture's camera sits at the origin and shows 10 pixels a world unit.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture.h"

namespace hearth::render_test {

class SpriteTest : public RenderTest {
protected:
    // A one-unit square sprite (10 × 10 texels at 10 pixels a unit) of one colour.
    std::shared_ptr<engine::Sprite> Square(glm::vec4 color) {
        auto texture = engine::Texture::Create(10, 10);
        texture->SetPixels32(std::vector<Color32>(100, C32(color)));
        texture->Apply();
        return engine::Sprite::Create(texture, {0, 0, 10, 10}, {0.5f, 0.5f}, 10.0f);
    }
    engine::SpriteRenderer* Put(std::shared_ptr<engine::Sprite> sprite, glm::vec3 at, int order = 0) {
        Node* n = Node::Create("Sprite");
        n->GetTransform()->SetLocalPosition(at);
        auto* r = n->Add<engine::SpriteRenderer>();
        r->SetSprite(std::move(sprite));
        r->SetSortingOrder(order);
        return r;
    }
};

TEST_F(SpriteTest, PlacedThroughTheCamera) {
    Put(Square(RED), {2, 1, 0});                             // centre (80, 120) + (20, 10): pixels 95..104, 125..134
    camera->GetTransform()->SetLocalPosition({-1, 0, -10});  // the view moves left: sprite 10 px right

    PixelImage image = Frame();
    EXPECT_EQ(At(image, 105, 125), C32(RED));
    EXPECT_EQ(At(image, 114, 134), C32(RED));
    EXPECT_EQ(At(image, 104, 130), C32(BACKGROUND));
    EXPECT_EQ(At(image, 115, 130), C32(BACKGROUND));
    EXPECT_EQ(At(image, 110, 124), C32(BACKGROUND));

    camera->orthographicSize = H / 40.0f;  // 20 pixels a unit: centre (120, 140), 20 pixels wide
    camera->GetTransform()->SetLocalPosition({0, 0, -10});
    PixelImage zoomed = Frame();
    EXPECT_EQ(At(zoomed, 110, 130), C32(RED));
    EXPECT_EQ(At(zoomed, 129, 149), C32(RED));
    EXPECT_EQ(At(zoomed, 109, 140), C32(BACKGROUND));
    EXPECT_EQ(At(zoomed, 130, 140), C32(BACKGROUND));
}

TEST_F(SpriteTest, SortingOrderThenDepthThenHierarchy) {
    // Each pair overlaps; the one named first in the comment must show.
    Put(Square(GREEN), {-5, 5, 0}, 1);  // higher order, made first
    Put(Square(RED), {-5, 5, 0}, 0);
    Put(Square(RED), {0, 5, -5});  // nearer the camera, made first
    Put(Square(GREEN), {0, 5, 5});
    Put(Square(RED), {5, 5, 0});
    Put(Square(GREEN), {5, 5, 0});  // a tie: later in the hierarchy on top

    PixelImage image = Frame();
    EXPECT_EQ(At(image, 30, 170), C32(GREEN));
    EXPECT_EQ(At(image, 80, 170), C32(RED));
    EXPECT_EQ(At(image, 130, 170), C32(GREEN));
}

TEST_F(SpriteTest, FlipsMirrorAcrossThePivotAndUIDrawsOnTop) {
    auto texture = engine::Texture::Create(2, 2);  // left column red, right green; bottom row white
    texture->SetPixels32({C32(WHITE), C32(WHITE), C32(RED), C32(GREEN)});
    texture->Apply();
    auto sprite = engine::Sprite::Create(texture, {0, 0, 2, 2}, {0.5f, 0.5f}, 0.5f);  // 4 × 4 units
    Put(sprite, {-4, 0, 0});
    Put(sprite, {4, 0, 0})->SetFlipX(true);
    Put(sprite, {4, -8, 0})->SetFlipY(true);
    Box(RootCanvas(), 20, 120, 10, 10, WHITE);  // over the first sprite's red quarter

    PixelImage image = Frame();
    // Plain: red upper-left quarter at (40 - 20 .. 40, 120 .. 140).
    EXPECT_EQ(At(image, 25, 135), C32(RED));
    EXPECT_EQ(At(image, 55, 135), C32(GREEN));
    EXPECT_EQ(At(image, 25, 105), C32(WHITE));
    // Flipped in x around its pivot at x = 120: green on the left now.
    EXPECT_EQ(At(image, 105, 135), C32(GREEN));
    EXPECT_EQ(At(image, 135, 135), C32(RED));
    // Flipped in y around its pivot at y = 40: the white row on top.
    EXPECT_EQ(At(image, 105, 55), C32(WHITE));
    EXPECT_EQ(At(image, 105, 25), C32(RED));
    EXPECT_EQ(At(image, 25, 125), C32(WHITE));
}

}  // namespace hearth::render_test
