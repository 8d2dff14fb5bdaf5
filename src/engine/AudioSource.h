#pragma once
// A player of one audio clip on a scene node: clip, play, pause, stop, loop, volume, pitch,
// is-playing and the play position.
//
// Timing comes from the engine clock (unscaled time, Time::UnscaledElapsed), not from the sound
// device: a clip plays for its length divided by the pitch, so a window, a headless run and a
// --fixed-dt run give the same IsPlaying answers frame by frame. The audio backend only makes
// the sound (AudioBackend.h); when the clock says the clip is over, the source lets its voice go.
//
// Units: seconds (time, length); volume 0..1; pitch is a rate, clamped to MIN_PITCH..MAX_PITCH.
// Ownership: a component, owned by its node; holds its clip (shared). Disabling or destroying it
// stops the sound. Main thread only.
#include <memory>

#include "engine/AudioBackend.h"
#include "engine/Component.h"

namespace hearth::engine {

class AudioClip;
class AudioSystem;

class AudioSource : public Component {
public:
    static constexpr float MIN_PITCH = 0.1f;
    static constexpr float MAX_PITCH = 3.0f;

    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& GetClip() const { return mClip; }
    // A new clip stops the old one.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool GetLoop() const { return mLoop; }
    void SetLoop(bool loop);
    float GetVolume() const { return mVolume; }
    void SetVolume(float volume);
    float GetPitch() const { return mPitch; }
    void SetPitch(float pitch);

    // Plays the clip from the start (or from a time set while stopped). Nothing happens without a
    // clip, or with one that does not decode.
    void Play();
    // Holds the position; UnPause goes on from it, Play starts over.
    void Pause();
    void UnPause();
    void Stop();
    // Playing and not paused: for a clip that does not loop, until length ÷ pitch seconds of
    // engine time have passed since it started.
    bool IsPlaying() const;
    bool IsPaused() const { return mState == State::Paused; }
    // Seconds into the clip (pitch 1); 0 when stopped. Setting it while playing jumps there.
    double GetTime() const;
    void SetTime(double seconds);

    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class State { Stopped, Playing, Paused };

    // Clip seconds at engine time `now`, not wrapped.
    double PositionAt(double now) const;
    // The engine time at which the current pass over the clip ends.
    double EndTime() const;
    double Length() const;
    // Starts a voice at `offset` clip seconds from now; the clock starts there too.
    void StartVoice(double offset);
    void EndVoice(bool letRing);
    AudioBackend* VoiceBackend() const;

    std::shared_ptr<AudioClip> mClip;
    bool mLoop = false;
    float mVolume = 1.0f;
    float mPitch = 1.0f;

    State mState = State::Stopped;
    double mStartPos = 0;   // clip seconds at mStartTime (or the held position)
    double mStartTime = 0;  // engine unscaled seconds
    double mLength = 0;     // of the clip being played
    VoiceId mVoice = 0;
    bool mVoiceLoops = false;              // the backend loops it by itself
    unsigned long long mVoiceDecoder = 0;  // the backend that owns mVoice
};

// Registers AudioSource with the component registry (template fields: clip, loop, volume,
// pitch); called with the engine's own component types.
void RegisterAudioComponents();

}  // namespace hearth::engine
