#include "engine/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "engine/SharedLibrary.h"

namespace hearth::engine {

namespace {

// FFmpeg's libraries (and the hundred-odd codec libraries they pull in) are opened on the first
// decode, not by the dynamic loader at start: most launches play no movie. The functions used
// here, by library.
#define HEARTH_FFMPEG_FUNCTIONS(X)                                                                                     \
    X(avutil, av_frame_alloc)                                                                                          \
    X(avutil, av_frame_free)                                                                                           \
    X(avutil, av_frame_unref)                                                                                          \
    X(avutil, av_free)                                                                                                 \
    X(avutil, av_freep)                                                                                                \
    X(avutil, av_malloc)                                                                                               \
    X(avutil, av_strerror)                                                                                             \
    X(avcodec, av_packet_alloc)                                                                                        \
    X(avcodec, av_packet_free)                                                                                         \
    X(avcodec, av_packet_unref)                                                                                        \
    X(avcodec, avcodec_alloc_context3)                                                                                 \
    X(avcodec, avcodec_free_context)                                                                                   \
    X(avcodec, avcodec_open2)                                                                                          \
    X(avcodec, avcodec_parameters_to_context)                                                                          \
    X(avcodec, avcodec_receive_frame)                                                                                  \
    X(avcodec, avcodec_send_packet)                                                                                    \
    X(avformat, av_find_best_stream)                                                                                   \
    X(avformat, av_read_frame)                                                                                         \
    X(avformat, avformat_alloc_context)                                                                                \
    X(avformat, avformat_close_input)                                                                                  \
    X(avformat, avformat_find_stream_info)                                                                             \
    X(avformat, avformat_open_input)                                                                                   \
    X(avformat, avio_alloc_context)                                                                                    \
    X(avformat, avio_context_free)                                                                                     \
    X(swresample, swr_alloc_set_opts2)                                                                                 \
    X(swresample, swr_convert)                                                                                         \
    X(swresample, swr_free)                                                                                            \
    X(swresample, swr_get_out_samples)                                                                                 \
    X(swresample, swr_init)                                                                                            \
    X(swscale, sws_freeContext)                                                                                        \
    X(swscale, sws_getCachedContext)                                                                                   \
    X(swscale, sws_scale)

struct FFmpeg {
#define HEARTH_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
    HEARTH_FFMPEG_FUNCTIONS(HEARTH_FFMPEG_POINTER)
#undef HEARTH_FFMPEG_POINTER
    std::string error;  // empty once every function is there
};

// The libraries of the major versions this file was compiled against.
const FFmpeg& Av() {
    static const FFmpeg loaded = [] {
        static SharedLibrary avutil({"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)});
        static SharedLibrary avcodec({"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)});
        static SharedLibrary avformat({"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)});
        static SharedLibrary swresample({"libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)});
        static SharedLibrary swscale({"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)});
        FFmpeg f;
#define HEARTH_FFMPEG_RESOLVE(lib, name) f.name = reinterpret_cast<decltype(f.name)>(lib.Symbol(#name));
        HEARTH_FFMPEG_FUNCTIONS(HEARTH_FFMPEG_RESOLVE)
#undef HEARTH_FFMPEG_RESOLVE
        for (const SharedLibrary* lib : {&avutil, &avcodec, &avformat, &swresample, &swscale})
            if (f.error.empty()) f.error = lib->Error();
        return f;
    }();
    return loaded;
}

}  // namespace

namespace {

constexpr int IO_BUFFER = 64 * 1024;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, text, sizeof text);
    return text;
}

// The file's bytes as FFmpeg's input: reads and seeks over memory.
struct MemoryInput {
    std::shared_ptr<const std::string> bytes;
    std::int64_t at = 0;

    static int Read(void* opaque, std::uint8_t* buf, int size) {
        auto* in = static_cast<MemoryInput*>(opaque);
        const auto left = static_cast<std::int64_t>(in->bytes->size()) - in->at;
        if (left <= 0) return AVERROR_EOF;
        const int n = static_cast<int>(std::min<std::int64_t>(left, size));
        std::memcpy(buf, in->bytes->data() + in->at, static_cast<std::size_t>(n));
        in->at += n;
        return n;
    }
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* in = static_cast<MemoryInput*>(opaque);
        const auto size = static_cast<std::int64_t>(in->bytes->size());
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t to = offset;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: to = in->at + offset; break;
        case SEEK_END: to = size + offset; break;
        default: return -1;
        }
        if (to < 0 || to > size) return -1;
        in->at = to;
        return to;
    }
};

// An opened container with one decoder for one stream type.
struct Container {
    MemoryInput input;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool draining = false;

    ~Container() {
        if (!Av().error.empty()) return;  // nothing was made
        Av().av_frame_free(&frame);
        Av().av_packet_free(&packet);
        Av().avcodec_free_context(&codec);
        if (format) Av().avformat_close_input(&format);
        if (io) Av().av_freep(&io->buffer);
        Av().avio_context_free(&io);
    }

    bool Open(std::shared_ptr<const std::string> bytes, AVMediaType type, int threads, std::string& error) {
        if (!bytes || bytes->empty()) {
            error = "no bytes";
            return false;
        }
        if (!Av().error.empty()) {
            error = Av().error;
            return false;
        }
        input.bytes = std::move(bytes);
        auto* buffer = static_cast<std::uint8_t*>(Av().av_malloc(IO_BUFFER));
        io = buffer ? Av().avio_alloc_context(buffer, IO_BUFFER, 0, &input, &MemoryInput::Read, nullptr,
                                              &MemoryInput::Seek)
                    : nullptr;
        format = Av().avformat_alloc_context();
        if (!io || !format) {
            if (!io) Av().av_free(buffer);
            error = "out of memory";
            return false;
        }
        format->pb = io;
        if (int rc = Av().avformat_open_input(&format, nullptr, nullptr, nullptr); rc < 0) {
            format = nullptr;  // freed by the failed open
            error = "not a media file FFmpeg reads (" + AvError(rc) + ")";
            return false;
        }
        if (int rc = Av().avformat_find_stream_info(format, nullptr); rc < 0) {
            error = "no stream information (" + AvError(rc) + ")";
            return false;
        }
        const AVCodec* decoder = nullptr;
        stream = Av().av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) {
            error = type == AVMEDIA_TYPE_VIDEO ? "no video stream it can decode" : "no sound stream it can decode";
            return false;
        }
        codec = Av().avcodec_alloc_context3(decoder);
        packet = Av().av_packet_alloc();
        frame = Av().av_frame_alloc();
        if (!codec || !packet || !frame) {
            error = "out of memory";
            return false;
        }
        Av().avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        codec->thread_count = std::max(threads, 0);
        if (int rc = Av().avcodec_open2(codec, decoder, nullptr); rc < 0) {
            error = std::string("cannot open the ") + decoder->name + " decoder (" + AvError(rc) + ")";
            return false;
        }
        return true;
    }

    // The next decoded frame into `frame`: 1, 0 at the end, < 0 on an error.
    int Receive(std::string& error) {
        for (;;) {
            int rc = Av().avcodec_receive_frame(codec, frame);
            if (rc == 0) return 1;
            if (rc == AVERROR_EOF) return 0;
            if (rc != AVERROR(EAGAIN)) {
                error = "decoding failed (" + AvError(rc) + ")";
                return -1;
            }
            if (draining) return 0;
            rc = Av().av_read_frame(format, packet);
            if (rc < 0) {
                draining = true;
                Av().avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                rc = Av().avcodec_send_packet(codec, packet);
                Av().av_packet_unref(packet);
                if (rc < 0 && rc != AVERROR(EAGAIN)) {
                    error = "decoding failed (" + AvError(rc) + ")";
                    return -1;
                }
            } else {
                Av().av_packet_unref(packet);
            }
        }
    }
};

}  // namespace

struct VideoDecoder::Impl {
    Container c;
    SwsContext* scale = nullptr;
    std::string error;
    double frameDuration = 1.0 / 25.0;
    ~Impl() {
        if (scale) Av().sws_freeContext(scale);
    }
};

VideoDecoder::VideoDecoder() : mImpl(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(std::shared_ptr<const std::string> bytes, int threads, std::string& error) {
    mImpl = std::make_unique<Impl>();
    if (!mImpl->c.Open(std::move(bytes), AVMEDIA_TYPE_VIDEO, threads, error)) return false;
    if (mImpl->c.codec->width <= 0 || mImpl->c.codec->height <= 0) {
        error = "the video has no picture size";
        return false;
    }
    const AVRational rate = mImpl->c.format->streams[mImpl->c.stream]->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) mImpl->frameDuration = av_q2d(av_inv_q(rate));
    return true;
}

bool VideoDecoder::Next(VideoFrame& out) {
    Impl& m = *mImpl;
    if (!m.c.codec) return false;
    const int rc = m.c.Receive(m.error);
    if (rc <= 0) return false;
    AVFrame* f = m.c.frame;
    m.scale = Av().sws_getCachedContext(m.scale, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                        f->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m.scale) {
        m.error = "cannot convert its pictures to RGBA";
        Av().av_frame_unref(f);
        return false;
    }
    out.width = f->width;
    out.height = f->height;
    out.pixels.resize(static_cast<std::size_t>(f->width) * f->height);
    // The last row first with a negative stride: rows from the bottom, as textures keep them.
    const int stride = f->width * 4;
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.pixels.data()) +
                            static_cast<std::ptrdiff_t>(f->height - 1) * stride};
    int dstStride[4] = {-stride};
    Av().sws_scale(m.scale, f->data, f->linesize, 0, f->height, dst, dstStride);
    const AVStream* s = m.c.format->streams[m.c.stream];
    std::int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = 0;
    if (s->start_time != AV_NOPTS_VALUE) pts -= s->start_time;
    out.time = std::max(0.0, static_cast<double>(pts) * av_q2d(s->time_base));
    Av().av_frame_unref(f);
    return true;
}

const std::string& VideoDecoder::Error() const { return mImpl->error; }
int VideoDecoder::Width() const { return mImpl->c.codec ? mImpl->c.codec->width : 0; }
int VideoDecoder::Height() const { return mImpl->c.codec ? mImpl->c.codec->height : 0; }
double VideoDecoder::FrameDuration() const { return mImpl->frameDuration; }

std::string VideoDecoder::Describe() {
    auto version = [](unsigned v) {
        return std::to_string(AV_VERSION_MAJOR(v)) + "." + std::to_string(AV_VERSION_MINOR(v)) + "." +
               std::to_string(AV_VERSION_MICRO(v));
    };
    // The versions built against: the libraries themselves are opened on the first decode.
    return "FFmpeg (libavformat " + version(LIBAVFORMAT_VERSION_INT) + ", libavcodec " +
           version(LIBAVCODEC_VERSION_INT) + ", libswscale " + version(LIBSWSCALE_VERSION_INT) + ", libswresample " +
           version(LIBSWRESAMPLE_VERSION_INT) + "; opened on first use)";
}

std::string VideoDecoder::SoundAsWav(std::shared_ptr<const std::string> bytes, double maxSeconds) {
    Container c;
    std::string error;
    if (!c.Open(std::move(bytes), AVMEDIA_TYPE_AUDIO, 1, error)) return {};
    const int rate = c.codec->sample_rate;
    if (rate <= 0) return {};
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    if (Av().swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, rate, &c.codec->ch_layout, c.codec->sample_fmt, rate,
                                 0, nullptr) < 0 ||
        Av().swr_init(swr) < 0) {
        Av().swr_free(&swr);
        return {};
    }
    std::string wav(44, '\0');
    const auto maxBytes = static_cast<std::size_t>(maxSeconds * rate) * 4;
    std::vector<std::uint8_t> chunk;
    while (wav.size() - 44 < maxBytes && c.Receive(error) > 0) {
        const int room = Av().swr_get_out_samples(swr, c.frame->nb_samples);
        chunk.resize(static_cast<std::size_t>(std::max(room, 0)) * 4);
        std::uint8_t* out[1] = {chunk.data()};
        const int n = Av().swr_convert(swr, out, room, const_cast<const std::uint8_t**>(c.frame->extended_data),
                                       c.frame->nb_samples);
        Av().av_frame_unref(c.frame);
        if (n < 0) break;
        wav.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(n) * 4);
    }
    Av().swr_free(&swr);
    if (wav.size() == 44) return {};
    // The RIFF header of 16-bit stereo PCM.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<char>(v >> (8 * i));
    };
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        wav[at] = static_cast<char>(v), wav[at + 1] = static_cast<char>(v >> 8);
    };
    std::memcpy(wav.data(), "RIFF", 4);
    put32(4, static_cast<std::uint32_t>(wav.size() - 8));
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, static_cast<std::uint32_t>(rate));
    put32(28, static_cast<std::uint32_t>(rate) * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(wav.data() + 36, "data", 4);
    put32(40, static_cast<std::uint32_t>(wav.size() - 44));
    return wav;
}

}  // namespace hearth::engine
