#pragma once
// Small audio files made at test time: a cosine tone as 16-bit PCM samples, written as a WAV
// file, and re-encoded as Ogg Vorbis or MP3 by the `ffmpeg` command (a test-only package).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hearth::test {

// Interleaved signed 16-bit samples; the tone starts at its peak (a cosine), so the first sample
// of a sounding clip is never silent.
inline std::vector<std::int16_t> Tone(double seconds, double hz, int rate = 44100, int channels = 2,
                                      double amplitude = 0.5) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels));
    constexpr double TAU = 6.283185307179586;
    for (std::size_t i = 0; i < frames; ++i) {
        auto v = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 * std::cos(TAU * hz * static_cast<double>(i) / rate)));
        for (int c = 0; c < channels; ++c)
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
    return out;
}

inline std::string WavBytes(const std::vector<std::int16_t>& samples, int rate = 44100, int channels = 2) {
    std::string out;
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out += "data";
    u32(data);
    for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
    return out;
}

// The tone of `seconds` as a file of type `ext` ("wav", "ogg", "mp3"); the compressed ones are
// encoded by ffmpeg in `folder`. Empty when the encoder fails.
inline std::string ToneFile(const std::string& ext, double seconds, double hz, const std::filesystem::path& folder) {
    std::string wav = WavBytes(Tone(seconds, hz));
    if (ext == "wav") return wav;
    std::filesystem::create_directories(folder);
    const auto in = folder / "tone-source.wav";
    const auto out = folder / ("tone." + ext);
    {
        std::ofstream f(in, std::ios::binary);
        f.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    }
    const std::string codec = ext == "ogg" ? "libvorbis" : "libmp3lame";
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -i '" + in.string() + "' -c:a " + codec + " '" +
                                out.string() + "' < /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream f(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace hearth::test
