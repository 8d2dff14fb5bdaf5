// UI drawing checked on pixels of the real GL renderer: rects, fills, colours, canvas
// groups, canvas order, the scaler, raw images, texture uploads and mesh effects.
#include <gtest/gtest.h>

#include <functional>

#include "RenderFixture.h"
#include "engine/CanvasGroup.h"
#include "engine/MeshEffect.h"
#include "engine/RawImage.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace hearth::render_test {

using engine::Image;

struct Probe {
    int x, y;  // pixels from the lower-left corner
    glm::vec4 color;
};

class DrawTable;

struct DrawCase {
    const char* name;
    std::function<void(DrawTable&)> build;
    std::vector<Probe> probes;
    int tolerance = 0;
};

class DrawTable : public RenderTest, public ::testing::WithParamInterface<DrawCase> {
public:
    using RenderTest::Box;
    using RenderTest::ChildCanvas;
    using RenderTest::Placed;
    using RenderTest::RootCanvas;
    using RenderTest::Stretched;
};

TEST_P(DrawTable, Pixels) {
    const DrawCase& c = GetParam();
    c.build(*this);
    PixelImage image = Frame();
    for (const Probe& p : c.probes)
        EXPECT_TRUE(Near(At(image, p.x, p.y), C32(p.color), c.tolerance))
            << "at (" << p.x << ", " << p.y << "): " << Show(At(image, p.x, p.y)) << ", expected "
            << Show(C32(p.color));
}

std::string CaseName(const ::testing::TestParamInfo<DrawCase>& info) { return info.param.name; }

// Colour of `fg` at alpha `a` over the blue background.
glm::vec4 Over(glm::vec4 fg, float a) {
    return glm::vec4(glm::vec3(fg) * a + glm::vec3(BACKGROUND) * (1.0f - a), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Images, DrawTable,
    ::testing::Values(DrawCase{"ImageAtItsRect",
                               [](DrawTable& d) { d.Box(d.RootCanvas(), 20, 30, 40, 50, RED); },
                               // Inside at the corners, outside one pixel past each edge.
                               {{20, 30, RED},
                                {59, 79, RED},
                                {40, 55, RED},
                                {19, 55, BACKGROUND},
                                {60, 55, BACKGROUND},
                                {40, 29, BACKGROUND},
                                {40, 80, BACKGROUND}}},
                      DrawCase{"FilledHorizontalHalf",
                               [](DrawTable& d) {
                                   Image* bar = d.Box(d.RootCanvas(), 20, 30, 100, 20, GREEN);
                                   bar->SetType(Image::Type::Filled);
                                   bar->SetFillAmount(0.5f);
                               },
                               {{20, 40, GREEN}, {69, 40, GREEN}, {70, 40, BACKGROUND}, {119, 40, BACKGROUND}}},
                      DrawCase{"FilledVerticalHalf",
                               [](DrawTable& d) {
                                   Image* bar = d.Box(d.RootCanvas(), 20, 30, 20, 100, GREEN);
                                   bar->SetType(Image::Type::Filled);
                                   bar->SetFillMethod(Image::FillMethod::Vertical);
                                   bar->SetFillAmount(0.5f);
                               },
                               {{30, 30, GREEN}, {30, 79, GREEN}, {30, 80, BACKGROUND}}},
                      DrawCase{"FilledEmpty",
                               [](DrawTable& d) {
                                   Image* bar = d.Box(d.RootCanvas(), 20, 30, 100, 20, GREEN);
                                   bar->SetType(Image::Type::Filled);
                                   bar->SetFillAmount(0.0f);
                               },
                               {{20, 40, BACKGROUND}, {21, 40, BACKGROUND}}},
                      DrawCase{"ScalerScalesCanvasUnits",
                               // Twice the reference resolution: canvas (10, 10, 20, 20) is pixels (20, 20, 40, 40).
                               [](DrawTable& d) { d.Box(d.RootCanvas(0, 2.0f), 10, 10, 20, 20, RED); },
                               {{20, 20, RED}, {59, 59, RED}, {19, 30, BACKGROUND}, {60, 30, BACKGROUND}}},
                      DrawCase{"ChildPlacedInsideParentRect",
                               [](DrawTable& d) {
                                   Node* panel = d.Placed(d.RootCanvas(), 50, 60, 80, 80);
                                   d.Box(panel, 10, 10, 10, 10, RED);
                               },
                               {{60, 70, RED}, {69, 79, RED}, {59, 70, BACKGROUND}, {70, 79, BACKGROUND}}},
                      DrawCase{"InactiveAndDisabledDrawNothing",
                               [](DrawTable& d) {
                                   Node* root = d.RootCanvas();
                                   d.Box(root, 10, 10, 10, 10, RED)->SetEnabled(false);
                                   d.Box(root, 30, 10, 10, 10, RED)->GetNode()->SetActive(false);
                               },
                               {{15, 15, BACKGROUND}, {35, 15, BACKGROUND}}},
                      DrawCase{"ColourAlphaBlends",
                               [](DrawTable& d) {
                                   d.Box(d.RootCanvas(), 10, 10, 20, 20, {1, 0, 0, 0.5f});
                               },
                               {{15, 15, Over(RED, 0.5f)}},
                               2}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(CanvasGroups, DrawTable,
                         ::testing::Values(DrawCase{"HalfAlphaOverBackground",
                                                    [](DrawTable& d) {
                                                        Node* group = d.Stretched(d.RootCanvas(), "Group");
                                                        group->Add<engine::CanvasGroup>()->SetAlpha(0.5f);
                                                        d.Box(group, 10, 10, 20, 20, RED);
                                                    },
                                                    {{15, 15, Over(RED, 0.5f)}, {40, 15, BACKGROUND}},
                                                    2},
                                           DrawCase{"NestedGroupsAndColourMultiply",
                                                    [](DrawTable& d) {
                                                        Node* outer = d.Stretched(d.RootCanvas(), "Outer");
                                                        outer->Add<engine::CanvasGroup>()->SetAlpha(0.5f);
                                                        Node* inner = d.Stretched(outer, "Inner");
                                                        inner->Add<engine::CanvasGroup>()->SetAlpha(0.5f);
                                                        d.Box(inner, 10, 10, 20, 20, WHITE);
                                                        d.Box(outer, 40, 10, 20, 20, {1, 1, 1, 0.5f});
                                                    },
                                                    {{15, 15, Over(WHITE, 0.25f)}, {45, 15, Over(WHITE, 0.25f)}},
                                                    2},
                                           DrawCase{"DisabledGroupAndZeroAlpha",
                                                    [](DrawTable& d) {
                                                        Node* root = d.RootCanvas();
                                                        Node* off = d.Stretched(root, "Off");
                                                        auto* g = off->Add<engine::CanvasGroup>();
                                                        g->SetAlpha(0.0f);
                                                        g->SetEnabled(false);
                                                        d.Box(off, 10, 10, 20, 20, RED);
                                                        Node* hidden = d.Stretched(root, "Hidden");
                                                        hidden->Add<engine::CanvasGroup>()->SetAlpha(0.0f);
                                                        d.Box(hidden, 40, 10, 20, 20, RED);
                                                    },
                                                    {{15, 15, RED}, {45, 15, BACKGROUND}}},
                                           DrawCase{
                                               "GroupAboveAnOverridingCanvas",
                                               // The sorted layer is drawn on its own but keeps the group above it.
                                               [](DrawTable& d) {
                                                   Node* group = d.Stretched(d.RootCanvas(), "Group");
                                                   group->Add<engine::CanvasGroup>()->SetAlpha(0.5f);
                                                   d.Box(d.ChildCanvas(group, 50, true), 10, 10, 20, 20, RED);
                                               },
                                               {{15, 15, Over(RED, 0.5f)}},
                                               2}),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(SortOrder, DrawTable,
                         ::testing::Values(DrawCase{"HigherOrderOnTopWhateverTheHierarchy",
                                                    [](DrawTable& d) {
                                                        d.Box(d.RootCanvas(2), 10, 10, 40, 40, RED);
                                                        d.Box(d.RootCanvas(1), 30, 30, 40, 40, GREEN);
                                                    },
                                                    {{40, 40, RED}, {60, 60, GREEN}, {15, 15, RED}}},
                                           DrawCase{"EqualOrdersInHierarchyOrder",
                                                    [](DrawTable& d) {
                                                        d.Box(d.RootCanvas(1), 10, 10, 40, 40, RED);
                                                        d.Box(d.RootCanvas(1), 30, 30, 40, 40, GREEN);
                                                    },
                                                    {{40, 40, GREEN}}},
                                           DrawCase{
                                               "SiblingsInSiblingOrder",
                                               [](DrawTable& d) {
                                                   Node* root = d.RootCanvas();
                                                   d.Box(root, 30, 30, 40, 40, GREEN);
                                                   d.Box(root, 10, 10, 40, 40, RED);
                                                   Image* first = d.Box(root, 60, 60, 20, 20, WHITE);
                                                   first->GetNode()->SetAsFirstSibling();  // under the green box now
                                               },
                                               {{40, 40, RED}, {65, 65, GREEN}, {75, 75, WHITE}}},
                                           DrawCase{"OverridingChildCanvasAmongRootCanvases",
                                                    // Root A (order 0) holds a layer of order 10; root B has order 5.
                                                    [](DrawTable& d) {
                                                        Node* a = d.RootCanvas(0);
                                                        d.Box(d.ChildCanvas(a, 10, true), 10, 10, 40, 40, RED);
                                                        d.Box(a, 50, 50, 40, 40, WHITE);
                                                        d.Box(d.RootCanvas(5), 30, 30, 40, 40, GREEN);
                                                    },
                                                    {{40, 40, RED}, {60, 60, GREEN}, {85, 85, WHITE}}},
                                           DrawCase{"NestedCanvasWithoutOverrideDrawsInPlace",
                                                    [](DrawTable& d) {
                                                        Node* root = d.RootCanvas(0);
                                                        d.Box(d.ChildCanvas(root, 100, false), 10, 10, 40, 40, RED);
                                                        d.Box(root, 30, 30, 40, 40, GREEN);
                                                    },
                                                    {{40, 40, GREEN}, {15, 15, RED}}}),
                         CaseName);

TEST_F(RenderTest, RawImageShowsItsUVRect) {
    auto texture = engine::Texture::Create(2, 1);
    texture->SetPixel(0, 0, C32(RED));
    texture->SetPixel(1, 0, C32(GREEN));
    texture->Apply();
    Node* root = RootCanvas();
    auto* whole = Placed(root, 10, 10, 40, 20)->Add<engine::RawImage>();
    whole->SetTexture(texture);
    auto* right = Placed(root, 10, 40, 40, 20)->Add<engine::RawImage>();
    right->SetTexture(texture);
    right->SetUVRect({0.5f, 0.0f, 0.5f, 1.0f});
    auto* tinted = Placed(root, 10, 70, 40, 20)->Add<engine::RawImage>();  // no texture: its colour
    tinted->SetColor({1, 1, 1, 1});

    PixelImage image = Frame();
    EXPECT_EQ(At(image, 15, 15), C32(RED));
    EXPECT_EQ(At(image, 45, 15), C32(GREEN));
    EXPECT_EQ(At(image, 15, 45), C32(GREEN));
    EXPECT_EQ(At(image, 45, 45), C32(GREEN));
    EXPECT_EQ(At(image, 30, 80), C32(WHITE));
}

TEST_F(RenderTest, SpriteTextureUploadsOnceAndAgainAfterApply) {
    auto texture = engine::Texture::Create(4, 4);
    std::vector<Color32> red(16, C32(RED));
    texture->SetPixels32(red);
    texture->Apply();
    Node* root = RootCanvas();
    auto sprite = engine::Sprite::Create(texture);
    for (int i = 0; i < 3; ++i) {
        Image* image = Box(root, 10 + 30 * i, 10, 20, 20, WHITE);
        image->SetSprite(sprite);  // one texture for all three
    }

    PixelImage first = Frame();
    EXPECT_EQ(At(first, 15, 15), C32(RED));
    EXPECT_EQ(renderer->GetStats().textureUploads, 1);
    Frame();
    EXPECT_EQ(renderer->GetStats().textureUploads, 0);

    std::vector<Color32> green(16, C32(GREEN));
    texture->SetPixels32(green);
    PixelImage unpublished = Frame();  // not applied yet: the old pixels stay on screen
    EXPECT_EQ(At(unpublished, 15, 15), C32(RED));
    texture->Apply();
    PixelImage applied = Frame();
    EXPECT_EQ(renderer->GetStats().textureUploads, 1);
    EXPECT_EQ(At(applied, 15, 15), C32(GREEN));
    EXPECT_EQ(At(applied, 75, 25), C32(GREEN));
}

TEST_F(RenderTest, SpriteRectPicksItsPartOfTheTexture) {
    auto texture = engine::Texture::Create(2, 2);  // rows from the bottom: red bottom, green top
    texture->SetPixels32({C32(RED), C32(RED), C32(GREEN), C32(GREEN)});
    texture->Apply();
    Image* top = Box(RootCanvas(), 10, 10, 20, 20, WHITE);
    top->SetSprite(engine::Sprite::Create(texture, {0, 1, 2, 1}));
    Image* whole = Box(top->GetNode()->GetParent(), 40, 10, 20, 20, WHITE);
    whole->SetSprite(engine::Sprite::Create(texture));

    PixelImage image = Frame();
    EXPECT_EQ(At(image, 15, 12), C32(GREEN));
    EXPECT_EQ(At(image, 45, 12), C32(RED));  // the texture's bottom row at the image's bottom
    EXPECT_EQ(At(image, 45, 27), C32(GREEN));
}

// Moves every vertex right, and records what it saw.
struct ShiftRight : engine::MeshEffect {
    float dx = 0;
    std::size_t seen = 0;
    void ModifyMesh(const engine::Graphic&, std::vector<engine::UIVertex>& stream) override {
        seen = stream.size();
        for (auto& v : stream) v.position.x += dx;
    }
};
// Adds a shadow: a dark copy of the triangles, drawn first.
struct Shadow : engine::MeshEffect {
    void ModifyMesh(const engine::Graphic&, std::vector<engine::UIVertex>& stream) override {
        std::vector<engine::UIVertex> copy = stream;
        for (auto& v : copy) {
            v.position += glm::vec3(5, -5, 0);
            v.color = {0, 0, 0, 255};
        }
        stream.insert(stream.begin(), copy.begin(), copy.end());
    }
};

TEST_F(RenderTest, MeshEffectsChangeTheMeshInComponentOrder) {
    Image* image = Box(RootCanvas(), 10, 30, 20, 20, RED);
    auto* shift = image->GetNode()->Add<ShiftRight>();
    shift->dx = 50;
    image->GetNode()->Add<Shadow>();

    PixelImage image1 = Frame();
    EXPECT_EQ(shift->seen, 6u);
    EXPECT_EQ(At(image1, 15, 35), C32(BACKGROUND));
    EXPECT_EQ(At(image1, 65, 45), C32(RED));
    EXPECT_EQ(At(image1, 82, 27), (Color32{0, 0, 0, 255}));  // the shadow, under and right

    shift->SetEnabled(false);
    PixelImage image2 = Frame();
    EXPECT_EQ(At(image2, 15, 35), C32(RED));
}

}  // namespace hearth::render_test
