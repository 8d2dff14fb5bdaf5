#pragma once
// Video files decoded with FFmpeg's libraries (libavformat, libavcodec, libswscale,
// libswresample) from bytes in memory: frames converted to RGBA rows from the bottom (as
// Texture keeps them), and the sound track converted to a 16-bit stereo WAV file for the audio
// backend to decode. One decoder per thread: a decoder is not shared between threads (FFmpeg's
// own codec threads aside).
#include <memory>
#include <string>
#include <vector>

#include "engine/Texture.h"

namespace hearth::engine {

struct VideoFrame {
    double time = 0;  // seconds from the stream's start
    int width = 0, height = 0;
    std::vector<Color32> pixels;  // rows from the bottom
};

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the file's best video stream; `threads` codec threads (0: FFmpeg's choice). False
    // with `error` set when the bytes are no video FFmpeg can decode.
    bool Open(std::shared_ptr<const std::string> bytes, int threads, std::string& error);
    // The next frame (reusing `frame`'s buffer); false at the end of the stream or on an error
    // (then `Error()` says which).
    bool Next(VideoFrame& frame);
    const std::string& Error() const;
    int Width() const;
    int Height() const;
    double FrameDuration() const;  // seconds a frame shows (1 / the stream's frame rate)

    // One line for the boot log: the FFmpeg libraries' versions.
    static std::string Describe();

    // The file's first sound track as a WAV file (16-bit stereo at its own rate, at most
    // `maxSeconds`); empty when it has none or it cannot be decoded.
    static std::string SoundAsWav(std::shared_ptr<const std::string> bytes, double maxSeconds = 600.0);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace hearth::engine
