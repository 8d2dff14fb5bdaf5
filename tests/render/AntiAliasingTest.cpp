// The quality settings' anti-aliasing on the real renderer: a turned white box over the blue
// background has only pure edge pixels without samples, blended ones with them, and pure ones
// again once it is turned off.
#include "RenderFixture.h"
#include "engine/QualitySettings.h"

namespace hearth::render_test {
namespace {

class AntiAliasingTest : public RenderTest {
protected:
    void TearDown() override {
        engine::QualitySettings::Shared().Reset();
        RenderTest::TearDown();
    }
    // Pixels that are neither the box nor the background: the edge's blends.
    static int Blended(const PixelImage& image) {
        int n = 0;
        for (const Color32& c : image.pixels) n += c.r > 8 && c.r < 247;
        return n;
    }
};

TEST_F(AntiAliasingTest, SamplesBlendTheEdgesOfTheOutput) {
    Node* canvas = RootCanvas();
    engine::Image* box = Box(canvas, 50, 70, 60, 100, WHITE);
    box->GetNode()->GetTransform()->SetLocalEulerAngles({0, 0, 30});
    auto& quality = engine::QualitySettings::Shared();

    struct Case {
        int asked, kept;
        bool blended;
    };
    const Case cases[] = {{0, 0, false}, {4, 4, true}, {3, 2, true}, {1, 0, false}, {16, 8, true}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        quality.SetAntiAliasing(c.asked);
        EXPECT_EQ(quality.AntiAliasing(), c.kept);
        PixelImage image = Frame();
        EXPECT_EQ(Blended(image) > 0, c.blended) << Blended(image);
        EXPECT_EQ(At(image, 80, 120), C32(WHITE)) << "the inside stays the box";
        EXPECT_EQ(At(image, 2, 2), C32(BACKGROUND)) << "the outside stays the background";
    }
}

}  // namespace
}  // namespace hearth::render_test
