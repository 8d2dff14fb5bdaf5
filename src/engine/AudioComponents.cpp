// Registers the audio source with its template fields.
#include "engine/AudioSource.h"
#include "engine/ComponentFields.h"

namespace hearth::engine {

void RegisterAudioComponents() {
    ComponentRegistry::Register<AudioSource>(
        "AudioSource", {
                           fields::AssetRef("clip", &AudioSource::SetClip, &AudioSource::GetClip),
                           fields::Setter("loop", &AudioSource::SetLoop, &AudioSource::GetLoop),
                           fields::Setter("volume", &AudioSource::SetVolume, &AudioSource::GetVolume),
                           fields::Setter("pitch", &AudioSource::SetPitch, &AudioSource::GetPitch),
                       });
}

}  // namespace hearth::engine
