// Full-screen movies through the real renderer and the real FFmpeg decoder: a clip made at
// test time by the ffmpeg command (0.3 s of red, then 0.3 s of green, 32 × 16 at 10 frames a
// second, H.264), shown over the scene on a 160 × 240 screen: fitted to 160 × 80 in the middle,
// black above and below. The engine steps DT = 0.125 s of unscaled time a frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "RenderFixture.h"
#include "app/Util.h"
#include "engine/AudioSystem.h"
#include "engine/Input.h"
#include "engine/MoviePlayer.h"
#include "engine/PackagedData.h"
#include "engine/Time.h"
#include "engine/VideoDecoder.h"

namespace hearth::render_test {

namespace {
constexpr Color32 BLACK{0, 0, 0, 255};

// Colours after H.264's 4:2:0 round trip.
bool Close(Color32 a, glm::vec4 b) { return Near(a, C32(b), 12); }
}  // namespace

class MovieTest : public RenderTest {
protected:
    static void SetUpTestSuite() {
        clipDir = new test::TempDir();
        const std::string clip = (clipDir->Path() / "intro.mp4").string();
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i color=c=red:s=32x16:r=10:d=0.3 -f lavfi -i color=c=lime:s=32x16:r=10:d=0.3 "
            "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.6 "
            "-filter_complex '[0:v][1:v]concat=n=2:v=1[v]' -map '[v]' -map 2:a -c:v libx264 -pix_fmt yuv420p -g 1 "
            "-c:a aac -shortest '" +
            clip + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        delete clipDir;
        clipDir = nullptr;
    }
    void SetUp() override {
        RenderTest::SetUp();
        engine::PackagedData::Shared().Initialize(clipDir->Str());
        player = &engine.GetService<engine::MoviePlayer>();
        RootCanvas();
    }
    std::string Clip() const { return test::ReadFile(clipDir->Path() / "intro.mp4"); }

    static inline test::TempDir* clipDir = nullptr;
    engine::MoviePlayer* player = nullptr;
};

TEST_F(MovieTest, FramesFollowTheUnscaledClockOverEverythingThenTheSceneReturns) {
    int ended = 0;
    engine::Time::SetTimeScale(0.25);  // the movie's clock is not scaled
    ASSERT_TRUE(player->Play("intro.mp4", Clip(), [&] { ++ended; }));
    PixelImage first = Frame();  // clock 0.125: red
    EXPECT_TRUE(Close(At(first, 80, 120), RED)) << Show(At(first, 80, 120));
    EXPECT_TRUE(Close(At(first, 2, 82), RED)) << Show(At(first, 2, 82));
    EXPECT_EQ(At(first, 80, 40), BLACK);  // letterbox, not the camera's blue
    EXPECT_EQ(At(first, 80, 200), BLACK);
    EXPECT_NEAR(player->GetFrameTime(), 0.1, 1e-6);

    Frame();                     // 0.25
    PixelImage green = Frame();  // 0.375: the green half
    EXPECT_TRUE(Close(At(green, 80, 120), GREEN)) << Show(At(green, 80, 120));
    EXPECT_NEAR(player->GetFrameTime(), 0.3, 1e-6);
    EXPECT_EQ(ended, 0);

    for (int i = 0; i < 3; ++i) Frame();  // past 0.6 s and the last frame's 0.1 s
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(ended, 1);
    PixelImage after = Frame();
    EXPECT_EQ(At(after, 80, 120), C32(BACKGROUND));
    engine::Time::SetTimeScale(1);
}

TEST_F(MovieTest, TheSameClockShowsTheSamePixels) {
    std::vector<PixelImage> runs;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(player->Play("intro.mp4", Clip()));
        Frame();
        runs.push_back(Frame());
        player->Stop();
    }
    EXPECT_EQ(runs[0].pixels, runs[1].pixels);
}

TEST_F(MovieTest, ATapEndsItAndNoInputReachesTheGame) {
    auto& input = engine.GetService<engine::Input>();
    int ended = 0;
    ASSERT_TRUE(player->Play("intro.mp4", Clip(), [&] { ++ended; }));
    input.Push(engine::InputEvent::Pointer(engine::InputEventType::PointerMove, {10, 10}, 0));
    Frame();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(input.GetEvents().empty());  // the move went to the movie
    input.Push(engine::InputEvent::Pointer(engine::InputEventType::PointerDown, {10, 10}, 0));
    PixelImage image = Frame();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(input.GetMouseButtonDown(0));  // the tap ended the movie, nothing else
    EXPECT_EQ(At(image, 80, 120), C32(BACKGROUND));
    input.Push(engine::InputEvent::Pointer(engine::InputEventType::PointerDown, {10, 10}, 0));
    Frame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));  // afterwards the game has its input back
}

// The sound track as the player hands it to the audio backend: a WAV the backend decodes to the
// track's length (0.6 s of 22,050 Hz stereo, within one AAC frame).
TEST_F(MovieTest, SoundTrackBecomesAWavTheBackendDecodes) {
    auto bytes = std::make_shared<const std::string>(Clip());
    const std::string wav = engine::VideoDecoder::SoundAsWav(bytes);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    const double seconds = static_cast<double>(wav.size() - 44) / (22050 * 4);
    EXPECT_NEAR(seconds, 0.6, 1024.0 / 22050 + 1e-3);
    std::string error;
    auto pcm = engine.GetService<engine::AudioSystem>().Backend().Decode(wav, "wav", error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_NEAR(pcm->Length(), seconds, 1e-3);
    EXPECT_TRUE(engine::VideoDecoder::SoundAsWav(std::make_shared<const std::string>("no media")).empty());

    // A clip without sound plays just the same.
    const std::string silent = (clipDir->Path() / "silent.mp4").string();
    const std::string command =
        "ffmpeg -v error -y -i '" + (clipDir->Path() / "intro.mp4").string() + "' -an -c:v copy '" + silent + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(engine::VideoDecoder::SoundAsWav(std::make_shared<const std::string>(test::ReadFile(silent))).empty());
    ASSERT_TRUE(player->Play("silent.mp4", test::ReadFile(silent)));
    PixelImage image = Frame();
    EXPECT_TRUE(Close(At(image, 80, 120), RED)) << Show(At(image, 80, 120));
}

TEST_F(MovieTest, MissingOrUndecodableFilesEndAtOnce) {
    int ended = 0;
    EXPECT_FALSE(player->Play("junk.mp4", std::string(4096, 'x'), [&] { ++ended; }));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "movie \"junk.mp4\" cannot play"));
    EXPECT_FALSE(player->IsPlaying());

    Util::PlayMovie("nowhere.mp4");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "PlayMovie: cannot read \"nowhere.mp4\""));
    EXPECT_FALSE(player->IsPlaying());
    PixelImage image = Frame();
    EXPECT_EQ(At(image, 80, 120), C32(BACKGROUND));

    Util::PlayMovie("intro.mp4");  // from the packaged folder
    EXPECT_TRUE(player->IsPlaying());
    image = Frame();
    EXPECT_TRUE(Close(At(image, 80, 120), RED)) << Show(At(image, 80, 120));
}

}  // namespace hearth::render_test
