#pragma once
// The audio manager: the game's background music and its sound effects, every operation called
// from Lua.
//
// Music is a set of clip paths joined by "|", played in order and over again on one dedicated
// player (`audio`, on the manager's own node) by one task that waits out each track's length ÷
// the player's pitch in real (unscaled) seconds. Sound effects play on pooled "AudioPlayer"
// nodes, children of the manager's node, that are never destroyed: a one-shot sound takes a
// player and gives it back to the back of the pool when its time is up (its task does not watch
// the player); a looping sound keeps its player under a key of the caller's until stopped. Two
// switches, music and sound, live in the preferences store under "MUSIC" and "SOUND" (1 on, 0
// off) and survive restarts.
//
// Clips come from bundles through the asset manager; loaded ones are kept by path, failed loads
// are not (the next call tries again). A music set none of whose tracks plays (missing or
// empty clips) stops after one full pass over them, with a log line, instead of passing from
// track to track without waiting.
//
// Ownership: a manager component on the facade's main node, registered under "AudioManager";
// it owns its player nodes (as their parent) and the clips in `dict`. Its tasks are its own and
// stop with it. Main thread only.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Manager.h"
#include "engine/Object.h"
#include "engine/Task.h"

namespace hearth::engine {
class AudioClip;
class AudioSource;
}  // namespace hearth::engine

namespace hearth {

class AudioManager : public Manager {
public:
    static constexpr const char* CLICK_SOUND = "Audio/Sound/UI_dianji.mp3";  // the button click
    static constexpr const char* MUSIC_SET = "MUSIC";                        // preferences key of the music switch
    static constexpr const char* SOUND_SET = "SOUND";                        // preferences key of the sound switch
    static constexpr const char* PLAYER_NAME = "AudioPlayer";

    // Remembers `set` (the previous one becomes the backup) and, while music is on, plays its
    // tracks from the first, over and over.
    void PlayMusicSet(const std::string& set);
    void PlayMusic(const std::string& path) { PlayMusicSet(path); }
    // Both end the track task; there is no resume: the next PlayMusicSet starts from track one.
    void PauseMusic();
    void StopMusic();
    // Plays the backup set, if any (the current set becomes the backup).
    void BackMusic();
    // A one-shot sound at `volume` (0..1); nothing before Initialize or while sound is off.
    void PlaySound(const std::string& path);
    void PlaySound(const std::string& path, float volume);
    // A looping sound under `key` (one player per key; a new path replaces the old clip). It
    // starts even while sound is off, at volume 0. A clip that does not load frees the key.
    void PlayLoopSound(const std::string& key, const std::string& path);
    void StopLoopSound(const std::string& key);

    bool SEnable() const { return senable; }
    // Saves the switch; a change sets every looping sound's volume to 1 or 0.
    void SEnable(bool value);
    bool MEnable() const { return menable; }
    // Saves the switch; on plays the remembered set, off stops the music.
    void MEnable(bool value);

    // State, for tools and tests.
    engine::AudioSource* MusicPlayer() const;
    const std::optional<std::string>& Music() const { return music; }
    const std::optional<std::string>& Backup() const { return backup; }
    engine::AudioSource* LoopPlayer(const std::string& key) const { return Get(key); }
    std::size_t IdlePlayers() const { return queue.size(); }
    bool IsMusicRunning() const;

protected:
    // First active: attaches the music player and reads the switches (default on; on exactly
    // when the stored value is 1).
    void OnEnable() override;

private:
    using PlayerRef = engine::WeakRef<engine::AudioSource>;

    std::shared_ptr<engine::AudioClip> Load(const std::string& path);
    void Add(const std::string& key, engine::AudioSource* player);
    engine::AudioSource* Get(const std::string& key) const;
    engine::AudioSource* CreatePlayer();
    engine::AudioSource* GetPlayer();
    void DelPlayer(engine::AudioSource* player);
    // Plays `clip` on `player` and runs `done` once clip length ÷ pitch real seconds have passed
    // (at once when there is no clip).
    engine::Task Play(PlayerRef player, std::shared_ptr<engine::AudioClip> clip, std::function<void()> done);
    // The music task: the tracks in turn, for ever (or one silent pass).
    engine::Task PlayTracks(std::vector<std::string> tracks, std::string set);
    void EndMusicTask();

    PlayerRef audio;
    std::unordered_map<std::string, std::shared_ptr<engine::AudioClip>> dict;
    std::map<std::string, PlayerRef> loops;
    std::deque<PlayerRef> queue;
    engine::TaskHandle musicTask;
    bool menable = true;
    bool senable = true;
    std::optional<std::string> music;
    std::optional<std::string> backup;
    bool mActivated = false;
};

}  // namespace hearth
