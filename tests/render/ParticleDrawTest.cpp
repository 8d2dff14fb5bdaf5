// Particle systems drawn through the real renderer, read back from the headless screen: a square
// of each particle's size on it, tinted by its colour over its lifetime, in the UI under a
// canvas and through the camera elsewhere, in the space it simulates in, batched into one call.
// The fixture's camera shows 10 pixels a world unit; its root canvas one pixel a canvas unit.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/Material.h"
#include "engine/ParticleSystem.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

namespace hearth::render_test {

class ParticleDrawTest : public RenderTest {
protected:
    // One still particle of `size` born at the first frame, living 10 s, on a new node.
    engine::ParticleSystem* Still(Node* parent, glm::vec3 at, float size, glm::vec4 color, bool solid = true) {
        Node* n = Node::Create("Sparks", parent);
        n->GetTransform()->SetLocalPosition(at);
        auto* p = n->Add<engine::ParticleSystem>();
        p->rateOverTime = 0;
        p->bursts = {{0, 1}};
        p->loop = false;
        p->startSpeed = {0, 0};
        p->startLifetime = {10, 10};
        p->startSize = {size, size};
        p->startColor = color;
        if (solid) p->SetTexture(White());
        return p;
    }
    static std::shared_ptr<engine::Texture> White() {
        auto t = engine::Texture::Create(4, 4);
        t->SetPixels32(std::vector<Color32>(16, Color32{255, 255, 255, 255}));
        t->Apply();
        return t;
    }
};

TEST_F(ParticleDrawTest, UnderACanvasParticlesDrawInCanvasUnits) {
    Node* canvas = RootCanvas();
    // A plain node under the canvas's centre (80, 120): a 20-unit red square there.
    Still(canvas, {0, 0, 0}, 20, RED);
    PixelImage frame = Frame();
    Ink ink = FindInk(frame, C32(BACKGROUND));
    EXPECT_EQ(ink.count, 400);
    EXPECT_EQ(ink.minX, 70);
    EXPECT_EQ(ink.minY, 110);
    EXPECT_EQ(ink.Width(), 20);
    EXPECT_EQ(ink.Height(), 20);
    EXPECT_EQ(At(frame, 80, 120), C32(RED));
    EXPECT_EQ(renderer->GetStats().drawCalls, 1);
}

TEST_F(ParticleDrawTest, OutsideCanvasesParticlesDrawThroughTheCamera) {
    // World (2, 3) is screen (100, 150); 2 units are 20 pixels.
    engine::ParticleSystem* p = Still(nullptr, {2, 3, 0}, 2, GREEN);
    PixelImage frame = Frame();
    Ink ink = FindInk(frame, C32(BACKGROUND));
    EXPECT_EQ(ink.count, 400);
    EXPECT_EQ(ink.minX, 90);
    EXPECT_EQ(ink.minY, 140);
    EXPECT_EQ(At(frame, 100, 150), C32(GREEN));
    // Local particles move with their node; world ones stay where they were born.
    engine::ParticleSystem* w = Still(nullptr, {-4, -6, 0}, 2, RED);
    w->simulationSpace = engine::ParticleSystem::SimulationSpace::World;
    Frame();
    p->GetTransform()->SetLocalPosition({-2, 3, 0});
    w->GetTransform()->SetLocalPosition({4, -6, 0});
    frame = Frame();
    EXPECT_EQ(At(frame, 60, 150), C32(GREEN));  // moved along
    EXPECT_EQ(At(frame, 100, 150), C32(BACKGROUND));
    EXPECT_EQ(At(frame, 40, 60), C32(RED));  // stayed at (-4, -6)
    EXPECT_EQ(At(frame, 120, 60), C32(BACKGROUND));
}

TEST_F(ParticleDrawTest, ColourOverLifetimeTintsWhatIsDrawn) {
    Node* canvas = RootCanvas();
    engine::ParticleSystem* p = Still(canvas, {0, 0, 0}, 10, WHITE);
    p->startLifetime = {1, 1};
    p->colorOverLifetimeStart = RED;
    p->colorOverLifetimeEnd = GREEN;
    EXPECT_EQ(At(Frame(), 80, 120), C32(RED));  // age 0
    for (int i = 0; i < 3; ++i) Frame();
    const Color32 half = At(Frame(), 80, 120);  // age 0.5
    EXPECT_TRUE(Near(half, C32({0.5f, 0.5f, 0, 1}), 2)) << Show(half);
}

TEST_F(ParticleDrawTest, AnAdditiveMaterialAddsTheParticlesOnWhatIsBelow) {
    Node* canvas = RootCanvas();
    engine::ParticleSystem* p = Still(canvas, {0, 0, 0}, 10, RED);
    auto additive = std::make_shared<engine::Material>();
    additive->SetBlend(engine::BlendMode::Additive);
    p->SetMaterial(additive);
    EXPECT_EQ(At(Frame(), 80, 120), C32({1, 0, 1, 1})) << "red added on the blue background";
}

TEST_F(ParticleDrawTest, ManyParticlesOfTheDefaultDotBatchInOneCall) {
    Node* canvas = RootCanvas();
    engine::ParticleSystem* a = Still(canvas, {-40, 0, 0}, 16, WHITE, false);
    engine::ParticleSystem* b = Still(canvas, {40, 0, 0}, 16, WHITE, false);
    a->bursts = b->bursts = {{0, 50}};
    PixelImage frame = Frame();
    EXPECT_EQ(renderer->GetStats().drawCalls, 1);
    EXPECT_EQ(renderer->GetStats().triangles, 200);
    // The dot: opaque at its centre, nothing at its corners.
    EXPECT_EQ(At(frame, 40, 120), C32(WHITE));
    EXPECT_EQ(At(frame, 120, 120), C32(WHITE));
    EXPECT_EQ(At(frame, 32, 112), C32(BACKGROUND));
}

}  // namespace hearth::render_test
