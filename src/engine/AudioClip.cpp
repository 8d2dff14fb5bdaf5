#include "engine/AudioClip.h"

#include "engine/AudioSystem.h"
#include "engine/Log.h"

namespace hearth::engine {

// The clip's decoded samples live beside its bytes, for the backend that made them.
std::shared_ptr<const AudioPcm> AudioClip::Decoded() const {
    AudioSystem* audio = AudioSystem::Current();
    if (!audio) return nullptr;
    AudioBackend& backend = audio->Backend();
    const unsigned long long decoder = backend.DecoderId();
    if (mDecoded && mDecoded->decoder == decoder) return mDecoded;
    if (mFailed && mFailedFor == decoder) return nullptr;
    std::string error;
    mDecoded = backend.Decode(mData, mFormat, error);
    if (!mDecoded) {
        Log::Error("audio clip \"" + mName + "\": " + error);
        mFailed = true;
        mFailedFor = decoder;
    }
    return mDecoded;
}

double AudioClip::GetLength() const {
    auto pcm = Decoded();
    return pcm ? pcm->Length() : 0.0;
}

long long AudioClip::GetSamples() const {
    auto pcm = Decoded();
    return pcm ? pcm->Frames() : 0;
}

int AudioClip::GetFrequency() const {
    auto pcm = Decoded();
    return pcm ? pcm->format.frequency : 0;
}

int AudioClip::GetChannels() const {
    auto pcm = Decoded();
    return pcm ? pcm->format.channels : 0;
}

}  // namespace hearth::engine
