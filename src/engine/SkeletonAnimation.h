#pragma once
// A skeletal-animation stand-in: enough of a runtime for the host to play, stop and remove named
// animations on a node and to hear when a play has completed. No bones are posed or drawn.
//
// SkeletonRuntime holds skeleton data (animation names with their durations) and texture atlas
// data, each registered under a name; Remove disposes of both. A SkeletonAnimation component
// names its skeleton data, carries a configured animation and loop flag (template fields), and
// advances its play in scaled frame time (Time::DeltaTime() × timeScale). A play that does not
// loop completes once its duration × its number of plays has elapsed: it ends and fires the
// "complete" listeners. A looping play never completes. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace hearth::engine {

struct SkeletonData {
    std::string name;
    std::map<std::string, float> animations;  // animation name -> duration in seconds
    bool disposed = false;
    // The duration of `animation`, or a negative value when it is unknown or the data disposed.
    float Duration(const std::string& animation) const;
    void Dispose();
};

struct SkeletonAtlas {
    std::string name;
    std::vector<std::string> pages;  // texture names
    bool disposed = false;
    void Dispose();
};

class SkeletonRuntime {
public:
    // Later registrations under the same name replace earlier ones.
    static void RegisterSkeletonData(const std::string& name, std::shared_ptr<SkeletonData> data);
    static void RegisterAtlas(const std::string& name, std::shared_ptr<SkeletonAtlas> atlas);
    static std::shared_ptr<SkeletonData> FindSkeletonData(const std::string& name);
    static std::shared_ptr<SkeletonAtlas> FindAtlas(const std::string& name);
    // Removes and disposes of the skeleton data and the atlas registered under `name`; false
    // when neither was registered.
    static bool Remove(const std::string& name);
    static void Clear();
};

class SkeletonAnimation : public Component {
public:
    // Template fields.
    std::string skeletonDataName;  // the SkeletonRuntime entry this component plays from
    std::string animationName;     // the configured (current) animation
    bool loop = false;             // the configured animation's default: once or looping
    float timeScale = 1.0f;

    // Listener of the "complete" event: the component and the serial of the play that ended.
    using CompleteListener = std::function<void(SkeletonAnimation&, int playSerial)>;

    // Plays `name` (looping, or `times` plays one after the other); replaces the current play.
    // Returns the play's serial, or 0 with a warning line when the animation is unknown (nothing
    // plays then, and nothing will complete).
    int Play(const std::string& name, bool loopPlay, int times = 1);
    // The configured animation with its default number of plays.
    int Play() { return Play(animationName, loop, 1); }
    // Stops every animation; a stopped play never completes.
    void Stop();

    bool IsPlaying() const { return mPlaying; }
    const std::string& CurrentAnimation() const { return mCurrent; }
    // Serial of the latest Play (0 before any); each Play gets a new one.
    int PlaySerial() const { return mSerial; }
    double PlayedSeconds() const { return mElapsed; }

    int AddCompleteListener(CompleteListener listener);
    void RemoveCompleteListener(int handle);

    void OnUpdate() override;

private:
    bool mPlaying = false;
    bool mLooping = false;
    std::string mCurrent;
    double mElapsed = 0;
    double mLength = 0;  // duration × plays
    int mSerial = 0;
    int mNextHandle = 1;
    std::vector<std::pair<int, CompleteListener>> mListeners;
};

} // namespace hearth::engine
