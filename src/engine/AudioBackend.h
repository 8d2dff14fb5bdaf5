#pragma once
// What sounds come out of: a decoder for clip bytes and a set of voices playing decoded samples.
// The audio system owns one backend; audio sources start, change and end voices through it.
//
// Timing is not the backend's: a source decides from the engine clock when its clip has ended
// (AudioSource.h), so every backend answers "is it playing" the same way. A voice is a handle;
// operations on a voice that is gone do nothing.
//
// Main thread only (a mixing backend mixes on its own audio thread behind this interface).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/AudioPcm.h"

namespace hearth::engine {

using VoiceId = std::uint64_t;  // 0: no voice

struct VoiceStart {
    double offset = 0;  // seconds into the clip (pitch 1)
    double pitch = 1;   // playback rate; other than 1 the samples are resampled first
    float volume = 1;   // 0..1
    bool loop = false;  // start over at the end, without the source's help
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // One line for the boot log: which backend, device and format.
    virtual std::string Describe() const = 0;
    // A number that tells this backend's decodes apart from every other's (process-wide).
    virtual unsigned long long DecoderId() const = 0;
    // Decodes a wav, ogg or mp3 file (by its bytes; `format` is the file's extension, a hint)
    // into this backend's output format; null with `error` set when it cannot.
    virtual std::shared_ptr<const AudioPcm> Decode(const std::string& bytes, const std::string& format,
                                                   std::string& error) = 0;

    // Starts a voice; 0 when none could start.
    virtual VoiceId Play(std::shared_ptr<const AudioPcm> pcm, const VoiceStart& start) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual void Pause(VoiceId voice) = 0;
    virtual void Resume(VoiceId voice) = 0;
    // Silences the voice now and forgets it.
    virtual void Stop(VoiceId voice) = 0;
    // Forgets the voice but lets it sound to its end (a source whose clip time is up: the mixer
    // may be a few milliseconds behind the engine clock).
    virtual void Release(VoiceId voice) = 0;
    // Once a frame: frees what finished voices held.
    virtual void Update() {}
};

}  // namespace hearth::engine
