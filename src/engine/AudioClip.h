#pragma once
// An audio clip as a bundle holds it: the encoded bytes of a wav, ogg or mp3 file and its format
// ("wav", "ogg", "mp3", from the file's extension), plus the samples the audio backend decoded
// from them on first use (kept for the backend's output format; another format decodes again).
//
// Length, samples, frequency and channels describe the decoded samples, so they need the current
// engine's audio backend (AudioSystem); without an engine, or when the bytes do not decode, the
// clip reads as empty (length 0). A failed decode is logged once per clip.
//
// Ownership: shared (std::shared_ptr); Unload empties it for every holder (players already
// sounding keep their own reference to the samples). Main thread only.
#include <memory>
#include <string>

#include "engine/AudioPcm.h"

namespace hearth::engine {

class AudioClip {
public:
    AudioClip(std::string name, std::string format, std::string data)
        : mName(std::move(name)), mFormat(std::move(format)), mData(std::move(data)) {}

    const std::string& GetName() const { return mName; }
    const std::string& GetFormat() const { return mFormat; }
    const std::string& GetData() const { return mData; }

    // Seconds of audio at pitch 1.
    double GetLength() const;
    long long GetSamples() const;  // sample frames
    int GetFrequency() const;      // frames per second of the decoded samples
    int GetChannels() const;

    // The decoded samples for the current audio backend, decoding on first use; null when there
    // is no engine or the bytes do not decode.
    std::shared_ptr<const AudioPcm> Decoded() const;

    void Unload() {
        mData = std::string();
        mDecoded.reset();
        mFailed = false;
    }

private:
    std::string mName;
    std::string mFormat;
    std::string mData;
    mutable std::shared_ptr<const AudioPcm> mDecoded;
    mutable bool mFailed = false;               // logged once per decoder ...
    mutable unsigned long long mFailedFor = 0;  // ... this one (AudioBackend::DecoderId)
};

}  // namespace hearth::engine
