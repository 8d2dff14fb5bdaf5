// The audio manager on the silent backend with a fixed dt: the music sets and switches, the
// track timing, one-shot sounds on pooled players, and looping sounds by key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "AudioFixture.h"
#include "TestSupport.h"

namespace hearth::audio_test {

// Music and switches as a sequence of operations, each followed by what it leaves: the clip
// sounding, the remembered set and backup, and both switches.
TEST_F(AudioTest, MusicSetsBackupAndSwitchesFollowEachOperation) {
    // One row is one operation and the full state expected a frame later. Rows of a case build on
    // each other, so inserting or dropping one shifts the track timing of the rows after it.
    struct Row {
        const char* op;        // "set a|b", "back", "pause", "stop", "M0"/"M1", "S0"/"S1",
                               // "restart", "wait N" (frames), "store KEY N"
        const char* sounding;  // short clip name, "" for silence
        const char* music;     // short names, "-" for none
        const char* backup;
        bool m;
        bool s;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
    };
    // Remembering a set is separate from sounding it: with music off, "set a" stores a and stays
    // silent until "M1" plays it, which also makes a its own backup. "back" swaps the set with the
    // backup. A restart forgets both, while the switches come back from the preferences. A value
    // stored directly changes nothing in the running manager; it counts from the next restart,
    // where 2 reads as off just as 0 does.
    const Case cases[] = {
        {"fresh install, music off across a restart",
         {{"restart", "", "-", "-", true, true},
          {"M0", "", "-", "-", false, true},
          {"restart", "", "-", "-", false, true},
          {"set a", "", "a", "-", false, true},
          {"wait 3", "", "a", "-", false, true},
          {"M1", "a", "a", "a", true, true},
          {"restart", "", "-", "-", true, true}}},
        {"A, then B, then back twice",
         {{"set a", "a", "a", "-", true, true},
          {"set b", "b", "b", "a", true, true},
          {"back", "a", "a", "b", true, true},
          {"back", "b", "b", "a", true, true}}},
        {"no resume after a pause; off and on again starts the set over",
         {{"set a|b", "a", "a|b", "-", true, true},
          {"wait 8", "b", "a|b", "-", true, true},
          {"pause", "", "a|b", "-", true, true},
          {"wait 20", "", "a|b", "-", true, true},
          {"set a|b", "a", "a|b", "a|b", true, true},
          {"wait 9", "b", "a|b", "a|b", true, true},
          {"M0", "", "a|b", "a|b", false, true},
          {"M1", "a", "a|b", "a|b", true, true},
          {"stop", "", "a|b", "a|b", true, true},
          {"back", "a", "a|b", "a|b", true, true}}},
        {"switching music on with no set only stores it",
         {{"M0", "", "-", "-", false, true}, {"M1", "", "-", "-", true, true}, {"back", "", "-", "-", true, true}}},
        {"a switch is on only for a stored 1",
         {{"store MUSIC 2", "", "-", "-", true, true},
          {"store SOUND 0", "", "-", "-", true, true},
          {"restart", "", "-", "-", false, false},
          {"store MUSIC 1", "", "-", "-", false, false},
          {"restart", "", "-", "-", true, false},
          {"S1", "", "-", "-", true, true},
          {"restart", "", "-", "-", true, true}}},
    };
    // "-" passes through unchanged because the checks below use the same mark for an empty
    // optional.
    auto named = [](const char* names) { return std::string(names) == "-" ? std::string("-") : MusicSet(names); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store has to be emptied before Restart, which saves it and makes the new manager
        // from what is read back; otherwise the switches of the case before would leak into this
        // one.
        Preferences::Shared().DeleteAll();
        Restart();
        for (const Row& row : c.rows) {
            SCOPED_TRACE(row.op);
            const std::string op = row.op;
            // The argument is all that follows the first space. "store MUSIC 2" gives "MUSIC 2",
            // which its branch splits once more into the key MUSIC and the number 2.
            const std::string arg = op.find(' ') == std::string::npos ? "" : op.substr(op.find(' ') + 1);
            if (op.starts_with("set "))
                audio->PlayMusicSet(MusicSet(arg));
            else if (op == "back")
                audio->BackMusic();
            else if (op == "pause")
                audio->PauseMusic();
            else if (op == "stop")
                audio->StopMusic();
            else if (op == "M0" || op == "M1")
                audio->MEnable(op == "M1");
            else if (op == "S0" || op == "S1")
                audio->SEnable(op == "S1");
            else if (op == "restart")
                Restart();
            else if (op.starts_with("wait "))
                Steps(std::stoi(arg));
            else if (op.starts_with("store "))
                Preferences::Shared().SetInt(arg.substr(0, arg.find(' ')), std::stoi(arg.substr(arg.find(' ') + 1)));
            else
                FAIL() << "unknown op";
            // This frame counts toward the track time as well. After "set a|b" and "wait 8" a
            // total of 1 + 8 + 1 = 10 frames have passed, 0.625 s, which lies between the end of a
            // at 0.5 s and the end of b at 0.75 s, so b is sounding.
            engine.Step(STEP);
            EXPECT_EQ(Sounding(), row.sounding);
            EXPECT_EQ(audio->Music().value_or("-"), named(row.music));
            EXPECT_EQ(audio->Backup().value_or("-"), named(row.backup));
            EXPECT_EQ(audio->MEnable(), row.m);
            EXPECT_EQ(audio->SEnable(), row.s);
            // Only the switch operations begin with a capital; "set", "stop" and "store" do not
            // match. The default of -1 makes a key that was never written fail for both on and
            // off.
            if (op[0] == 'M' || op[0] == 'S') {
                const char* key = op[0] == 'M' ? AudioManager::MUSIC_SET : AudioManager::SOUND_SET;
                EXPECT_EQ(Preferences::Shared().GetInt(key, -1), op[1] == '1' ? 1 : 0) << "saved";
            }
        }
    }
}

// Each track starts when the previous one's length ÷ the music player's pitch has passed, in
// set order, over and over; missing tracks are passed over at once; the player never falls
// silent in between.
TEST_F(AudioTest, TracksFollowEachOtherAfterTheirLengthOverPitch) {
    struct Case {
        const char* set;
        float pitch;
        std::vector<std::pair<double, const char*>> starts;  // seconds after PlayMusicSet
    };
    // The pitch divides each wait: at pitch 2, c starts after (0.5 + 0.25) / 2 = 0.375 s, which is
    // 6 frames, and at pitch 0.5 the single track a repeats after 0.5 / 0.5 = 1 s. The starts all
    // fall on whole frames of 0.0625 s, which the tight tolerance below relies on; a new row must
    // keep to that. The missing track adds no time, so c follows b at 0.25 s.
    const Case cases[] = {
        {"a|b|c", 1, {{0, "a"}, {A, "b"}, {A + B, "c"}, {A + B + C, "a"}, {2 * A + B + C, "b"}}},
        {"a|b|c",
         2,
         {{0, "a"},
          {A / 2, "b"},
          {(A + B) / 2, "c"},
          {(A + B + C) / 2, "a"},
          {(2 * A + B + C) / 2, "b"},
          {(2 * A + 2 * B + C) / 2, "c"},
          {(2 * A + 2 * B + 2 * C) / 2, "a"}}},
        {"b|missing|c", 1, {{0, "b"}, {B, "c"}, {B + C, "b"}, {2 * B + C, "c"}}},
        {"a", 0.5f, {{0, "a"}, {A / 0.5, "a"}}},
    };
    test::LogCapture logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " at pitch " + std::to_string(c.pitch));
        Restart();
        audio->MusicPlayer()->SetPitch(c.pitch);
        const double start = engine::Time::UnscaledElapsed();
        audio->PlayMusicSet(MusicSet(c.set));
        // The first track starts inside PlayMusicSet, before any frame, so it is recorded by hand
        // at time 0.
        std::vector<std::pair<double, std::string>> seen{{0, Sounding()}};
        // The margin keeps the loop from ending before the frame of the last start. It lets one
        // more frame through, too short for a further start, since even b at pitch 2 lasts two
        // frames.
        const double until = c.starts.back().first + 0.01;
        while (engine::Time::UnscaledElapsed() - start < until) {
            engine.Step(STEP);
            AudioSource* player = audio->MusicPlayer();
            ASSERT_TRUE(player->IsPlaying()) << "silent at " << engine::Time::UnscaledElapsed() - start;
            // A play position of 0 marks a track that began in this frame. Comparing names would
            // miss the set with the single track a, where the same clip starts again.
            if (player->GetTime() == 0) seen.emplace_back(engine::Time::UnscaledElapsed() - start, Sounding());
        }
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the same i.
        ASSERT_EQ(seen.size(), c.starts.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_NEAR(seen[i].first, c.starts[i].first, 1e-9) << "track " << i;
            EXPECT_EQ(seen[i].second, c.starts[i].second) << "track " << i;
        }
        audio->StopMusic();
    }
}

// Missing tracks are passed over without waiting, so a set made up only of them would go round
// without end if a full pass with nothing played did not stop the music.
TEST_F(AudioTest, ASetOfTracksThatNeverPlayStopsAfterOnePass) {
    test::LogCapture logs;
    audio->PlayMusicSet(MusicSet("x|y|z"));
    Steps(3);
    EXPECT_FALSE(audio->IsMusicRunning());
    EXPECT_EQ(Sounding(), "");
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Warn, "no track of the music set"));
    int tried = 0;
    // Each matching log line adds 1, as the comparison converts to 0 or 1.
    for (auto& t : logs.Texts()) tried += t.find("Audio/Music/x.wav") != std::string::npos;
    EXPECT_GE(tried, 1);
    // Failed loads are not kept: the next request asks the asset manager again.
    logs.Clear();
    audio->PlayMusicSet(MusicSet("x"));
    EXPECT_TRUE(logs.Contains("Audio/Music/x.wav"));
    EXPECT_EQ(audio->Music().value_or(""), MusicSet("x")) << "the set is still remembered";
}

// The fixture leaves the manager uninitialized, so the first request comes too early. Requests
// that are refused are dropped, not queued: after the switch goes on, only the one new sound has a
// player.
TEST_F(AudioTest, OneShotsWaitForInitializationAndTheSoundSwitch) {
    audio->PlaySound("Audio/Sound/s.wav");
    EXPECT_TRUE(Players().empty()) << "not initialized yet";
    audio->Initialize();
    audio->SEnable(false);
    audio->PlaySound("Audio/Sound/s.wav", 0.5f);
    EXPECT_TRUE(Players().empty()) << "sound off";
    audio->SEnable(true);
    audio->PlaySound("Audio/Sound/s.wav", 0.5f);
    ASSERT_EQ(Players().size(), 1u);
    EXPECT_TRUE(SourceOf(Players()[0])->IsPlaying());
    EXPECT_FLOAT_EQ(SourceOf(Players()[0])->GetVolume(), 0.5f);
    EXPECT_FALSE(SourceOf(Players()[0])->GetLoop());
}

TEST_F(AudioTest, OverlappingOneShotsReusePlayersInTheOrderTheyWereFreed) {
    audio->Initialize();
    // Ten sounds of three lengths: they end in the order b (0.25 s), a (0.5 s), c (0.75 s),
    // and among equals in the order they started.
    const char* names[] = {"c", "a", "b"};
    // The names repeat in threes, so c plays on players 0, 3, 6 and 9, a on 1, 4 and 7, and b on
    // 2, 5 and 8.
    for (int i = 0; i < 10; ++i) audio->PlaySound(Music(names[i % 3]));
    std::vector<engine::Node*> players = Players();
    ASSERT_EQ(players.size(), 10u);
    for (auto* p : players) EXPECT_TRUE(SourceOf(p)->IsPlaying());

    // A player stopped early still goes back only when its sound's time is up.
    SourceOf(players[0])->Stop();
    Steps(4);  // 0.25 s
    // Only the three b players are back. Player 0 is silent already but stays reserved for the
    // 0.75 s of its c.
    EXPECT_EQ(audio->IdlePlayers(), 3u);
    Steps(8);  // 0.75 s
    EXPECT_EQ(audio->IdlePlayers(), 10u);

    std::vector<std::size_t> taken;
    for (int i = 0; i < 10; ++i) {
        audio->PlaySound("Audio/Sound/s.wav");
        // No frame passes here, so players taken earlier are still playing; the one playing but
        // not yet listed is the one this request took.
        for (std::size_t p = 0; p < players.size(); ++p)
            if (SourceOf(players[p])->IsPlaying() && std::find(taken.begin(), taken.end(), p) == taken.end())
                taken.push_back(p);
    }
    // The player freed first is taken first: the b players, then the a players, then the c
    // players. Player 0 leads the last group in spite of its early stop.
    EXPECT_EQ(taken, (std::vector<std::size_t>{2, 5, 8, 1, 4, 7, 0, 3, 6, 9}));
    EXPECT_EQ(Players().size(), 10u) << "no new player while the pool has one";
    // All ten are busy now, so this request has to add an eleventh.
    audio->PlaySound("Audio/Sound/s.wav");
    EXPECT_EQ(Players().size(), 11u);
}

// One player passes through the whole test: held by "rain", returned to the pool, taken by "wind"
// and returned again. That is why the pointer from the first lookup can be compared to the end and
// the node count stays at 1.
TEST_F(AudioTest, ALoopKeyKeepsOnePlayerAndAMissingClipFreesIt) {
    audio->PlayLoopSound("rain", Music("a"));  // before Initialize: loops do not wait for it
    AudioSource* rain = audio->LoopPlayer("rain");
    ASSERT_NE(rain, nullptr);
    EXPECT_TRUE(rain->GetLoop());
    EXPECT_EQ(rain->GetClip()->GetName(), "a");
    // Ten frames are 0.625 s, longer than a, so the key must hold its player beyond one length of
    // the clip before the clip is changed.
    Steps(10);
    audio->PlayLoopSound("rain", Music("b"));
    EXPECT_EQ(audio->LoopPlayer("rain"), rain);
    EXPECT_EQ(rain->GetClip()->GetName(), "b");
    // 40 frames are 2.5 s, ten lengths of b.
    Steps(40);
    EXPECT_TRUE(rain->IsPlaying()) << "the loop flag keeps it going after its task";
    EXPECT_EQ(Players().size(), 1u);

    audio->StopLoopSound("rain");
    EXPECT_EQ(audio->LoopPlayer("rain"), nullptr);
    EXPECT_FALSE(rain->IsPlaying());
    // The flag must be cleared before the player is reused, or a one-shot taking it from the pool
    // would repeat.
    EXPECT_FALSE(rain->GetLoop());
    EXPECT_EQ(audio->IdlePlayers(), 1u);

    audio->PlayLoopSound("wind", Music("a"));
    EXPECT_EQ(audio->LoopPlayer("wind"), rain) << "taken from the pool";
    audio->PlayLoopSound("wind", Music("missing"));
    EXPECT_EQ(audio->LoopPlayer("wind"), nullptr) << "a missing clip frees the key";
    EXPECT_FALSE(rain->IsPlaying()) << "and ends the loop that was under it";
    EXPECT_EQ(audio->IdlePlayers(), 1u);
    // For a key that held nothing, a failed load must neither use up the idle player nor leave an
    // extra one behind.
    audio->PlayLoopSound("fog", Music("missing"));
    EXPECT_EQ(audio->LoopPlayer("fog"), nullptr);
    EXPECT_EQ(audio->IdlePlayers(), 1u);
    EXPECT_EQ(Players().size(), 1u);
}

// Unlike one-shots, which are skipped while sound is off, loops keep running at volume 0, so they
// can be heard again as soon as it is on.
TEST_F(AudioTest, SoundOffMutesLoopsAndOnRestoresFullVolume) {
    audio->PlayLoopSound("rain", Music("a"));
    AudioSource* rain = audio->LoopPlayer("rain");
    ASSERT_NE(rain, nullptr);
    EXPECT_FLOAT_EQ(rain->GetVolume(), 1.0f);
    rain->SetVolume(0.3f);

    audio->SEnable(false);
    EXPECT_FLOAT_EQ(rain->GetVolume(), 0.0f);
    Steps(20);
    EXPECT_TRUE(rain->IsPlaying()) << "muted, not stopped";
    // Setting the volume by hand while sound is off shows whether the repeated SEnable(false)
    // writes to the loops again. It must not: only a real change of the switch touches them.
    rain->SetVolume(0.4f);
    audio->SEnable(false);
    EXPECT_FLOAT_EQ(rain->GetVolume(), 0.4f) << "no change, no volume change";
    audio->PlayLoopSound("wind", Music("b"));
    EXPECT_FLOAT_EQ(audio->LoopPlayer("wind")->GetVolume(), 0.0f) << "a loop started while off is silent";
    EXPECT_TRUE(audio->LoopPlayer("wind")->IsPlaying());

    // Rain goes from 0.4 to 1, not back to the 0.3 it had before the mute, and wind, which started
    // silent, rises to 1 with it.
    audio->SEnable(true);
    EXPECT_FLOAT_EQ(rain->GetVolume(), 1.0f) << "on means 1, not the volume before";
    EXPECT_FLOAT_EQ(audio->LoopPlayer("wind")->GetVolume(), 1.0f);
    EXPECT_EQ(Preferences::Shared().GetInt(AudioManager::SOUND_SET, -1), 1);
}

}  // namespace hearth::audio_test
