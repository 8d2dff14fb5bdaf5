// The mixer backend for real, on SDL's "disk" audio driver: the mix goes to a file, whose
// samples are checked against the clip at its volume and pitch.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "ToneKit.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/Node.h"

namespace hearth::engine_audio_test {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioSource;

// SDL reads its driver settings from the environment when the audio subsystem starts.
class DiskDriver {
public:
    explicit DiskDriver(const fs::path& file) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);  // ms between buffers: faster than real time, bounded
    }
    ~DiskDriver() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }
};

std::vector<std::int16_t> ReadSamples(const fs::path& file) {
    std::string bytes = test::ReadFile(file);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST(MixerOnDiskDriver, WritesTheClipAtItsVolumeAndPitch) {
    struct Case {
        const char* name;
        float volume;
        float pitch;
    };
    const Case cases[] = {{"as it is", 1.0f, 1.0f}, {"half volume", 0.5f, 1.0f}, {"pitch 2", 1.0f, 2.0f}};
    constexpr double SECONDS = 0.2;
    constexpr double HZ = 441;
    const std::vector<std::int16_t> tone = test::Tone(SECONDS, HZ);
    const std::size_t toneFrames = tone.size() / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path out = dir.Path() / "mix.raw";
        {
            DiskDriver driver(out);
            engine::Engine engine;
            auto& audio = engine.GetService<engine::AudioSystem>();
            std::string error;
            ASSERT_TRUE(audio.Open(engine::AudioOutput::Mixer, error)) << error;
            ASSERT_NE(audio.Describe().find("\"disk\""), std::string::npos) << audio.Describe();
            ASSERT_NE(audio.Describe().find("44100 Hz, 2 channels, s16"), std::string::npos) << audio.Describe();

            AudioSource* source = engine::Node::Create("Player")->Add<AudioSource>();
            source->SetClip(std::make_shared<AudioClip>("tone", "wav", test::WavBytes(tone)));
            source->SetVolume(c.volume);
            source->SetPitch(c.pitch);
            std::error_code ec;
            const auto before = fs::exists(out) ? fs::file_size(out, ec) : 0;
            source->Play();
            // The driver writes on SDL's audio thread: wait (bounded) for the clip and as much
            // silence again to be on disk, then close the device.
            const auto wanted = before + 2 * tone.size() * 2 + 4 * 1024 * 4;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while ((!fs::exists(out) || fs::file_size(out, ec) < wanted) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_GE(fs::file_size(out, ec), wanted) << "the disk driver wrote too little";
        }  // the engine closes the mixer: the file is complete

        std::vector<std::int16_t> mix = ReadSamples(out);
        std::size_t start = 0;
        while (start < mix.size() && mix[start] == 0) ++start;
        ASSERT_LT(start, mix.size()) << "nothing but silence";
        ASSERT_EQ(start % 2, 0u) << "both channels sound together";
        const std::size_t first = start / 2;
        std::size_t last = mix.size() / 2;
        while (last > first && mix[(last - 1) * 2] == 0 && mix[(last - 1) * 2 + 1] == 0) --last;
        const std::size_t sounding = last - first;

        if (c.pitch == 1.0f) {
            ASSERT_EQ(sounding, toneFrames - 0) << "the whole clip once, then silence";
            int worst = 0;
            for (std::size_t i = 0; i < tone.size(); ++i) {
                int expected = static_cast<int>(std::lround(tone[i] * c.volume));
                worst = std::max(worst, std::abs(mix[start + i] - expected));
            }
            EXPECT_LE(worst, 1) << "samples differ from the clip at its volume";
        } else {
            // Twice as fast: half the frames, the same number of cycles.
            EXPECT_NEAR(static_cast<double>(sounding), toneFrames / 2.0, toneFrames * 0.02);
            int crossings = 0;
            for (std::size_t i = first + 1; i < last; ++i) crossings += (mix[(i - 1) * 2] < 0) != (mix[i * 2] < 0);
            EXPECT_NEAR(crossings, 2 * HZ * SECONDS, 3);
        }
    }
}

}  // namespace hearth::engine_audio_test
