// What Lua reaches: the audio manager through LuaHelper, PlaySound's two forms, the click
// sound's path, the switches, and the engine's audio source playing a clip from a bundle.
#include <gtest/gtest.h>

#include "AudioFixture.h"

namespace hearth::audio_test {

// The switch changes near the end carry over into the lines after them, so their order matters:
// the loop at the bottom is silent only because sound was turned off above it.
TEST_F(AudioTest, LuaReachesTheManagerAndItsMembers) {
    audio->Initialize();
    Run("mgr = LuaHelper.GetAudioManager()");
    EXPECT_EQ(Eval("mgr == LuaHelper.GetAudioManager()"), "true");
    EXPECT_EQ(Eval("mgr.CLICK_SOUND"), "Audio/Sound/UI_dianji.mp3");
    // ErrorOf gives the message of a failed chunk and "" for a clean run, so a non-empty text
    // means the constant refuses assignment.
    EXPECT_NE(ErrorOf("mgr.CLICK_SOUND = 'x'"), "");

    struct Case {
        const char* call;
        const char* error;  // "" when it plays
        float volume;
    };
    const Case cases[] = {
        {"mgr:PlaySound(mgr.CLICK_SOUND)", "", 1.0f},
        {"mgr:PlaySound(mgr.CLICK_SOUND, 0.25)", "", 0.25f},
        {"mgr:PlaySound()", "invalid arguments to method: AudioManager.PlaySound", 0},
        {"mgr:PlaySound(mgr.CLICK_SOUND, 'loud')", "invalid arguments to method: AudioManager.PlaySound", 0},
        {"mgr:PlaySound(1, 2, 3)", "invalid arguments to method: AudioManager.PlaySound", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // No frame is stepped inside this loop, so the clicks of earlier rows are still sounding
        // and each call that plays needs a player of its own.
        const std::size_t before = Players().size();
        std::string error = ErrorOf(c.call);
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(Players().size(), before);
            continue;
        }
        EXPECT_EQ(error, "");
        ASSERT_EQ(Players().size(), before + 1);
        AudioSource* player = SourceOf(Players().back());
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_FLOAT_EQ(player->GetVolume(), c.volume);
        // MP3 data comes in whole frames with encoder padding, so the decoded length is only near
        // 0.1 s.
        EXPECT_NEAR(player->GetClip()->GetLength(), 0.1, 0.06) << "the click decodes as MP3";
    }

    Run("mgr.SEnable = false; mgr.MEnable = false");
    EXPECT_FALSE(audio->SEnable());
    EXPECT_FALSE(audio->MEnable());
    EXPECT_EQ(Eval("mgr.SEnable"), "false");
    // No other set was remembered before this one, so BackMusic has nothing to swap in and a|b
    // stays.
    Run("mgr.MEnable = true; mgr:PlayMusicSet('Audio/Music/a.wav|Audio/Music/b.wav'); mgr:BackMusic()");
    EXPECT_EQ(audio->Music().value_or(""), MusicSet("a|b"));
    Run("mgr:PlayLoopSound('rain', 'Audio/Music/c.wav')");
    EXPECT_FLOAT_EQ(audio->LoopPlayer("rain")->GetVolume(), 0.0f);
    Run("mgr:StopLoopSound('rain')");
    EXPECT_EQ(audio->LoopPlayer("rain"), nullptr);
}

TEST_F(AudioTest, LuaPlaysAClipOnAnAudioSource) {
    Run(R"(
        node = Engine.Node.New("Speaker")
        source = node:AddComponent("AudioSource")
        source.clip = LuaHelper.GetAssetManager():LoadAudioClip("Audio/Music/a.wav")
        source.pitch = 2
        source:Play()
    )");
    EXPECT_EQ(Eval("source.clip.length"), "0.5");
    EXPECT_EQ(Eval("source.clip.channels .. ' ' .. source.clip.frequency"), "2 44100");
    EXPECT_EQ(Eval("source.isPlaying"), "true");
    // Two frames of 0.0625 s at pitch 2 move the clip 2 × 0.0625 × 2 = 0.25 s; two more reach its
    // end at 0.5 s, where it stops without the loop flag.
    Steps(2);
    EXPECT_EQ(Eval("source.time"), "0.25");
    Steps(2);
    EXPECT_EQ(Eval("source.isPlaying"), "false");
    Run("source.loop = true; source.volume = 3; source:Play()");
    EXPECT_EQ(Eval("source.volume"), "1");
    // Ten frames cover 1.25 s of clip time, two and a half passes, so only looping can keep it
    // playing.
    Steps(10);
    EXPECT_EQ(Eval("source.isPlaying"), "true");
    Run("source:Pause()");
    EXPECT_EQ(Eval("source.isPlaying"), "false");
    Run("source:UnPause()");
    EXPECT_EQ(Eval("source.isPlaying"), "true");
    Run("source:Stop()");
    // Stop also rewinds, which is why the time reads 0.
    EXPECT_EQ(Eval("tostring(source.isPlaying) .. ' ' .. source.time"), "false 0");
    EXPECT_NE(ErrorOf("source.isPlaying = true"), "");
}

}  // namespace hearth::audio_test
