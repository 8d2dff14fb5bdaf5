#include "engine/AudioSystem.h"

#include "engine/Log.h"
#include "engine/SdlAudioBackend.h"

namespace hearth::engine {

namespace {

// What serves when even SDL's dummy driver will not open: nothing decodes, every clip is empty.
class NoAudioBackend : public AudioBackend {
public:
    explicit NoAudioBackend(std::string reason) : mReason(std::move(reason)) {}
    std::string Describe() const override { return "none (" + mReason + "): clips do not decode"; }
    unsigned long long DecoderId() const override { return 0; }
    std::shared_ptr<const AudioPcm> Decode(const std::string&, const std::string&, std::string& error) override {
        error = "no audio backend: " + mReason;
        return nullptr;
    }
    VoiceId Play(std::shared_ptr<const AudioPcm>, const VoiceStart&) override { return 0; }
    void SetVolume(VoiceId, float) override {}
    void Pause(VoiceId) override {}
    void Resume(VoiceId) override {}
    void Stop(VoiceId) override {}
    void Release(VoiceId) override {}

private:
    std::string mReason;
};

std::unique_ptr<AudioBackend> OpenSilent() {
    std::string error;
    if (auto silent = SdlAudioBackend::CreateSilent(error)) return silent;
    Log::Error("audio: the silent backend cannot open: " + error);
    return std::make_unique<NoAudioBackend>(error);
}

} // namespace

AudioSystem::AudioSystem(Engine& engine) : mEngine(engine) {
    mHook = mEngine.AddStageHook(Stage::Input, [this] {
        if (mBackend) mBackend->Update();
    });
}

AudioSystem::~AudioSystem() { mEngine.RemoveStageHook(mHook); }

AudioSystem* AudioSystem::Current() {
    Engine* engine = Engine::Current();
    return engine ? &engine->GetService<AudioSystem>() : nullptr;
}

bool AudioSystem::Open(AudioOutput output, std::string& error) {
    mBackend.reset();  // the mixer is process-wide: close before opening again
    if (output == AudioOutput::Mixer) {
        if ((mBackend = SdlAudioBackend::CreateMixer(error))) return true;
        mBackend = OpenSilent();
        return false;
    }
    mBackend = OpenSilent();
    if (mBackend->DecoderId() != 0) return true;
    error = mBackend->Describe();
    return false;
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    mBackend.reset();
    mBackend = std::move(backend);
}

AudioBackend& AudioSystem::Backend() {
    if (!mBackend) mBackend = OpenSilent();
    return *mBackend;
}

std::string AudioSystem::Describe() { return Backend().Describe(); }

} // namespace hearth::engine
