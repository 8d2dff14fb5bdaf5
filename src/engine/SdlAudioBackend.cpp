#include "engine/SdlAudioBackend.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/SdlLibrary.h"
#include "engine/SharedLibrary.h"

namespace hearth::engine {

namespace {

// SDL_mixer (and the decoder libraries it pulls in) is opened with the first mixer device, not
// by the dynamic loader at start: headless runs and `hearth exec` never play to a device.
#define HEARTH_MIXER_FUNCTIONS(X)                                                                                      \
    X(Mix_AllocateChannels)                                                                                            \
    X(Mix_CloseAudio)                                                                                                  \
    X(Mix_FreeChunk)                                                                                                   \
    X(Mix_HaltChannel)                                                                                                 \
    X(Mix_Init)                                                                                                        \
    X(Mix_LoadWAV_RW)                                                                                                  \
    X(Mix_OpenAudioDevice)                                                                                             \
    X(Mix_Pause)                                                                                                       \
    X(Mix_PlayChannelTimed)                                                                                            \
    X(Mix_Playing)                                                                                                     \
    X(Mix_QuerySpec)                                                                                                   \
    X(Mix_Quit)                                                                                                        \
    X(Mix_Resume)                                                                                                      \
    X(Mix_Volume)

struct Mixer {
#define HEARTH_MIXER_POINTER(name) decltype(&::name) name = nullptr;
    HEARTH_MIXER_FUNCTIONS(HEARTH_MIXER_POINTER)
#undef HEARTH_MIXER_POINTER
    std::string error;  // empty once every function is there
};

const Mixer& Mx() {
    static const Mixer loaded = [] {
        static SharedLibrary library({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"});
        Mixer m;
#define HEARTH_MIXER_RESOLVE(name) m.name = reinterpret_cast<decltype(m.name)>(library.Symbol(#name));
        HEARTH_MIXER_FUNCTIONS(HEARTH_MIXER_RESOLVE)
#undef HEARTH_MIXER_RESOLVE
        m.error = library.Error();
        return m;
    }();
    return loaded;
}

constexpr int OUTPUT_FREQUENCY = 44100;
constexpr int OUTPUT_CHANNELS = 2;
constexpr int CHUNK_FRAMES = 1024;  // mixer buffer: about 23 ms at 44.1 kHz
constexpr int FIRST_CHANNELS = 16;
constexpr int MAX_CHANNELS = 256;           // past this the oldest voice gives way
constexpr std::size_t RESAMPLED_KEPT = 16;  // pitched copies kept for reuse

std::atomic<unsigned long long> gNextDecoder{1};
bool gMixerOpen = false;  // SDL_mixer's device is process-wide

std::string SdlError() {
    const char* e = Sdl().SDL_GetError();
    return e && *e ? e : "unknown SDL error";
}

const char* FormatName(Uint16 f) {
    switch (f) {
    case AUDIO_S16SYS: return "s16";
    case AUDIO_S32SYS: return "s32";
    case AUDIO_F32SYS: return "f32";
    case AUDIO_U8: return "u8";
    case AUDIO_S8: return "s8";
    default: return "other";
    }
}

// The mixer device: open on construction (Ok() tells), closed with its SDL audio driver on
// destruction. Decodes clip bytes into the device's format.
class MixerDevice {
public:
    // `driver` null: SDL's choice (SDL_AUDIODRIVER honoured); else that driver by name.
    explicit MixerDevice(const char* driver) {
        if (gMixerOpen) {
            mError = "an audio backend is open already";
            return;
        }
        if (!Sdl().error.empty() || !Mx().error.empty()) {
            mError = "SDL_mixer: " + (Sdl().error.empty() ? Mx().error : Sdl().error);
            return;
        }
        // SDL_mixer starts the subsystem itself when it is not up, so the driver is chosen
        // through SDL's own setting (over SDL_AUDIODRIVER for a named one) and the subsystem
        // counted as usual.
        if (driver) Sdl().SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        int rc = Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (driver) Sdl().SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (rc != 0) {
            mError = std::string("SDL audio") + (driver ? std::string(" driver \"") + driver + "\"" : "") + ": " +
                     SdlError();
            return;
        }
        mAudioUp = true;
        Mx().Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);  // a missing decoder shows when a clip fails to load
        if (Mx().Mix_OpenAudioDevice(OUTPUT_FREQUENCY, AUDIO_S16SYS, OUTPUT_CHANNELS, CHUNK_FRAMES, nullptr,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
            mError = std::string("SDL_mixer: ") + Sdl().SDL_GetError();
            return;
        }
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        Mx().Mix_QuerySpec(&frequency, &format, &channels);
        mFormat = AudioFormat{frequency, channels, format, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8)};
        const char* name = Sdl().SDL_GetCurrentAudioDriver();
        mDriver = name ? name : "?";
        mOpen = true;
        gMixerOpen = true;
        mDecoder = gNextDecoder++;
    }
    ~MixerDevice() {
        if (mOpen) {
            Mx().Mix_HaltChannel(-1);
            Mx().Mix_CloseAudio();
            gMixerOpen = false;
        }
        if (mAudioUp) {
            Mx().Mix_Quit();
            Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    bool Ok() const { return mOpen; }
    const std::string& Error() const { return mError; }
    const AudioFormat& Format() const { return mFormat; }
    const std::string& Driver() const { return mDriver; }
    unsigned long long DecoderId() const { return mDecoder; }

    std::string DescribeFormat() const {
        return std::to_string(mFormat.frequency) + " Hz, " + std::to_string(mFormat.channels) + " channels, " +
               FormatName(mFormat.sampleFormat);
    }

    std::shared_ptr<const AudioPcm> Decode(const std::string& bytes, const std::string& format, std::string& error) {
        if (!mOpen) {
            error = mError;
            return nullptr;
        }
        if (bytes.empty()) {
            error = "no bytes (an unloaded clip?)";
            return nullptr;
        }
        SDL_RWops* rw = Sdl().SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        Mix_Chunk* chunk = rw ? Mx().Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) {
            error =
                "cannot decode " + (format.empty() ? std::string("the") : format) + " data: " + Sdl().SDL_GetError();
            return nullptr;
        }
        auto pcm = std::make_shared<AudioPcm>();
        pcm->format = mFormat;
        pcm->decoder = mDecoder;
        pcm->bytes.assign(chunk->abuf, chunk->abuf + chunk->alen);
        Mx().Mix_FreeChunk(chunk);
        // Whole frames only: a torn last frame would click.
        pcm->bytes.resize(pcm->bytes.size() - pcm->bytes.size() % static_cast<std::size_t>(mFormat.BytesPerFrame()));
        return pcm;
    }

private:
    bool mAudioUp = false;
    bool mOpen = false;
    std::string mError;
    std::string mDriver;
    AudioFormat mFormat;
    unsigned long long mDecoder = 0;
};

// Voices on the mixer's channels. A channel plays a chunk header of ours over a sample buffer
// it keeps a reference to, until the mixer is observed done with it.
class MixerBackend : public AudioBackend {
public:
    explicit MixerBackend(std::unique_ptr<MixerDevice> device) : mDevice(std::move(device)) {
        mChannels.resize(static_cast<std::size_t>(Mx().Mix_AllocateChannels(FIRST_CHANNELS)));
    }
    ~MixerBackend() override {
        Mx().Mix_HaltChannel(-1);  // before the buffers the channels read go away
        mChannels.clear();
    }

    std::string Describe() const override {
        return "SDL_mixer on \"" + mDevice->Driver() + "\" (" + mDevice->DescribeFormat() + ")";
    }
    unsigned long long DecoderId() const override { return mDevice->DecoderId(); }
    std::shared_ptr<const AudioPcm> Decode(const std::string& bytes, const std::string& format,
                                           std::string& error) override {
        return mDevice->Decode(bytes, format, error);
    }

    VoiceId Play(std::shared_ptr<const AudioPcm> pcm, const VoiceStart& start) override {
        if (!pcm || pcm->format != mDevice->Format() || pcm->bytes.empty()) return 0;
        double pitch = start.pitch > 0 ? start.pitch : 1.0;
        std::shared_ptr<const AudioPcm> played = std::abs(pitch - 1.0) < 1e-6 ? pcm : Resampled(pcm, pitch);
        if (!played || played->bytes.empty()) return 0;
        const std::size_t frame = static_cast<std::size_t>(played->format.BytesPerFrame());
        long long skip = static_cast<long long>(std::floor(start.offset / pitch * played->format.frequency));
        std::size_t offset = static_cast<std::size_t>(std::clamp<long long>(skip, 0, played->Frames())) * frame;
        if (offset >= played->bytes.size()) return 0;

        int ch = FreeChannel();
        if (ch < 0) return 0;
        Channel& c = mChannels[static_cast<std::size_t>(ch)];
        c.pcm = played;
        c.chunk = std::make_unique<Mix_Chunk>();
        c.chunk->allocated = 0;
        c.chunk->abuf = const_cast<Uint8*>(played->bytes.data() + offset);
        c.chunk->alen = static_cast<Uint32>(played->bytes.size() - offset);
        c.chunk->volume = MIX_MAX_VOLUME;
        c.voice = mNextVoice++;
        // A loop from the middle plays the rest once; the source starts the whole clip over.
        c.looping = start.loop && offset == 0;
        Mx().Mix_Volume(ch, ToMixVolume(start.volume));
        if (Mx().Mix_PlayChannelTimed(ch, c.chunk.get(), c.looping ? -1 : 0, -1) < 0) {
            c = Channel{};
            return 0;
        }
        mVoices[c.voice] = ch;
        return c.voice;
    }

    void SetVolume(VoiceId voice, float volume) override {
        if (int ch = ChannelOf(voice); ch >= 0) Mx().Mix_Volume(ch, ToMixVolume(volume));
    }
    void Pause(VoiceId voice) override {
        if (int ch = ChannelOf(voice); ch >= 0) Mx().Mix_Pause(ch);
    }
    void Resume(VoiceId voice) override {
        if (int ch = ChannelOf(voice); ch >= 0) Mx().Mix_Resume(ch);
    }
    void Stop(VoiceId voice) override {
        int ch = ChannelOf(voice);
        if (ch < 0) return;
        Mx().Mix_HaltChannel(ch);  // under the mixer's lock: the channel reads nothing after this
        mVoices.erase(voice);
        mChannels[static_cast<std::size_t>(ch)] = Channel{};
    }
    void Release(VoiceId voice) override {
        int ch = ChannelOf(voice);
        if (ch < 0) return;
        Channel& c = mChannels[static_cast<std::size_t>(ch)];
        if (c.looping) {
            Stop(voice);  // a mixer loop would never end on its own
            return;
        }
        mVoices.erase(voice);
        c.voice = 0;
    }
    void Update() override {
        for (std::size_t i = 0; i < mChannels.size(); ++i) {
            Channel& c = mChannels[i];
            if (c.voice == 0 && c.pcm && !Mx().Mix_Playing(static_cast<int>(i))) c = Channel{};
        }
    }

private:
    struct Channel {
        VoiceId voice = 0;  // 0: released or idle
        bool looping = false;
        std::unique_ptr<Mix_Chunk> chunk;
        std::shared_ptr<const AudioPcm> pcm;
    };
    struct Pitched {
        std::weak_ptr<const AudioPcm> source;
        int rate = 0;
        std::shared_ptr<const AudioPcm> pcm;
    };

    static int ToMixVolume(float volume) {
        return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }

    int ChannelOf(VoiceId voice) const {
        auto it = mVoices.find(voice);
        return it == mVoices.end() ? -1 : it->second;
    }

    // An idle channel: one nobody holds that the mixer is done with; else more channels; else
    // the oldest released one, else the oldest voice, halted.
    int FreeChannel() {
        for (std::size_t i = 0; i < mChannels.size(); ++i) {
            Channel& c = mChannels[i];
            if (c.voice == 0 && !Mx().Mix_Playing(static_cast<int>(i))) {
                c = Channel{};
                return static_cast<int>(i);
            }
        }
        if (mChannels.size() < MAX_CHANNELS) {
            std::size_t before = mChannels.size();
            int now = Mx().Mix_AllocateChannels(static_cast<int>(std::min<std::size_t>(before * 2, MAX_CHANNELS)));
            if (now > static_cast<int>(before)) {
                mChannels.resize(static_cast<std::size_t>(now));
                return static_cast<int>(before);
            }
        }
        int victim = -1;
        for (std::size_t i = 0; i < mChannels.size(); ++i)
            if (mChannels[i].voice == 0) {
                victim = static_cast<int>(i);
                break;
            }
        if (victim < 0) {
            VoiceId oldest = 0;
            for (std::size_t i = 0; i < mChannels.size(); ++i)
                if (oldest == 0 || mChannels[i].voice < oldest) {
                    oldest = mChannels[i].voice;
                    victim = static_cast<int>(i);
                }
        }
        if (victim < 0) return -1;
        Mx().Mix_HaltChannel(victim);
        if (VoiceId v = mChannels[static_cast<std::size_t>(victim)].voice) mVoices.erase(v);
        mChannels[static_cast<std::size_t>(victim)] = Channel{};
        return victim;
    }

    // The samples played `pitch` times faster: read as if recorded at frequency × pitch and
    // converted back to the device frequency (the mixer itself has no rate control).
    std::shared_ptr<const AudioPcm> Resampled(const std::shared_ptr<const AudioPcm>& pcm, double pitch) {
        const AudioFormat& f = pcm->format;
        int rate = static_cast<int>(std::lround(f.frequency * pitch));
        if (rate <= 0) return nullptr;
        for (auto& p : mPitched)
            if (p.rate == rate && p.source.lock() == pcm) return p.pcm;
        SDL_AudioStream* stream = Sdl().SDL_NewAudioStream(f.sampleFormat, static_cast<Uint8>(f.channels), rate,
                                                           f.sampleFormat, static_cast<Uint8>(f.channels), f.frequency);
        if (!stream) return nullptr;
        auto out = std::make_shared<AudioPcm>();
        out->format = f;
        out->decoder = pcm->decoder;
        // The stream holds back the tail its filter has not reached at the flush (about 1024
        // frames on either side of the conversion): silence after the clip carries it through,
        // and the result is cut to the clip's own length at the new rate.
        const std::size_t frame = static_cast<std::size_t>(f.BytesPerFrame());
        const std::size_t padFrames = 1024 * (1 + static_cast<std::size_t>(std::ceil(pitch)));
        std::vector<std::uint8_t> silence(padFrames * frame, f.sampleFormat == AUDIO_U8 ? 0x80 : 0);
        const auto wanted =
            static_cast<std::size_t>(std::llround(static_cast<double>(pcm->Frames()) * f.frequency / rate));
        bool ok = Sdl().SDL_AudioStreamPut(stream, pcm->bytes.data(), static_cast<int>(pcm->bytes.size())) == 0 &&
                  Sdl().SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size())) == 0 &&
                  Sdl().SDL_AudioStreamFlush(stream) == 0;
        if (ok) {
            out->bytes.resize(static_cast<std::size_t>(std::max(0, Sdl().SDL_AudioStreamAvailable(stream))));
            int got = Sdl().SDL_AudioStreamGet(stream, out->bytes.data(), static_cast<int>(out->bytes.size()));
            out->bytes.resize(std::min(static_cast<std::size_t>(std::max(0, got)) / frame, wanted) * frame);
        }
        Sdl().SDL_FreeAudioStream(stream);
        if (!ok) return nullptr;
        if (mPitched.size() >= RESAMPLED_KEPT) mPitched.pop_front();
        mPitched.push_back(Pitched{pcm, rate, out});
        return out;
    }

    std::unique_ptr<MixerDevice> mDevice;
    std::vector<Channel> mChannels;
    std::unordered_map<VoiceId, int> mVoices;
    std::deque<Pitched> mPitched;
    VoiceId mNextVoice = 1;
};

// Decodes like the mixer backend, sounds nothing: voices are numbers. Without a device (even
// SDL's dummy driver refused) nothing decodes either, and every clip reads as empty.
class SilentBackend : public AudioBackend {
public:
    explicit SilentBackend(std::unique_ptr<MixerDevice> device) : mDevice(std::move(device)) {}
    std::string Describe() const override {
        if (!mDevice->Ok()) return "silent, decoding nothing (" + mDevice->Error() + ")";
        return "silent (clips decoded by SDL_mixer on SDL's \"dummy\" driver, " + mDevice->DescribeFormat() + ")";
    }
    unsigned long long DecoderId() const override { return mDevice->DecoderId(); }
    std::shared_ptr<const AudioPcm> Decode(const std::string& bytes, const std::string& format,
                                           std::string& error) override {
        return mDevice->Decode(bytes, format, error);
    }
    VoiceId Play(std::shared_ptr<const AudioPcm> pcm, const VoiceStart&) override { return pcm ? mNextVoice++ : 0; }
    void SetVolume(VoiceId, float) override {}
    void Pause(VoiceId) override {}
    void Resume(VoiceId) override {}
    void Stop(VoiceId) override {}
    void Release(VoiceId) override {}

private:
    std::unique_ptr<MixerDevice> mDevice;
    VoiceId mNextVoice = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> SdlAudioBackend::CreateMixer(std::string& error) {
    auto device = std::make_unique<MixerDevice>(nullptr);
    if (!device->Ok()) {
        error = device->Error();
        return nullptr;
    }
    return std::make_unique<MixerBackend>(std::move(device));
}

std::unique_ptr<AudioBackend> SdlAudioBackend::CreateSilent(std::string& error) {
    auto device = std::make_unique<MixerDevice>("dummy");
    if (!device->Ok()) error = device->Error();
    return std::make_unique<SilentBackend>(std::move(device));
}

}  // namespace hearth::engine
