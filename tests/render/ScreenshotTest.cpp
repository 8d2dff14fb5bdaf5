// The hearth executable's drawing options end to end: --headless, --size, --screenshot and
// --input, on the host's own boot (the preload view), checked on the PNG it writes.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "RenderFixture.h"

namespace hearth::render_test {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

class HearthRun : public ::testing::Test {
protected:
    RunResult Hearth(const std::string& args) {
        std::string binary = std::string(HEARTH_BINARY_DIR) + "/src/main/hearth";
        EXPECT_TRUE(std::filesystem::exists(binary)) << binary << " is not built";
        std::string out = (dir.Path() / "out.txt").string();
        std::string cmd = "cd '" + dir.Str() + "' && '" + binary + "' " + args + " > '" + out + "' 2>&1";
        int status = std::system(cmd.c_str());
        RunResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.output = test::ReadFile(out);
        return r;
    }
    // An empty package folder (no settings file): start-up waits on the preload view.
    void SetUp() override { std::filesystem::create_directories(dir.Path() / "pkg"); }
    static std::string Common() { return "run --headless --fixed-dt 0.016 --package pkg --data data "; }

    struct Png {
        int width = 0, height = 0;
        std::vector<Color32> pixels;
        Color32 At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }  // from the top
    };
    Png Load(const std::string& name) {
        Png png;
        int channels = 0;
        std::string path = (dir.Path() / name).string();
        unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
        EXPECT_TRUE(data) << "cannot read " << path;
        if (!data) return png;
        auto* first = reinterpret_cast<Color32*>(data);
        png.pixels.assign(first, first + static_cast<std::size_t>(png.width) * png.height);
        stbi_image_free(data);
        return png;
    }

    test::TempDir dir;
};

TEST_F(HearthRun, ScreenshotShowsThePreloadView) {
    RunResult r = Hearth(Common() + "--size 720x1280 --frames 30 --screenshot shot.png@20");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The boot log names the GL context it draws with.
    EXPECT_NE(r.output.find("[info] render backend: headless (GL vendor "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("720x1280 offscreen)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("screenshot of frame 20 written to shot.png"), std::string::npos) << r.output;

    Png png = Load("shot.png");
    ASSERT_EQ(png.width, 720);
    ASSERT_EQ(png.height, 1280);
    const Color32 backdrop{15, 15, 20, 255};  // the view's (0.06, 0.06, 0.08)
    EXPECT_TRUE(Near(png.At(5, 5), backdrop, 1)) << Show(png.At(5, 5));
    EXPECT_TRUE(Near(png.At(700, 1270), backdrop, 1));
    // The bar's track: 560 wide, centred, 16 high, 8 above the bottom of "Progress" (y 432 up).
    const Color32 track{46, 46, 56, 255};
    for (int x : {82, 360, 637}) EXPECT_TRUE(Near(png.At(x, 1280 - 448), track, 1)) << x << Show(png.At(x, 1280 - 448));
    EXPECT_TRUE(Near(png.At(78, 1280 - 448), backdrop, 1));
    EXPECT_TRUE(Near(png.At(360, 1280 - 462), backdrop, 1));
    // The label shows whatever the update flow reports; PreloadDrawTest checks it drawn.
}

TEST_F(HearthRun, SizeSetsTheSurfaceAndTheScreen) {
    RunResult r = Hearth(Common() + "--size 360x640 --frames 3 --screenshot small.png");  // the last frame
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Png png = Load("small.png");
    ASSERT_EQ(png.width, 360);
    ASSERT_EQ(png.height, 640);
    // The canvas scales by 0.5: the track now sits at y 224 up, x 40 .. 320.
    EXPECT_TRUE(Near(png.At(180, 640 - 224), Color32{46, 46, 56, 255}, 1)) << Show(png.At(180, 640 - 224));
    EXPECT_TRUE(Near(png.At(36, 640 - 224), Color32{15, 15, 20, 255}, 1));
}

TEST_F(HearthRun, TheSameFrameTwiceGivesTheSameBytes) {
    for (const char* shot : {"one.png", "two.png"}) {
        RunResult r = Hearth(Common() + "--size 360x640 --frames 12 --screenshot " + shot + "@10");
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    std::string one = test::ReadFile((dir.Path() / "one.png").string());
    EXPECT_FALSE(one.empty());
    EXPECT_TRUE(one == test::ReadFile((dir.Path() / "two.png").string()));
}

TEST_F(HearthRun, SeveralScreenshotsInOneRunMatchSingleRuns) {
    RunResult single = Hearth(Common() + "--size 360x640 --frames 12 --screenshot alone.png@10");
    ASSERT_EQ(single.exitCode, 0) << single.output;
    // Out of frame order, and two of one frame.
    RunResult r = Hearth(Common() + "--size 360x640 --frames 12 --screenshot ten.png@10 --screenshot two.png@2 "
                                    "--screenshot again.png@10");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string alone = test::ReadFile((dir.Path() / "alone.png").string());
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(alone == test::ReadFile((dir.Path() / "ten.png").string()));
    EXPECT_TRUE(alone == test::ReadFile((dir.Path() / "again.png").string()));
    EXPECT_EQ(Load("two.png").width, 360);
    EXPECT_NE(r.output.find("screenshot of frame 2 written"), std::string::npos) << r.output;
}

TEST_F(HearthRun, InjectedQuitEndsTheRun) {
    dir.Write("input.json", R"({"events": [{"frame": 2, "type": "tap", "x": 360, "y": 640},
                                          {"frame": 5, "type": "quit"}]})");
    RunResult r = Hearth(Common() + "--frames 100 --input input.json");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("stopped after 5 frames"), std::string::npos) << r.output;
}

struct BadRun {
    const char* args;
    int exitCode;
    const char* message;
};

class HearthBadRuns : public HearthRun, public ::testing::WithParamInterface<BadRun> {};

TEST_P(HearthBadRuns, FailWithAReason) {
    dir.Write("bad.json", "{\"events\": [{\"frame\": 1}]}");
    RunResult r = Hearth(Common() + GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.output;
    EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HearthBadRuns,
    ::testing::Values(BadRun{"--frames 10 --screenshot a.png@11", 2, "comes after the last frame"},
                      BadRun{"--screenshot a.png", 2, "needs --frames"},
                      BadRun{"--frames 10 --screenshot a.png@0", 2, "1 or more"},
                      BadRun{"--frames 1 --size 720", 2, "--size needs WxH"},
                      BadRun{"--frames 1 --size 0x100", 2, "--size needs WxH"},
                      BadRun{"--frames 1 --input missing.json", 1, "input missing.json: cannot read"},
                      BadRun{"--frames 1 --input bad.json", 1, "at /events/0"},
                      BadRun{"--frames 2 --screenshot no/such/dir/a.png@1", 1, "no/such/dir/a.png was not written"},
                      BadRun{"--frames 2 --screenshot ok.png@1 --screenshot no/such/dir/b.png@2", 1,
                             "screenshot: no/such/dir/b.png was not written"},
                      BadRun{"--frames 10 --screenshot ok.png@2 --screenshot late.png@11", 2,
                             "frame 11 comes after the last frame"}));

TEST(WritePng, ReportsAFileThatCannotBeWritten) {
    engine::PixelImage image;
    image.width = 2;
    image.height = 1;
    image.pixels = {{1, 2, 3, 255}, {4, 5, 6, 255}};
    std::string error;
    EXPECT_FALSE(engine::Renderer::WritePng(image, "/nonexistent-folder/x.png", error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
    image.pixels.pop_back();
    EXPECT_FALSE(engine::Renderer::WritePng(image, "x.png", error));
}

}  // namespace hearth::render_test
