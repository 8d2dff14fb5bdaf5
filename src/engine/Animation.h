#pragma once
// Keyframed animations of a node and its subtree: named clips whose curves move one property of
// one node (local position, scale, z rotation, colour, alpha or sprite) through keys, and whose
// events call back at a time of the clip. Clips are authored in node templates (docs/formats.md,
// "Animations") and shared, read-only, between a component and its copies.
//
// Playing: one clip at a time. Play starts a clip from its start; every update advances the play
// by the scaled frame time × speed and poses the nodes at the clip time the wrap mode gives:
// Once ends at the clip's end (holding the end pose, no longer playing), ClampForever holds the
// end pose and stays playing, Loop starts over, PingPong runs back and forth. An event fires once
// in every pass over the clip that crosses its time (an event at the turn of a ping-pong fires
// once there); events of one update fire in the order of play, after the pose is set (an update
// longer than 64 passes fires the events of its last 64). Stop ends the play where it is (the
// nodes keep their pose). A negative speed plays backwards from `time` (SetTime).
//
// Interpolation: numbers, vectors and colours are linear between the keys around the time, the
// first key's value before it and the last key's after it; sprites step (the last key at or before
// the time). A curve whose node is gone (destroyed, or missing when the play started) is skipped.
//
// Units: seconds; rotation in degrees about z; positions in the node's parent space (a UI node's
// anchored position, its z kept). Ownership: a component of its node; holds its clips shared and
// its target nodes weakly. Main thread only.
#include <functional>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace hearth::engine {

class Node;
class Sprite;

// How the play time maps onto a clip. Default: the component's own wrap mode.
enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationCurve {
    enum class Property { Position, Scale, Rotation, Color, Alpha, Sprite };
    struct Key {
        float time = 0;
        glm::vec4 value{0.0f};           // Position, Scale: xyz; Rotation, Alpha: x; Color: rgba
        std::shared_ptr<Sprite> sprite;  // Sprite keys (null: no sprite)
    };
    std::string path;  // the node, from the animation's node ("" is that node)
    Property property = Property::Position;
    std::vector<Key> keys;  // by time, at least one

    glm::vec4 Sample(float time) const;
    const std::shared_ptr<Sprite>& SpriteAt(float time) const;
};

struct AnimationEvent {
    float time = 0;
    std::string name;
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds of one pass
    WrapMode wrapMode = WrapMode::Default;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;  // by time
};

// The clip time of play time `time` for a clip of `length` seconds under `mode` (not Default).
float WrapTime(double time, float length, WrapMode mode);

class Animation : public Component {
public:
    // Template fields.
    std::string clip;               // the clip Play() plays; empty: the first clip
    bool playAutomatically = true;  // Play() when the component starts
    WrapMode wrapMode = WrapMode::Once;
    float speed = 1.0f;

    // Called for every event passed: the event's name and the clip's name.
    std::function<void(const std::string& event, const std::string& clip)> onEvent;

    // A clip of the same name is replaced (a play of the old one goes on with it).
    void AddClip(std::shared_ptr<const AnimationClip> clip);
    const std::vector<std::shared_ptr<const AnimationClip>>& GetClips() const { return mClips; }
    const AnimationClip* FindClip(const std::string& name) const;

    // Plays the default clip, or the named one, from its start; false with a warning line when
    // there is no such clip (a play under way goes on then).
    bool Play();
    bool Play(const std::string& name);
    void Stop();
    bool IsPlaying() const { return mPlaying; }
    bool IsPlaying(const std::string& name) const;
    // The clip of the current or last play ("" before any).
    std::string CurrentClip() const;
    // Seconds of play (the speed applied), and a jump to such a time: the nodes are posed there
    // at once, events between are not fired.
    double GetTime() const { return mTime; }
    void SetTime(double seconds);
    // The wrap mode a clip plays with: its own, else the component's (Default counts as Once).
    WrapMode WrapOf(const AnimationClip& clip) const;

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Advances the play by `dt` seconds of frame time (OnUpdate passes the scaled frame time).
    void Advance(double dt);

private:
    void Pose();
    // Fires the events whose time lies between two play times; false when a callback stopped,
    // replaced or destroyed the play.
    bool FireEvents(double from, double to, bool includeFrom);

    std::vector<std::shared_ptr<const AnimationClip>> mClips;
    std::shared_ptr<const AnimationClip> mCurrent;
    std::vector<WeakRef<Node>> mTargets;  // per curve of mCurrent
    double mTime = 0;
    bool mPlaying = false;
    bool mFresh = false;  // no update since Play: events at the start time fire
    int mSerial = 0;      // raised by every Play and Stop
};

// Registers Animation with the component registry; called with the engine's own types.
void RegisterAnimationComponents();

}  // namespace hearth::engine
