#pragma once
// 2D skeletal animation read from DragonBones JSON (the format DragonBones Pro and its exporter
// plug-ins write; its data-format description is published with the MIT-licensed DragonBones
// sources). Only the data format is followed here; the runtime is our own.
//
// What is read (everything else in a file is ignored):
//   skeleton file: "frameRate"; "armature"[0] with "frameRate", "bone" (name, parent, transform
//   {x, y, skX, skY, scX, scY}), "slot" (name, parent bone, displayIndex, color {aM rM gM bM in
//   0..100, aO rO gO bO in -255..255}), "skin"[0] "slot" "display" (image displays: name,
//   transform, pivot) and "animation" (name, duration in frames, playTimes with 0 = forever,
//   "bone" timelines translateFrame / rotateFrame / scaleFrame, "slot" timelines displayFrame /
//   colorFrame, "frame" events ("event" or "events"[].name) and "zOrder" frames).
//   atlas file: "width", "height" and "SubTexture" regions (name, x, y, width, height, frameX,
//   frameY, frameWidth, frameHeight) in pixels from the image's top-left corner.
// Keyframes last "duration" frames each; "tweenEasing" absent or null holds the value (stepped),
// 0 is linear, other values ease (-1 in, 1 out, linear blend between); a "curve" [x1, y1, x2, y2,
// ...] is a cubic Bézier easing from (0, 0) to (1, 1) and wins over tweenEasing. Animated values
// are relative to the setup pose: translations and rotations add, scales multiply; a rotation
// turns the shorter way to the next key unless its "clockwise" asks for N turns one way (N > 0
// clockwise, N < 0 the other, the first turn partial). Skeleton units
// are pixels with y down, angles degrees clockwise; a component shows them at pixelsPerUnit
// pixels a node unit with y up.
//
// Unsupported (refused with a message naming the field): mesh and armature displays, rotated
// atlas regions. Colour offsets reach the tint only (exact on white texels).
//
// Ownership: SkeletonRuntime shares data and atlases with components; Remove disposes of them
// (components then draw nothing). Main thread only.
#include <array>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace hearth::engine {

class Texture;

// A 2 × 3 affine matrix: x' = a x + c y + tx, y' = b x + d y + ty.
struct SkeletonMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    glm::vec2 Apply(glm::vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    SkeletonMatrix operator*(const SkeletonMatrix& o) const;  // this after o
};

struct SkeletonTransform {
    float x = 0, y = 0, skX = 0, skY = 0, scX = 1, scY = 1;  // pixels, degrees
    SkeletonMatrix ToMatrix() const;
};

// How a keyframe moves towards the next one.
struct SkeletonCurve {
    enum class Kind { Stepped, Linear, Eased, Bezier };
    Kind kind = Kind::Stepped;
    float easing = 0;               // Eased
    std::vector<glm::vec2> points;  // Bezier: control, control, then (anchor, control, control)*
    // Progress 0..1 between two keyframes mapped to the value's share 0..1.
    float Apply(float t) const;
};

struct SkeletonKey {
    float time = 0;  // seconds from the animation's start
    SkeletonCurve curve;
    std::array<float, 8> value{};
    std::vector<int> order;  // zOrder keys: slot, offset pairs
};

struct SkeletonTimeline {
    std::vector<SkeletonKey> keys;  // in time order
    // The values at `time` (the first key's before it, the last key's after it); false when empty.
    bool Sample(float time, int count, float* out) const;
    const SkeletonKey* KeyAt(float time) const;
};

struct SkeletonBoneData {
    std::string name;
    int parent = -1;  // always an earlier bone
    SkeletonTransform setup;
};

struct SkeletonDisplayData {
    std::string name;  // the atlas region
    SkeletonTransform transform;
    glm::vec2 pivot{0.5f, 0.5f};
};

struct SkeletonSlotData {
    std::string name;
    int bone = 0;
    int displayIndex = 0;                                // -1: nothing shown
    std::array<float, 8> color{1, 1, 1, 1, 0, 0, 0, 0};  // multipliers a r g b 0..1, offsets a r g b 0..255
    std::vector<SkeletonDisplayData> displays;
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;        // seconds
    double exactDuration = 0;  // the same, in double: plays are timed with it
    int playTimes = 1;         // 0: forever
    struct BoneTimelines {
        int bone;
        SkeletonTimeline translate, rotate, scale;
    };
    struct SlotTimelines {
        int slot;
        SkeletonTimeline display, color;
    };
    std::vector<BoneTimelines> bones;
    std::vector<SlotTimelines> slots;
    std::vector<std::pair<float, std::string>> events;  // (seconds, name) in time order
    SkeletonTimeline zOrder;
};

// One region attachment as drawn: corners lower-left, upper-left, upper-right, lower-right in
// skeleton pixels (y down), with texture coordinates (v from the texture's bottom row).
struct SkeletonQuad {
    std::array<glm::vec2, 4> corners;
    std::array<glm::vec2, 4> uv;
    glm::vec4 color{1.0f};
};

struct SkeletonRegion {
    float x = 0, y = 0, width = 0, height = 0;  // in the image, from its top-left corner
    float frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
};

struct SkeletonAtlas {
    std::string name;
    std::vector<std::string> pages;  // image names
    float width = 0, height = 0;     // the image's size the regions measure against
    std::map<std::string, SkeletonRegion> regions;
    std::shared_ptr<Texture> texture;
    bool disposed = false;
    // Null on a bad file, with `error` naming the field.
    static std::shared_ptr<SkeletonAtlas> Parse(const std::string& text, std::shared_ptr<Texture> texture,
                                                std::string* error);
    void Dispose();
};

struct SkeletonData {
    std::string name;
    float frameRate = 24;
    std::vector<SkeletonBoneData> bones;
    std::vector<SkeletonSlotData> slots;  // in setup draw order
    std::vector<SkeletonAnimationData> animations;
    bool disposed = false;

    // Null on a bad file, with `error` naming the field (as a path: "armature[0].bone[2].parent").
    static std::shared_ptr<SkeletonData> Parse(const std::string& text, std::string* error);
    const SkeletonAnimationData* FindAnimation(const std::string& animation) const;
    // The duration of `animation`, or a negative value when it is unknown or the data disposed.
    float Duration(const std::string& animation) const;
    // Bone world matrices (skeleton pixels) of `animation` (null: the setup pose) at `time`.
    void PoseBones(const SkeletonAnimationData* animation, float time, std::vector<SkeletonMatrix>& world) const;
    // Slots in draw order at `time`.
    void DrawOrder(const SkeletonAnimationData* animation, float time, std::vector<int>& order) const;
    // The quads drawn at `time`, in draw order; regions are looked up in `atlas` (slots whose
    // region is missing draw nothing).
    void Pose(const SkeletonAnimationData* animation, float time, const SkeletonAtlas* atlas,
              std::vector<SkeletonQuad>& out) const;
    void Dispose();
};

class SkeletonRuntime {
public:
    // Later registrations under the same name replace earlier ones.
    static void RegisterSkeletonData(const std::string& name, std::shared_ptr<SkeletonData> data);
    static void RegisterAtlas(const std::string& name, std::shared_ptr<SkeletonAtlas> atlas);
    // Reads both files and registers them under `name`; false with `error` naming the file and
    // field (nothing is registered then).
    static bool Load(const std::string& name, const std::string& skeletonText, const std::string& atlasText,
                     std::shared_ptr<Texture> texture, std::string* error);
    static std::shared_ptr<SkeletonData> FindSkeletonData(const std::string& name);
    static std::shared_ptr<SkeletonAtlas> FindAtlas(const std::string& name);
    // Removes and disposes of the skeleton data and the atlas registered under `name`; false
    // when neither was registered.
    static bool Remove(const std::string& name);
    static void Clear();
};

// Plays an animation of the skeleton data (and atlas) registered under skeletonDataName, posed
// every frame in scaled frame time (Time::DeltaTime() × timeScale) and drawn like a sprite
// through the main camera (the node's position is the skeleton's origin). A play that does not
// loop completes once its duration × its number of plays has elapsed: it ends, holding its last
// pose, and fires the "complete" listeners. A looping play never completes. Frame events fire
// in the update that passes their time, before "complete". Owned by its node. Main thread only.
class SkeletonAnimation : public Component {
public:
    // Template fields.
    std::string skeletonDataName;  // the SkeletonRuntime entry this component plays from
    std::string animationName;     // the configured (current) animation
    bool loop = false;             // the configured animation's default: once or looping
    float timeScale = 1.0f;
    // Drawing (not template fields).
    float pixelsPerUnit = 100.0f;
    int sortingOrder = 0;
    glm::vec4 color{1.0f};

    // Listener of the "complete" event: the component and the serial of the play that ended.
    using CompleteListener = std::function<void(SkeletonAnimation&, int playSerial)>;
    using EventListener = std::function<void(SkeletonAnimation&, const std::string& event)>;

    // Plays `name` (looping, or `times` plays one after the other); replaces the current play.
    // Returns the play's serial, or 0 with a warning line when the animation is unknown (nothing
    // plays then, and nothing will complete).
    int Play(const std::string& name, bool loopPlay, int times = 1);
    // The configured animation: looping when `loop`, else its data's number of plays
    // ("playTimes", 0 meaning forever).
    int Play();
    // Stops every animation; a stopped play never completes and holds its pose.
    void Stop();

    bool IsPlaying() const { return mPlaying; }
    const std::string& CurrentAnimation() const { return mCurrent; }
    // Serial of the latest Play (0 before any); each Play gets a new one.
    int PlaySerial() const { return mSerial; }
    double PlayedSeconds() const { return mElapsed; }

    int AddCompleteListener(CompleteListener listener);
    void RemoveCompleteListener(int handle);
    int AddEventListener(EventListener listener);
    void RemoveEventListener(int handle);

    // The pose of this frame (the setup pose before any play), posed on first use each frame.
    const std::vector<SkeletonQuad>& GetQuads();
    std::shared_ptr<Texture> GetTexture() const;

    void OnUpdate() override;

private:
    void FireEvents(double from, double to);
    bool mPlaying = false;
    bool mLooping = false;
    bool mDirty = true;
    std::string mCurrent;
    double mElapsed = 0;
    double mLength = 0;    // duration × plays
    double mDuration = 0;  // one play
    int mSerial = 0;
    int mNextHandle = 1;
    std::vector<std::pair<int, CompleteListener>> mListeners;
    std::vector<std::pair<int, EventListener>> mEventListeners;
    std::vector<SkeletonQuad> mQuads;
};

}  // namespace hearth::engine
