#pragma once
// An audio clip as a bundle holds it: the encoded bytes of a wav, ogg or mp3 file and its format
// ("wav", "ogg", "mp3", from the file's extension). Decoding comes with the audio backend.
// Ownership: shared (std::shared_ptr); Unload empties it for every holder. Main thread only.
#include <string>

namespace hearth::engine {

class AudioClip {
public:
    AudioClip(std::string name, std::string format, std::string data)
        : mName(std::move(name)), mFormat(std::move(format)), mData(std::move(data)) {}

    const std::string& GetName() const { return mName; }
    const std::string& GetFormat() const { return mFormat; }
    const std::string& GetData() const { return mData; }

    void Unload() { mData = std::string(); }

private:
    std::string mName;
    std::string mFormat;
    std::string mData;
};

} // namespace hearth::engine
