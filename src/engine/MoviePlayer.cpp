#include "engine/MoviePlayer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/AudioSystem.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/VideoDecoder.h"

namespace hearth::engine {

namespace {

// Frames decoded ahead of the clock.
constexpr std::size_t QUEUE_FRAMES = 3;

// What the decoding thread and the main thread share.
struct Pipe {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<VideoFrame> ready;
    std::vector<VideoFrame> spare;  // buffers to reuse
    bool ended = false;             // the decoder has nothing more
    bool stop = false;
    std::string error;
};

// The sound track, converted on a thread of its own (it may take a while for a long file; a
// movie that ends first leaves it to finish alone).
struct Sound {
    std::atomic<bool> done{false};
    std::string wav;
};

}  // namespace

struct MoviePlayer::Impl {
    explicit Impl(Engine& e) : engine(e) {}
    Engine& engine;
    int hook = 0;
    bool playing = false;
    std::string name;
    double clock = 0;
    double frameTime = -1;
    double lastFrameEnd = 0;
    double frameDuration = 0.04;
    std::function<void()> onEnd;
    std::shared_ptr<Pipe> pipe;
    std::thread worker;
    std::shared_ptr<Sound> sound;
    VoiceId voice = 0;
    std::shared_ptr<Texture> texture;

    // Shows the last frame due at the clock, waiting for the decoder when it has not got there.
    void Catch() {
        Pipe& p = *pipe;
        VideoFrame shown;
        bool have = false;
        {
            std::unique_lock lock(p.mutex);
            for (;;) {
                while (!p.ready.empty() && p.ready.front().time <= clock + 1e-9) {
                    if (have) p.spare.push_back(std::move(shown));
                    shown = std::move(p.ready.front());
                    p.ready.pop_front();
                    have = true;
                }
                // The frame that follows the clock is queued (or the stream is over): done.
                if (!p.ready.empty() || p.ended) break;
                p.changed.notify_all();
                p.changed.wait(lock, [&] { return !p.ready.empty() || p.ended; });
            }
            p.changed.notify_all();
        }
        if (!have) return;
        if (!texture || texture->Width() != shown.width || texture->Height() != shown.height)
            texture = Texture::Create(shown.width, shown.height);
        texture->SetPixels32(shown.pixels);
        texture->Apply();
        engine.GetService<Renderer>().SetOverlay(texture);
        frameTime = shown.time;
        lastFrameEnd = shown.time + frameDuration;
        std::lock_guard lock(p.mutex);
        p.spare.push_back(std::move(shown));
    }

    void StartSound() {
        if (!sound || !sound->done.load()) return;
        std::shared_ptr<Sound> s = std::move(sound);
        if (s->wav.empty()) return;
        std::string error;
        AudioBackend& backend = engine.GetService<AudioSystem>().Backend();
        auto pcm = backend.Decode(s->wav, "wav", error);
        if (!pcm) {
            Log::Warn("movie \"" + name + "\": its sound does not decode: " + error);
            return;
        }
        if (clock < pcm->Length()) voice = backend.Play(pcm, VoiceStart{clock, 1.0, 1.0f, false});
    }

    void Frame() {
        if (!playing) return;
        clock += Time::UnscaledDeltaTime();
        Catch();
        StartSound();
        bool over = false;
        std::string error;
        {
            std::lock_guard lock(pipe->mutex);
            over = pipe->ended && pipe->ready.empty() && clock >= lastFrameEnd;
            error = pipe->error;
        }
        if (over) {
            if (!error.empty()) Log::Error("movie \"" + name + "\": " + error);
            End();
        }
    }

    void Halt() {
        if (pipe) {
            {
                std::lock_guard lock(pipe->mutex);
                pipe->stop = true;
            }
            pipe->changed.notify_all();
        }
        if (worker.joinable()) worker.join();
        pipe.reset();
        sound.reset();
        if (voice) engine.GetService<AudioSystem>().Backend().Stop(std::exchange(voice, 0));
    }

    void End() {
        const bool was = playing;
        playing = false;
        Halt();
        texture.reset();
        frameTime = -1;
        engine.GetService<Input>().SetCapture(nullptr);
        engine.GetService<Renderer>().SetOverlay(nullptr);
        if (auto done = std::move(onEnd); was && done) done();
    }
};

MoviePlayer::MoviePlayer(Engine& engine) : mImpl(std::make_unique<Impl>(engine)) {
    // Made before this service, so they outlive it.
    engine.GetService<Input>();
    engine.GetService<Renderer>();
    engine.GetService<AudioSystem>();
    mImpl->hook = engine.AddStageHook(Stage::Input, [this] { mImpl->Frame(); });
}

MoviePlayer::~MoviePlayer() {
    mImpl->onEnd = nullptr;
    mImpl->End();
    mImpl->engine.RemoveStageHook(mImpl->hook);
}

bool MoviePlayer::Play(const std::string& name, std::string bytes, std::function<void()> onEnd) {
    Impl& m = *mImpl;
    m.End();
    auto data = std::make_shared<const std::string>(std::move(bytes));
    auto decoder = std::make_unique<VideoDecoder>();
    std::string error;
    if (!decoder->Open(data, 0, error)) {
        Log::Error("movie \"" + name + "\" cannot play: " + error);
        if (onEnd) onEnd();
        return false;
    }
    m.name = name;
    m.onEnd = std::move(onEnd);
    m.clock = 0;
    m.frameTime = -1;
    m.lastFrameEnd = 0;
    m.frameDuration = decoder->FrameDuration();
    m.pipe = std::make_shared<Pipe>();
    m.worker = std::thread([pipe = m.pipe, decoder = std::move(decoder)] {
        for (;;) {
            VideoFrame frame;
            {
                std::unique_lock lock(pipe->mutex);
                pipe->changed.wait(lock, [&] { return pipe->stop || pipe->ready.size() < QUEUE_FRAMES; });
                if (pipe->stop) return;
                if (!pipe->spare.empty()) {
                    frame = std::move(pipe->spare.back());
                    pipe->spare.pop_back();
                }
            }
            const bool ok = decoder->Next(frame);
            {
                std::lock_guard lock(pipe->mutex);
                if (ok)
                    pipe->ready.push_back(std::move(frame));
                else
                    pipe->ended = true, pipe->error = decoder->Error();
            }
            pipe->changed.notify_all();
            if (!ok) return;
        }
    });
    m.sound = std::make_shared<Sound>();
    std::thread([sound = m.sound, data] {
        sound->wav = VideoDecoder::SoundAsWav(data);
        sound->done = true;
    }).detach();
    m.playing = true;
    m.Catch();  // the first frame shows in this very frame
    if (m.frameTime < 0) {
        std::string why;
        {
            std::lock_guard lock(m.pipe->mutex);
            why = m.pipe->error.empty() ? "no frames" : m.pipe->error;
        }
        Log::Error("movie \"" + name + "\" cannot play: " + why);
        m.End();
        return false;
    }
    Log::Info("movie \"" + name + "\" plays (" + std::to_string(m.texture->Width()) + " x " +
              std::to_string(m.texture->Height()) + ")");
    m.engine.GetService<Input>().SetCapture([this](const InputEvent& e) {
        if (e.type == InputEventType::PointerDown || e.type == InputEventType::KeyDown) mImpl->End();
    });
    return true;
}

void MoviePlayer::Stop() { mImpl->End(); }
bool MoviePlayer::IsPlaying() const { return mImpl->playing; }
double MoviePlayer::GetTime() const { return mImpl->clock; }
double MoviePlayer::GetFrameTime() const { return mImpl->frameTime; }
std::shared_ptr<Texture> MoviePlayer::GetFrameTexture() const { return mImpl->texture; }

}  // namespace hearth::engine
