#pragma once
// One tween: a value that changes over time from a start value to an end value along an ease
// curve, or a sequence that plays other tweens on a timeline. Tweens are made and owned by the
// engine's TweenManager (TweenManager.h) and stepped once a frame at its tweens stage.
//
// Timing, in seconds of scaled time (unscaled with SetUpdate(true)):
// - A tween made inside a frame is first advanced at the tweens stage of the following frame:
//   the frame it was made in does not count. One made between frames counts the whole first.
// - Nothing changes during the delay. When the delay ends (with no delay: at its first step)
//   the start value of a move, fade or anchored-position tween is read from its subject, so it
//   starts where the subject is then, not where it was when the tween was made.
// - At time t after the delay, the value is from + (to - from) * ease(t / duration). At the end
//   the value is exactly `to` (with yoyo loops, exactly the end of the last loop) and OnComplete
//   runs once, in the frame it ends.
// - A tween dies silently with its target (the animated object, or the one set by SetTarget):
//   no more value changes, no OnComplete.
//
// Ownership: a Tween& returned by the manager is for configuring it at once (the fluent calls
// below); it stays valid only while the tween is alive. Keep a TweenHandle to refer to it later.
// Main thread only.
#include <cstdint>
#include <functional>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/Ease.h"
#include "engine/Object.h"

namespace hearth::engine {

class TweenManager;
class TweenHandle;

using TweenId = std::uint64_t;

enum class LoopType {
    Restart,  // each loop starts again from the start value
    Yoyo,     // every other loop plays backwards
};

class Tween {
public:
    using Callback = std::function<void()>;

    enum class Kind : std::uint8_t { Value, Color, LocalMove, Move, Fade, AnchorPos, Sequence };

    ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    TweenId GetId() const { return mId; }
    Kind GetKind() const { return mKind; }
    bool IsSequence() const { return mKind == Kind::Sequence; }
    // Alive: neither completed nor killed (also while waiting for its delay).
    bool IsActive() const { return mState == State::Alive; }
    // Part of a sequence (the sequence plays it).
    bool IsNested() const { return mParent != nullptr; }
    TweenHandle Handle() const;

    double GetDelay() const { return mDelay; }
    // One loop, without the delay; a sequence's is the length of its timeline.
    double GetDuration() const;
    int GetLoops() const { return mLoops; }
    // Seconds played so far, the delay included (top-level tweens).
    double GetElapsed() const { return mElapsed; }

    // Options. Set them before the tween starts; a sequence reads its members' options when it
    // starts playing.
    Tween& SetDelay(double seconds);
    // Default OutQuad, the usual default of tween engines that scripts are written against.
    Tween& SetEase(Ease ease);
    // loops: how many times it plays (-1: forever); a tween that loops forever never completes.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: plays on unscaled time, so it runs on while the time scale is 0.
    Tween& SetUpdate(bool unscaled);
    // The tween dies with this object too (a value tween that animates a sprite's colour: the
    // sprite renderer).
    Tween& SetTarget(const Object* target);
    Tween& OnComplete(Callback callback);

    // Sequences: the timeline is built before the sequence starts playing. A tween joins at
    // most one sequence, before it has started playing itself; from then on the sequence plays
    // it on the sequence's clock (its own delay and loops stay; its SetUpdate is not used, and
    // one that loops forever plays one loop). A member's handle can still kill it alone.
    // Append: at the end of the timeline so far.
    Tween& Append(Tween& tween);
    // Join: at the start of the member added last.
    Tween& Join(Tween& tween);
    // Insert: at `atSeconds` from the start of the timeline.
    Tween& Insert(double atSeconds, Tween& tween);
    // An empty stretch at the end of the timeline.
    Tween& AppendInterval(double seconds);
    // Callbacks run when the playhead passes them going forwards (once per forward pass).
    Tween& AppendCallback(Callback callback);
    Tween& InsertCallback(double atSeconds, Callback callback);

    // Stops it. With complete, it first jumps to its end value (a looping-forever tween: the
    // end of the current loop) and runs OnComplete; from inside a tween callback that happens
    // right after the running tween's step. Without complete, the value stays where it is.
    void Kill(bool complete = false);

private:
    friend class TweenManager;
    friend class TweenHandle;

    enum class State : std::uint8_t { Alive, Completing, Dead };
    enum class Op : std::uint8_t { Append, Join, Insert, Interval, AppendCallback, InsertCallback };

    // A timeline member of a sequence: a tween or a callback.
    struct Entry {
        Op op;
        Tween* tween = nullptr;
        double at = 0;  // Insert / InsertCallback time, Interval length
        Callback callback;
        double start = 0;  // laid out when the sequence starts
        double length = 0;
        bool done = false;  // completion (or callback) already run in this forward pass
    };

    Tween(TweenManager& manager, Kind kind, TweenId id, std::uint32_t slot);

    // Building.
    bool CanBuild(const Tween* member, const char* what) const;
    Tween& AddEntry(Op op, Tween* member, double at, Callback callback, const char* what);
    static void Place(const Entry& entry, double& end, double& lastStart, double& start, double& length);
    double TimelineLength() const;
    void LayOut();
    double TotalLength() const;  // delay and every loop
    int PlayedLoops() const;     // a member that loops forever plays one loop in its sequence

    // Playback to a position (seconds from the tween's start, delay included). Returns true
    // when that is the end. The tween may die on the way (subject gone, killed by a callback).
    // `events`: run members' completions and sequence callbacks passed going forwards.
    bool Goto(double position, bool events);
    bool Start();  // reads the start value (a sequence lays out its timeline)
    bool GotoLeaf(double position);
    bool GotoSequence(double position, bool events);
    void GotoLoop(int loop, double local, bool events);
    void PlayTo(double local, bool events);
    double TimelinePoint(double local) const;
    void Sweep(double from, double to, bool events);
    void RunDueEvents(double point);
    void ApplyFraction(double eased);
    void ApplyEnd(int loopsPlayed);
    void Apply(const glm::vec4& value);
    bool TargetAlive() const;
    void KillTree();  // this and every member: dead
    void GoToEnd();   // Kill(true): the end of the last loop, or of the current one
    void RunOnComplete();

    TweenManager* mManager;
    TweenId mId;
    std::uint32_t mSlot;
    Kind mKind;
    State mState = State::Alive;
    Ease mEase = Ease::OutQuad;
    LoopType mLoopType = LoopType::Restart;
    bool mUnscaled = false;
    bool mStarted = false;  // start value read (sequence: laid out)
    bool mInComplete = false;
    int mLoops = 1;
    long long mSkipFrame = -1;  // made during this frame: not stepped in it
    double mDelay = 0;
    double mDuration = 0;
    double mElapsed = 0;
    InstanceId mSubject = 0;  // the animated object (move, fade, anchored position)
    InstanceId mTarget = 0;   // dies with it (0: none besides the subject)
    glm::vec4 mFrom{0.0f};
    glm::vec4 mTo{0.0f};
    std::function<void(float)> mSetValue;
    std::function<void(const glm::vec4&)> mSetColor;
    Callback mOnComplete;

    // Sequences.
    Tween* mParent = nullptr;
    std::vector<Entry> mEntries;
    int mLoop = 0;           // current loop
    double mLocal = 0;       // playhead within the current loop, 0..duration
    bool mFreshPass = true;  // the current loop has not been swept yet
};

// A weak reference to a tween: reads as inactive once the tween has completed or been killed,
// or its manager is gone. Cheap to copy; main thread only.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(const Tween& tween) : mManager(tween.mManager), mId(tween.mId), mSlot(tween.mSlot) {}

    // The tween while alive, else null.
    Tween* Get() const;
    bool IsActive() const { return Get() != nullptr; }
    void Kill(bool complete = false) {
        if (Tween* t = Get()) t->Kill(complete);
    }
    TweenId Id() const { return mId; }

private:
    TweenManager* mManager = nullptr;
    TweenId mId = 0;
    std::uint32_t mSlot = 0;
};

inline TweenHandle Tween::Handle() const { return TweenHandle(*this); }

}  // namespace hearth::engine
