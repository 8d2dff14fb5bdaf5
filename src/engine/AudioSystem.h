#pragma once
// The engine's audio: owns the audio backend that decodes clips and sounds voices, and gives it
// a turn once a frame. Until a backend is chosen (Open or SetBackend), the first use opens the
// silent one, so tests and headless tools get real clip lengths without a sound device.
//
// Ownership: an engine service (Engine::GetService<AudioSystem>()); it owns its backend and
// closes it when the engine goes (after the scene: sources stop their voices first). Main thread
// only.
#include <memory>
#include <optional>
#include <string>

#include "engine/AudioBackend.h"
#include "engine/Engine.h"

namespace hearth::engine {

enum class AudioOutput {
    Mixer,   // SDL_mixer on the platform's device (SDL_AUDIODRIVER may name the driver)
    Silent,  // decoding only, no sound
};

class AudioSystem : public EngineService {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    // The audio system of the current engine, or null when no engine exists.
    static AudioSystem* Current();

    // Closes the backend in use, then opens the one asked for. A mixer that cannot open falls
    // back to the silent backend; false (with the reason in `error`) when what was asked for is
    // not what serves. Either way Describe() names what serves.
    bool Open(AudioOutput output, std::string& error);
    // Chooses what Open(output) opens without opening it: the first use of the backend does, and
    // logs what serves ("audio backend: ..."; a mixer that fails also "audio: <reason>"). A launch
    // that plays no sound opens no device and loads no mixer.
    void OpenOnFirstUse(AudioOutput output) {
        mBackend.reset();
        mDeferred = output;
    }
    // Replaces the backend (null: the silent one on next use). Voices of the old one are gone.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& Backend();
    std::string Describe();

private:
    Engine& mEngine;
    std::unique_ptr<AudioBackend> mBackend;
    std::optional<AudioOutput> mDeferred;  // what the first use opens (OpenOnFirstUse)
    int mHook = 0;
};

}  // namespace hearth::engine
