#include "engine/AudioSystem.h"

#include "engine/Log.h"
#include "engine/SdlAudioBackend.h"

namespace hearth::engine {

namespace {

std::unique_ptr<AudioBackend> OpenSilent() {
    std::string error;
    auto silent = SdlAudioBackend::CreateSilent(error);
    if (!error.empty()) Log::Error("audio: the silent backend cannot decode: " + error);
    return silent;
}

}  // namespace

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
    mDeferred.reset();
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
    mDeferred.reset();
    mBackend.reset();
    mBackend = std::move(backend);
}

AudioBackend& AudioSystem::Backend() {
    if (!mBackend && mDeferred) {
        std::string error;
        if (!Open(*mDeferred, error)) Log::Warn("audio: " + error);
        Log::Info("audio backend: " + mBackend->Describe());
    }
    if (!mBackend) mBackend = OpenSilent();
    return *mBackend;
}

std::string AudioSystem::Describe() { return Backend().Describe(); }

}  // namespace hearth::engine
