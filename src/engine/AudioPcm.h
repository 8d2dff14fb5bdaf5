#pragma once
// Decoded audio: interleaved samples in one backend's output format. Immutable once made, so
// the mixer thread may read a buffer while the main thread holds it; whoever plays a buffer
// keeps a reference until the mixer is done with it.
#include <cstdint>
#include <memory>
#include <vector>

namespace hearth::engine {

struct AudioFormat {
    int frequency = 0;  // frames per second
    int channels = 0;
    std::uint16_t sampleFormat = 0;  // an SDL audio format value (AUDIO_S16SYS, AUDIO_F32SYS, ...)
    int bytesPerSample = 0;

    int BytesPerFrame() const { return channels * bytesPerSample; }
    bool operator==(const AudioFormat&) const = default;
};

struct AudioPcm {
    AudioFormat format;
    unsigned long long decoder = 0;  // which decoder made it (AudioBackend::DecoderId)
    std::vector<std::uint8_t> bytes;

    long long Frames() const {
        int frame = format.BytesPerFrame();
        return frame > 0 ? static_cast<long long>(bytes.size() / static_cast<std::size_t>(frame)) : 0;
    }
    double Length() const { return format.frequency > 0 ? static_cast<double>(Frames()) / format.frequency : 0.0; }
};

}  // namespace hearth::engine
