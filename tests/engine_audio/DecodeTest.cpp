// Clips decoded from real files: a tone written as WAV by the test, and the same tone encoded as
// Ogg Vorbis and MP3 by ffmpeg.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ToneKit.h"
#include "engine/AudioClip.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"

namespace hearth::engine_audio_test {

using engine::AudioClip;

// Sign changes of the first channel between two frames.
int Crossings(const std::vector<std::int16_t>& samples, int channels, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        n += (samples[(i - 1) * static_cast<std::size_t>(channels)] < 0) !=
             (samples[i * static_cast<std::size_t>(channels)] < 0);
    return n;
}

TEST(ClipDecoding, WavOggAndMp3DecodeToTheirToneAndLength) {
    struct Case {
        const char* ext;
        double lengthTolerance;  // seconds: lossy encoders pad a little
        bool exact;              // the decoded samples are the written ones
    };
    const Case cases[] = {{"wav", 1e-9, true}, {"ogg", 0.01, false}, {"mp3", 0.06, false}};
    constexpr double SECONDS = 0.5;
    constexpr double HZ = 441;
    test::TempDir dir;
    engine::Engine engine;
    const std::string backend = engine.GetService<engine::AudioSystem>().Describe();
    EXPECT_NE(backend.find("silent"), std::string::npos) << backend;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        std::string bytes = test::ToneFile(c.ext, SECONDS, HZ, dir.Path() / c.ext);
        ASSERT_FALSE(bytes.empty()) << "ffmpeg could not encode the tone";
        AudioClip clip("tone", c.ext, bytes);
        EXPECT_NEAR(clip.GetLength(), SECONDS, c.lengthTolerance);
        EXPECT_EQ(clip.GetChannels(), 2);
        EXPECT_EQ(clip.GetFrequency(), 44100);
        auto pcm = clip.Decoded();
        ASSERT_NE(pcm, nullptr);
        ASSERT_EQ(pcm->format.bytesPerSample, 2);
        std::vector<std::int16_t> samples(pcm->bytes.size() / 2);
        std::memcpy(samples.data(), pcm->bytes.data(), samples.size() * 2);
        if (c.exact) {
            EXPECT_EQ(samples, test::Tone(SECONDS, HZ));
        } else {
            // The pitch survives the codec: as many zero crossings over the middle 0.4 s.
            std::size_t frames = samples.size() / 2;
            ASSERT_GT(frames, 44100u * 45 / 100);
            int crossings = Crossings(samples, 2, 2205, 2205 + 17640);
            EXPECT_NEAR(crossings, 2 * HZ * 0.4, 3);
        }
    }
}

TEST(ClipDecoding, UnloadEmptiesTheClipAndNoEngineMeansNoLength) {
    test::TempDir dir;
    auto clip = std::make_shared<AudioClip>("tone", "wav", test::WavBytes(test::Tone(0.25, 441)));
    EXPECT_EQ(clip->GetLength(), 0) << "no engine, no decoder";
    {
        engine::Engine engine;
        EXPECT_DOUBLE_EQ(clip->GetLength(), 0.25);
        test::LogCapture logs;
        clip->Unload();
        EXPECT_EQ(clip->GetLength(), 0);
        EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "audio clip \"tone\""));
    }
}

}  // namespace hearth::engine_audio_test
