#pragma once
// The booted host (the Lua host's fixture) with the audio manager of "Preload", a fresh
// preferences store, and real bundles of tones: "Audio/Music/{a,b,c}.wav" of 0.5, 0.25 and
// 0.75 s and the click sound as a real MP3 (encoded by ffmpeg). Frames step by STEP seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToneKit.h"
#include "app/AppFacade.h"
#include "assets/AssetManager.h"
#include "audio/AudioManager.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/BundleWriter.h"
#include "engine/AssetBundleManifest.h"
#include "engine/Node.h"
#include "engine/Preferences.h"
#include "engine/Time.h"
#include "script/ScriptFixture.h"

namespace hearth::audio_test {

using engine::AudioSource;
using engine::Preferences;

// The path of a music clip by its short name.
inline std::string Music(const std::string& name) { return "Audio/Music/" + name + ".wav"; }
// A set of short names ("a|b") as paths.
inline std::string MusicSet(const std::string& names) {
    std::string out;
    std::size_t from = 0;
    for (;;) {
        std::size_t bar = names.find('|', from);
        out += Music(names.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) return out;
        out += "|";
        from = bar + 1;
    }
}

class AudioTest : public script_test::ScriptTest {
protected:
    static constexpr double STEP = 0.0625;  // exact in binary
    static constexpr double A = 0.5, B = 0.25, C = 0.75;

    void SetUp() override {
        ScriptTest::SetUp();
        Preferences::Shared().Open(PrefsPath());
        WriteBundles();
        assets = AppFacade::Instance().GetManager<AssetManager>();
        ASSERT_NE(assets, nullptr);
        assets->Initialize();
        Restart();
    }

    std::string PrefsPath() const { return (data.Path() / "prefs").string(); }

    void WriteBundles() {
        const std::string folder = AppConst::AssetsPath();
        std::filesystem::create_directories(folder);
        auto write = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& items,
                         engine::AssetType type) {
            engine::BundleWriter w;
            for (auto& [path, bytes] : items) ASSERT_TRUE(w.Add(path, type, bytes)) << path;
            std::string error;
            ASSERT_TRUE(w.Write(folder + name, &error)) << error;
        };
        using engine::AssetType;
        auto tone = [](double seconds, double hz) { return test::WavBytes(test::Tone(seconds, hz)); };
        write("assetconfig.ab", {{"AssetConfig", "Audio|3"}}, AssetType::TextAsset);
        write("index.ab",
              {{"AssetBundleManifest",
                engine::AssetBundleManifest(std::map<std::string, std::vector<std::string>>{}).ToJson()}},
              AssetType::Manifest);
        write("audio_music.ab", {{Music("a"), tone(A, 440)}, {Music("b"), tone(B, 550)}, {Music("c"), tone(C, 660)}},
              AssetType::AudioClip);
        std::string click = test::ToneFile("mp3", 0.1, 880, data.Path() / "encode");
        ASSERT_FALSE(click.empty()) << "ffmpeg could not encode the click";
        write("audio_sound.ab", {{AudioManager::CLICK_SOUND, click}, {"Audio/Sound/s.wav", tone(A, 330)}},
              AssetType::AudioClip);
    }

    // What a new run sees: the store written and read back from disk, and a new manager made
    // as "Preload" makes it (not initialized yet).
    AudioManager* Restart() {
        Preferences::Shared().Save();
        Preferences::Shared().Open(PrefsPath());
        AppFacade::Instance().RemoveManager<AudioManager>();
        engine.Step(STEP);
        audio = AppFacade::Instance().AddManager<AudioManager>();
        return audio;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(STEP);
    }

    // The short name of the clip the music player is sounding, or "".
    std::string Sounding() const {
        AudioSource* player = audio->MusicPlayer();
        if (!player || !player->IsPlaying() || !player->GetClip()) return "";
        return player->GetClip()->GetName();
    }

    // The "AudioPlayer" nodes under the manager's node.
    std::vector<engine::Node*> Players() const {
        std::vector<engine::Node*> out;
        engine::Node* main = audio->GetNode();
        for (std::size_t i = 0; i < main->GetChildCount(); ++i)
            if (main->GetChild(i)->GetName() == AudioManager::PLAYER_NAME) out.push_back(main->GetChild(i));
        return out;
    }
    static AudioSource* SourceOf(engine::Node* node) { return node->Get<AudioSource>(); }

    AssetManager* assets = nullptr;
    AudioManager* audio = nullptr;
};

}  // namespace hearth::audio_test
