#include "engine/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioClip.h"
#include "engine/AudioSystem.h"
#include "engine/Time.h"

namespace hearth::engine {

namespace {
// The task scheduler's own tolerance, so that a task waiting out a clip's length and the clip
// itself agree on the frame in which it ends.
constexpr double EPSILON = 1e-9;
// A start this close to the clip's beginning is the beginning (and may loop in the mixer).
constexpr double START_SNAP = 1e-3;

double Now() { return Time::UnscaledElapsed(); }
}  // namespace

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

double AudioSource::Length() const { return mClip ? mClip->GetLength() : 0.0; }

double AudioSource::PositionAt(double now) const {
    return mState == State::Playing ? mStartPos + (now - mStartTime) * mPitch : mStartPos;
}

double AudioSource::EndTime() const { return mStartTime + (mLength - mStartPos) / mPitch; }

AudioBackend* AudioSource::VoiceBackend() const {
    if (!mVoice) return nullptr;
    AudioSystem* audio = AudioSystem::Current();
    if (!audio) return nullptr;
    AudioBackend& backend = audio->Backend();
    return backend.DecoderId() == mVoiceDecoder ? &backend : nullptr;
}

void AudioSource::StartVoice(double offset) {
    if (offset < START_SNAP) offset = 0;
    mStartPos = offset;
    mStartTime = Now();
    mVoice = 0;
    mVoiceLoops = false;
    AudioSystem* audio = AudioSystem::Current();
    if (!audio || !mClip) return;
    AudioBackend& backend = audio->Backend();
    VoiceStart start;
    start.offset = offset;
    start.pitch = mPitch;
    start.volume = mVolume;
    start.loop = mLoop && offset == 0;
    mVoice = backend.Play(mClip->Decoded(), start);
    mVoiceDecoder = backend.DecoderId();
    mVoiceLoops = mVoice != 0 && start.loop;
}

void AudioSource::EndVoice(bool letRing) {
    if (AudioBackend* backend = VoiceBackend()) {
        if (letRing)
            backend->Release(mVoice);
        else
            backend->Stop(mVoice);
    }
    mVoice = 0;
    mVoiceLoops = false;
}

// Ends a pass that the clock says is over: a clip that does not loop stops (its voice rings out),
// a looping one starts its next pass.
void AudioSource::OnUpdate() {
    if (mState != State::Playing || mLength <= 0) return;
    const double now = Now();
    if (now + EPSILON < EndTime()) return;
    if (!mLoop) {
        EndVoice(true);
        mState = State::Stopped;
        mStartPos = 0;
        return;
    }
    const double pos = std::fmod(PositionAt(now), mLength);
    if (mVoiceLoops) {
        mStartPos = pos;
        mStartTime = now;
        return;
    }
    // The voice played to the clip's end once: go on with one the mixer loops by itself, from
    // the start, the clock keeping the part of the new pass already gone.
    EndVoice(true);
    StartVoice(0);
    mStartTime = now - pos / mPitch;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    Stop();
    mClip = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
    OnUpdate();
    if (mState == State::Playing && mLoop && !loop && mLength > 0) {
        // The pass under way is the last one.
        const double now = Now();
        mStartPos = std::fmod(PositionAt(now), mLength);
        mStartTime = now;
    }
    mLoop = loop;
}

void AudioSource::SetVolume(float volume) {
    mVolume = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f);
    if (AudioBackend* backend = VoiceBackend()) backend->SetVolume(mVoice, mVolume);
}

void AudioSource::SetPitch(float pitch) {
    pitch = std::clamp(std::isnan(pitch) ? 1.0f : pitch, MIN_PITCH, MAX_PITCH);
    if (pitch == mPitch) return;
    OnUpdate();
    if (mState != State::Playing) {
        mPitch = pitch;
        return;
    }
    double pos = PositionAt(Now());
    if (mLoop) pos = std::fmod(pos, mLength);
    mPitch = pitch;
    EndVoice(false);
    StartVoice(pos);
}

void AudioSource::Play() {
    const double from = mState == State::Stopped ? mStartPos : 0;
    EndVoice(false);
    mState = State::Stopped;
    mStartPos = 0;
    mLength = Length();
    if (mLength <= 0) return;
    mState = State::Playing;
    StartVoice(from < mLength ? from : 0);
}

void AudioSource::Pause() {
    OnUpdate();
    if (mState != State::Playing) return;
    double pos = PositionAt(Now());
    mStartPos = mLoop ? std::fmod(pos, mLength) : std::min(pos, mLength);
    mState = State::Paused;
    if (AudioBackend* backend = VoiceBackend()) backend->Pause(mVoice);
}

void AudioSource::UnPause() {
    if (mState != State::Paused) return;
    mState = State::Playing;
    if (AudioBackend* backend = VoiceBackend()) {
        mStartTime = Now();
        backend->Resume(mVoice);
    } else {
        StartVoice(mStartPos);
    }
}

void AudioSource::Stop() {
    EndVoice(false);
    mState = State::Stopped;
    mStartPos = 0;
}

bool AudioSource::IsPlaying() const {
    if (mState != State::Playing || mLength <= 0) return false;
    return mLoop || Now() + EPSILON < EndTime();
}

double AudioSource::GetTime() const {
    if (mState != State::Playing) return mStartPos;
    if (!IsPlaying()) return 0;
    double pos = PositionAt(Now());
    return mLoop ? std::fmod(pos, mLength) : std::min(pos, mLength);
}

void AudioSource::SetTime(double seconds) {
    OnUpdate();
    double length = mState == State::Stopped ? Length() : mLength;
    seconds = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, std::max(0.0, length));
    switch (mState) {
    case State::Stopped: mStartPos = seconds; break;
    case State::Paused:
        EndVoice(false);  // UnPause starts a voice at the new place
        mStartPos = seconds;
        break;
    case State::Playing:
        EndVoice(false);
        StartVoice(seconds);
        break;
    }
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace hearth::engine
