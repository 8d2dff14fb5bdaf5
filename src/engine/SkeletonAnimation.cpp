#include "engine/SkeletonAnimation.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Time.h"

namespace hearth::engine {

namespace {
struct Registry {
    std::map<std::string, std::shared_ptr<SkeletonData>> skeletons;
    std::map<std::string, std::shared_ptr<SkeletonAtlas>> atlases;
};
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}
} // namespace

float SkeletonData::Duration(const std::string& animation) const {
    if (disposed) return -1.0f;
    auto it = animations.find(animation);
    return it == animations.end() ? -1.0f : it->second;
}

void SkeletonData::Dispose() {
    animations.clear();
    disposed = true;
}

void SkeletonAtlas::Dispose() {
    pages.clear();
    disposed = true;
}

void SkeletonRuntime::RegisterSkeletonData(const std::string& name, std::shared_ptr<SkeletonData> data) {
    GetRegistry().skeletons[name] = std::move(data);
}

void SkeletonRuntime::RegisterAtlas(const std::string& name, std::shared_ptr<SkeletonAtlas> atlas) {
    GetRegistry().atlases[name] = std::move(atlas);
}

std::shared_ptr<SkeletonData> SkeletonRuntime::FindSkeletonData(const std::string& name) {
    auto& map = GetRegistry().skeletons;
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

std::shared_ptr<SkeletonAtlas> SkeletonRuntime::FindAtlas(const std::string& name) {
    auto& map = GetRegistry().atlases;
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

bool SkeletonRuntime::Remove(const std::string& name) {
    Registry& r = GetRegistry();
    bool found = false;
    if (auto it = r.skeletons.find(name); it != r.skeletons.end()) {
        if (it->second) it->second->Dispose();
        r.skeletons.erase(it);
        found = true;
    }
    if (auto it = r.atlases.find(name); it != r.atlases.end()) {
        if (it->second) it->second->Dispose();
        r.atlases.erase(it);
        found = true;
    }
    return found;
}

void SkeletonRuntime::Clear() {
    Registry& r = GetRegistry();
    r.skeletons.clear();
    r.atlases.clear();
}

int SkeletonAnimation::Play(const std::string& name, bool loopPlay, int times) {
    auto data = SkeletonRuntime::FindSkeletonData(skeletonDataName);
    float duration = data ? data->Duration(name) : -1.0f;
    if (duration < 0) {
        Log::Warn("SkeletonAnimation: no animation \"" + name + "\" in skeleton data \"" + skeletonDataName + "\"");
        return 0;
    }
    mPlaying = true;
    mLooping = loopPlay;
    mCurrent = name;
    mElapsed = 0;
    mLength = static_cast<double>(duration) * std::max(times, 1);
    return ++mSerial;
}

void SkeletonAnimation::Stop() {
    mPlaying = false;
    mCurrent.clear();
    mElapsed = 0;
}

int SkeletonAnimation::AddCompleteListener(CompleteListener listener) {
    int handle = mNextHandle++;
    mListeners.emplace_back(handle, std::move(listener));
    return handle;
}

void SkeletonAnimation::RemoveCompleteListener(int handle) {
    std::erase_if(mListeners, [handle](auto& e) { return e.first == handle; });
}

void SkeletonAnimation::OnUpdate() {
    if (!mPlaying) return;
    mElapsed += Time::DeltaTime() * timeScale;
    if (mLooping || mElapsed < mLength) return;
    mPlaying = false;
    int serial = mSerial;
    // A copy: listeners remove themselves (or start a new play) while we call them.
    auto listeners = mListeners;
    for (auto& [handle, fn] : listeners) {
        bool stillSubscribed = std::any_of(mListeners.begin(), mListeners.end(), [h = handle](auto& e) { return e.first == h; });
        if (stillSubscribed && fn) fn(*this, serial);
    }
}

} // namespace hearth::engine
