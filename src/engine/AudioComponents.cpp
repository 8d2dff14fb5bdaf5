// Registers the audio source with its template fields.
#include "engine/AudioSource.h"
#include "engine/ComponentFields.h"

namespace hearth::engine {

void RegisterAudioComponents() {
    ComponentRegistry::Register<AudioSource>("AudioSource", {
                                                                fields::AssetRef("clip", &AudioSource::SetClip),
                                                                fields::Setter("loop", &AudioSource::SetLoop),
                                                                fields::Setter("volume", &AudioSource::SetVolume),
                                                                fields::Setter("pitch", &AudioSource::SetPitch),
                                                            });
}

}  // namespace hearth::engine
