// The host's own boot drawn: the preload view under the UI root, with a label and a half bar.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "app/NotiConst.h"
#include "app/PreloadViewData.h"
#include "boot/BootFixture.h"

namespace hearth::render_test {

class PreloadDraw : public boot_test::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        engine::RenderBackendOptions options;  // 720 × 1280, the default screen
        options.headless = true;
        std::string error;
        auto backend = engine::GlRenderBackend::Create(options, error);
        ASSERT_TRUE(backend) << error;
        renderer = &engine.GetService<engine::Renderer>();
        renderer->SetBackend(std::move(backend));
    }
    PixelImage Frame() {
        engine.Step(DT);
        PixelImage image;
        EXPECT_TRUE(renderer->ReadPixels(image));
        return image;
    }
    static Color32 At(const PixelImage& image, int x, int y) { return image.At(x, image.height - 1 - y); }
    engine::Renderer* renderer = nullptr;
};

TEST_F(PreloadDraw, BackdropLabelAndHalfBar) {
    Frame();  // boot: the view is made
    Frame();  // the view starts
    Facade().SendNotification(NotiConst::UPDATE_PROGRESS, PreloadViewData("Loading", 0.5f));
    PixelImage image = Frame();

    const Color32 backdrop{15, 15, 20, 255}, track{46, 46, 56, 255}, fill{242, 158, 51, 255};
    EXPECT_TRUE(Near(At(image, 2, 2), backdrop, 1)) << Show(At(image, 2, 2));
    // "Progress" spans x 80 .. 640, y 432 .. 528; its bar y 440 .. 456, filled to x 360.
    EXPECT_TRUE(Near(At(image, 100, 448), fill, 1)) << Show(At(image, 100, 448));
    EXPECT_TRUE(Near(At(image, 355, 448), fill, 1));
    EXPECT_TRUE(Near(At(image, 365, 448), track, 1)) << Show(At(image, 365, 448));
    EXPECT_TRUE(Near(At(image, 635, 448), track, 1));

    // The label "Loading... 50%", centred in the upper half of "Progress", and nothing else drawn.
    Ink label = FindInk(image, backdrop, 80, 480, 640, 528);
    EXPECT_GT(label.count, 200);
    EXPECT_NEAR(label.CenterX(), 360.0f, 3.0f);
    EXPECT_NEAR(label.CenterY(), 504.0f, 6.0f);
    Ink all = FindInk(image, backdrop);
    Ink bar = FindInk(image, backdrop, 80, 440, 640, 456);
    EXPECT_EQ(all.count, label.count + bar.count);
}

TEST_F(PreloadDraw, ChineseProgressTextsShowTheirGlyphs) {
    // The update flow's own texts are Chinese: two of the same length draw different ink (a
    // font without the characters would draw the same missing-glyph boxes for both).
    Frame();
    Frame();
    const Color32 backdrop{15, 15, 20, 255};
    std::vector<Ink> inks;
    std::vector<PixelImage> images;
    for (const char* text : {"正在更新文件", "正在解压文件"}) {
        Facade().SendNotification(NotiConst::UPDATE_PROGRESS, PreloadViewData(text, 0.5f));
        images.push_back(Frame());
        inks.push_back(FindInk(images.back(), backdrop, 80, 480, 640, 528));
    }
    for (const Ink& ink : inks) {
        EXPECT_GT(ink.count, 400);
        EXPECT_NEAR(ink.CenterX(), 360.0f, 8.0f);
    }
    int differ = 0;
    for (int y = 480; y < 528; ++y)
        for (int x = 80; x < 640; ++x) differ += !(At(images[0], x, y) == At(images[1], x, y));
    EXPECT_GT(differ, 100);
}

}  // namespace hearth::render_test
