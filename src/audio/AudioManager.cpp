#include "audio/AudioManager.h"

#include "app/AppFacade.h"
#include "assets/AssetManager.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Preferences.h"
#include "app/Util.h"

namespace hearth {

using engine::AudioClip;
using engine::AudioSource;

namespace {

std::vector<std::string> SplitSet(const std::string& set) {
    std::vector<std::string> tracks;
    std::size_t from = 0;
    for (;;) {
        std::size_t bar = set.find('|', from);
        tracks.push_back(set.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) return tracks;
        from = bar + 1;
    }
}

bool ReadSwitch(const char* key) { return engine::Preferences::Shared().GetInt(key, 1) == 1; }
void WriteSwitch(const char* key, bool on) { engine::Preferences::Shared().SetInt(key, on ? 1 : 0); }

}  // namespace

void AudioManager::OnEnable() {
    if (mActivated) return;
    mActivated = true;
    audio = GetNode()->Add<AudioSource>();
    dict.clear();
    loops.clear();
    queue.clear();
    menable = ReadSwitch(MUSIC_SET);
    senable = ReadSwitch(SOUND_SET);
}

AudioSource* AudioManager::MusicPlayer() const { return audio.Get(); }

bool AudioManager::IsMusicRunning() const {
    engine::Engine* engine = engine::Engine::Current();
    return musicTask && engine && engine->Tasks().IsRunning(musicTask);
}

// Clips ------------------------------------------------------------------------------------------

std::shared_ptr<AudioClip> AudioManager::Load(const std::string& path) {
    if (auto it = dict.find(path); it != dict.end()) return it->second;
    AssetManager* assets = AppFacade::Instance().GetManager<AssetManager>();
    if (!assets) {
        Util::LogError("AudioManager: no AssetManager to load \"" + path + "\"");
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip = assets->LoadAudioClip(path);  // logs why it failed
    if (clip) dict[path] = clip;
    return clip;
}

engine::Task AudioManager::Play(PlayerRef player, std::shared_ptr<AudioClip> clip, std::function<void()> done) {
    AudioSource* source = player.Get();
    if (!clip || !source) {
        if (done) done();
        co_return;
    }
    source->SetClip(clip);
    source->Play();
    co_await engine::WaitRealSeconds(clip->GetLength() / source->GetPitch());
    if (done) done();
}

// Music ------------------------------------------------------------------------------------------

void AudioManager::EndMusicTask() {
    if (musicTask) StopTask(musicTask);
    musicTask = {};
}

engine::Task AudioManager::PlayTracks(std::vector<std::string> tracks, std::string set) {
    std::size_t index = 0;
    std::size_t silent = 0;  // tracks in a row that played nothing
    for (;;) {
        std::shared_ptr<AudioClip> clip = Load(tracks[index]);
        const bool sounds = clip && clip->GetLength() > 0;
        co_await Play(audio, clip, nullptr);
        silent = sounds ? 0 : silent + 1;
        if (silent >= tracks.size()) {
            Util::LogWarning("AudioManager: no track of the music set \"" + set + "\" plays; the set stops");
            musicTask = {};
            co_return;
        }
        index = (index + 1) % tracks.size();
    }
}

void AudioManager::PlayMusicSet(const std::string& set) {
    backup = music;
    music = set;
    if (!menable) return;
    EndMusicTask();
    musicTask = StartTask(PlayTracks(SplitSet(set), set));
}

void AudioManager::PauseMusic() {
    EndMusicTask();
    if (AudioSource* player = audio.Get()) player->Pause();
}

void AudioManager::StopMusic() {
    EndMusicTask();
    if (AudioSource* player = audio.Get()) player->Stop();
}

void AudioManager::BackMusic() {
    if (backup) PlayMusicSet(std::string(*backup));
}

// Sounds -----------------------------------------------------------------------------------------

void AudioManager::Add(const std::string& key, AudioSource* player) { loops[key] = player; }

AudioSource* AudioManager::Get(const std::string& key) const {
    auto it = loops.find(key);
    return it == loops.end() ? nullptr : it->second.Get();
}

AudioSource* AudioManager::CreatePlayer() {
    engine::Node* node = engine::Node::Create(PLAYER_NAME, GetNode());
    return node->Add<AudioSource>();
}

AudioSource* AudioManager::GetPlayer() {
    while (!queue.empty()) {
        AudioSource* player = queue.front().Get();
        queue.pop_front();
        if (player) return player;  // a player destroyed from outside is skipped
    }
    return CreatePlayer();
}

void AudioManager::DelPlayer(AudioSource* player) {
    if (!player) return;
    if (player->IsPlaying()) player->Stop();
    player->SetLoop(false);
    queue.push_back(player);
}

void AudioManager::PlaySound(const std::string& path) { PlaySound(path, 1.0f); }

void AudioManager::PlaySound(const std::string& path, float volume) {
    if (!isInit || !senable) return;
    AudioSource* player = GetPlayer();
    player->SetVolume(volume);
    std::shared_ptr<AudioClip> clip = Load(path);
    PlayerRef ref(player);
    StartTask(Play(ref, clip, [this, ref] { DelPlayer(ref.Get()); }));
}

void AudioManager::PlayLoopSound(const std::string& key, const std::string& path) {
    AudioSource* player = Get(key);
    if (!player) {
        player = GetPlayer();
        player->SetLoop(true);
        player->SetVolume(senable ? 1.0f : 0.0f);
        Add(key, player);
    }
    std::shared_ptr<AudioClip> clip = Load(path);
    if (!clip) {
        loops.erase(key);
        DelPlayer(player);
        return;
    }
    StartTask(Play(player, clip, nullptr));
}

void AudioManager::StopLoopSound(const std::string& key) {
    auto it = loops.find(key);
    if (it == loops.end()) return;
    AudioSource* player = it->second.Get();
    loops.erase(it);
    DelPlayer(player);
}

// Switches ---------------------------------------------------------------------------------------

void AudioManager::SEnable(bool value) {
    if (value != senable)
        for (auto& [key, ref] : loops)
            if (AudioSource* player = ref.Get()) player->SetVolume(value ? 1.0f : 0.0f);
    senable = value;
    WriteSwitch(SOUND_SET, value);
}

void AudioManager::MEnable(bool value) {
    menable = value;
    WriteSwitch(MUSIC_SET, value);
    if (value) {
        if (music) PlayMusicSet(std::string(*music));
    } else {
        StopMusic();
    }
}

}  // namespace hearth
