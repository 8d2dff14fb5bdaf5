// The engine's audio as Lua sees it, under `Engine`: clips (their decoded length and layout) and
// the audio source component that plays them.
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

void RegisterEngineAudioBindings(Registry& r) {
    const std::string E = "Engine";

    r.Class<AudioClip>(E, "AudioClip", ClassKind::Shared, "Audio from a bundle (wav, ogg, mp3); length in seconds.")
        .ReadOnly<&AudioClip::GetName>("name")
        .ReadOnly<&AudioClip::GetFormat>("format")
        .ReadOnly<&AudioClip::GetLength>("length")
        .ReadOnly<&AudioClip::GetSamples>("samples")
        .ReadOnly<&AudioClip::GetFrequency>("frequency")
        .ReadOnly<&AudioClip::GetChannels>("channels");

    r.Class<AudioSource, Component>(E, "AudioSource", ClassKind::Object,
                                    "Plays a clip: volume 0..1, pitch 0.1..3, time in seconds.")
        .Variable<&AudioSource::GetClip,
                  [](AudioSource* s, std::shared_ptr<AudioClip> c) { s->SetClip(std::move(c)); }>("clip")
        .Variable<&AudioSource::GetLoop, &AudioSource::SetLoop>("loop")
        .Variable<&AudioSource::GetVolume, &AudioSource::SetVolume>("volume")
        .Variable<&AudioSource::GetPitch, &AudioSource::SetPitch>("pitch")
        .Variable<&AudioSource::GetTime, &AudioSource::SetTime>("time")
        .ReadOnly<&AudioSource::IsPlaying>("isPlaying")
        .Method<&AudioSource::Play>("Play")
        .Method<&AudioSource::Pause>("Pause")
        .Method<&AudioSource::UnPause>("UnPause")
        .Method<&AudioSource::Stop>("Stop");
}

}  // namespace hearth::lua
