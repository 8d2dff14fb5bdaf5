#pragma once
// The audio backends over SDL_mixer. Both decode clips with SDL_mixer (wav, ogg, mp3) into the
// mixer's output format, so clip lengths are the same whichever serves:
// - the mixer backend plays voices on the mixer's channels, on the audio driver SDL picks (or
//   the one SDL_AUDIODRIVER names: "disk" writes the mix to SDL_DISKAUDIOFILE);
// - the silent backend opens the mixer on SDL's "dummy" driver for decoding only and plays
//   nothing: headless runs, tests and machines without a sound device.
// The mixer is process-wide: one of these may be open at a time (a second Create fails).
// Main thread only; SDL_mixer mixes on SDL's audio thread.
#include <memory>
#include <string>

#include "engine/AudioBackend.h"

namespace hearth::engine {

class SdlAudioBackend {
public:
    // The mixer on the platform's audio device; null with `error` set when it cannot open.
    static std::unique_ptr<AudioBackend> CreateMixer(std::string& error);
    // Decoding only, silent. When even the dummy driver cannot open, `error` says why and the
    // backend decodes nothing (DecoderId 0): every clip then reads as empty.
    static std::unique_ptr<AudioBackend> CreateSilent(std::string& error);
};

}  // namespace hearth::engine
