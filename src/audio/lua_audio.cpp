// The audio manager as Lua sees it: AudioManager, in the order of its Lua member list.
#include "audio/AudioManager.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

void RegisterAudioBindings(Registry& r) {
    r.Class<AudioManager, Manager>("", "AudioManager", ClassKind::Object,
                                   "Music sets, one-shot and looping sounds, and the music and sound switches.")
        .Method<[](AudioManager* m, const std::string& path) { m->PlayMusic(path); }>("PlayMusic")
        .Method<&AudioManager::PlayMusicSet>("PlayMusicSet")
        .Method<&AudioManager::PauseMusic>("PauseMusic")
        .Method<&AudioManager::StopMusic>("StopMusic")
        .Method<&AudioManager::BackMusic>("BackMusic")
        .MethodOverloads<[](AudioManager* m, const std::string& path) { m->PlaySound(path); },
                         [](AudioManager* m, const std::string& path, float volume) { m->PlaySound(path, volume); }>(
            "PlaySound")
        .Method<&AudioManager::PlayLoopSound>("PlayLoopSound")
        .Method<&AudioManager::StopLoopSound>("StopLoopSound")
        .ReadOnly<[] { return std::string(AudioManager::CLICK_SOUND); }>("CLICK_SOUND")
        .Variable<[](AudioManager* m) { return m->SEnable(); }, [](AudioManager* m, bool v) { m->SEnable(v); }>(
            "SEnable")
        .Variable<[](AudioManager* m) { return m->MEnable(); }, [](AudioManager* m, bool v) { m->MEnable(v); }>(
            "MEnable");
}

}  // namespace hearth::lua
