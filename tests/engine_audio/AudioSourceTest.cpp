// The audio source on the silent backend, stepped with a fixed dt: how long a clip plays at a
// pitch, pausing, stopping, looping, jumps, and clips that do not decode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ToneKit.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Node.h"

namespace hearth::engine_audio_test {

using engine::AudioClip;
using engine::AudioSource;

// Steps an engine by a fixed sixteenth of a second and compares what an audio source reports with
// values worked out by hand. The timing test is table-driven: each case gets its own engine and
// source, starts playing before the first step, and may act on the source after chosen frames. The
// remaining tests cover deactivation, clips that cannot play, and the field names registered for
// templates.
constexpr double DT = 0.0625;  // exact in binary: times add up without drift

// Each call builds a new clip object from WAV bytes in memory, so two calls give distinct clips
// with identical sound.
std::shared_ptr<AudioClip> ToneClip(double seconds) {
    return std::make_shared<AudioClip>("tone", "wav", test::WavBytes(test::Tone(seconds, 441)));
}

TEST(AudioSourceTiming, PlaysForItsLengthOverPitchOnTheEngineClock) {
    using Action = std::function<void(AudioSource&)>;
    struct Case {
        const char* name;
        float pitch;
        bool loop;
        std::vector<std::pair<int, Action>> actions;  // after frame N is stepped
        // The string's length also sets how many frames are run. Half a second is 8 frames and the
        // source has already stopped when frame 8 is sampled, hence seven 1s; at pitch 2 it ends
        // on frame 4, hence three.
        const char* playing;                          // after each frame (and its actions)
        // Frames count from 1, so a frame of 0 would never match. For the loop, 10 frames are
        // 0.625 s, which wraps past 0.5 to 0.125.
        std::pair<int, double> timeAt;                // {frame, source time there}; frame 0: none
    };
    // A 0.5 s clip is 8 frames; Play happens before frame 1.
    const Case cases[] = {
        {"its length", 1, false, {}, "1111111000", {4, 0.25}},
        {"pitch 2 halves it", 2, false, {}, "1110000000", {2, 0.25}},
        {"pitch 0.5 doubles it", 0.5f, false, {}, "111111111111111000", {8, 0.25}},
        {"a loop goes on", 1, true, {}, "11111111111111111111", {10, 0.125}},
        {"pause holds the place",
         1,
         false,
         {{2, [](AudioSource& s) { s.Pause(); }}, {6, [](AudioSource& s) { s.UnPause(); }}},
         "10000111111000",
         {4, 0.125}},
        {"stop", 1, false, {{3, [](AudioSource& s) { s.Stop(); }}}, "1100000000", {5, 0}},
        {"loop off ends the pass under way",
         1,
         true,
         {{10, [](AudioSource& s) { s.SetLoop(false); }}},
         "11111111111111100",
         {12, 0.25}},
        {"pitch 2 from the middle", 1, false, {{2, [](AudioSource& s) { s.SetPitch(2); }}}, "111100000", {3, 0.25}},
        {"a jump ahead", 1, false, {{2, [](AudioSource& s) { s.SetTime(0.375); }}}, "11100000", {3, 0.4375}},
        {"play again starts over", 1, false, {{4, [](AudioSource& s) { s.Play(); }}}, "11111111111000", {6, 0.125}},
        {"a new clip stops the old", 1, false, {{2, [](AudioSource& s) { s.SetClip(ToneClip(0.5)); }}}, "1000", {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine engine;
        engine::Node* node = engine::Node::Create("Player");
        AudioSource* source = node->Add<AudioSource>();
        source->SetClip(ToneClip(0.5));
        source->SetPitch(c.pitch);
        source->SetLoop(c.loop);
        source->Play();
        std::string seen;
        for (int frame = 1; frame <= static_cast<int>(std::string(c.playing).size()); ++frame) {
            engine.Step(DT);
            // Actions run after the step but before sampling, so their effect shows in the same
            // frame's character. In the pause case frame 2 already reads 0 with the place held at
            // 0.125; UnPause makes frame 6 read 1, and the remaining 0.375 s takes six more steps,
            // ending on frame 12.
            for (auto& [at, action] : c.actions)
                if (at == frame) action(*source);
            seen += source->IsPlaying() ? '1' : '0';
            if (c.timeAt.first == frame) {
                // Read after the actions as well. With pitch 2 set after frame 2, the time goes
                // from 0.125 to 0.25 in one step.
                EXPECT_NEAR(source->GetTime(), c.timeAt.second, 1e-9) << "frame " << frame;
            }
        }
        EXPECT_EQ(seen, c.playing);
    }
}

TEST(AudioSourceTiming, DisablingOrDestroyingStopsAndClipsThatDoNotDecodeNeverPlay) {
    test::LogCapture logs;
    engine::Engine engine;
    engine::Node* node = engine::Node::Create("Player");
    AudioSource* source = node->Add<AudioSource>();
    source->SetClip(ToneClip(0.5));
    source->Play();
    engine.Step(DT);
    node->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    // Reactivating the node does not resume the sound; it would take another Play.
    node->SetActive(true);
    EXPECT_FALSE(source->IsPlaying());

    auto junk = std::make_shared<AudioClip>("junk", "mp3", "this is not audio");
    source->SetClip(junk);
    source->Play();
    // The second Play is deliberate: it would add another error line if the failure were not
    // remembered. GetLength below is also called before the lines are counted.
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(junk->GetLength(), 0);
    int errors = 0;
    // Counts only error lines that quote the clip's name, so unrelated log output does not affect
    // the result.
    for (auto& line : logs.Lines())
        errors += line.level == engine::LogLevel::Error && line.text.find("\"junk\"") != std::string::npos;
    EXPECT_EQ(errors, 1) << "a clip that does not decode is reported once";

    // Playing with no clip set must be harmless and leave the source stopped.
    source->SetClip(nullptr);
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
}

TEST(AudioSourceTiming, TemplatesSetTheFieldsByName) {
    engine::RegisterEngineComponents();
    const auto* info = engine::ComponentRegistry::Find("AudioSource");
    // Fatal, because the loop below dereferences info.
    ASSERT_NE(info, nullptr);
    for (const char* field : {"clip", "loop", "volume", "pitch"}) EXPECT_NE(info->FindField(field), nullptr) << field;
}

}  // namespace hearth::engine_audio_test
