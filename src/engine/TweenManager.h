#pragma once
// The tween manager of one engine: it makes the tweens, owns them and steps them once a frame at
// the engine's tweens stage (after task waits, before OnLateUpdate). It is made on first use
// (Of / Current) as a service of the engine, installs its stage hook itself, and is destroyed
// with the engine, its tweens with it (no callbacks then).
//
// Stepping keeps a flat list of the running tweens and allocates nothing per frame for them.
// A setter or callback that throws is logged as an error and kills its tween (a sequence with
// all of its members); the others go on. Tweens made or killed inside callbacks take effect
// safely: a new one starts counting at the next tweens stage.
//
// Units: seconds; positions in the transform's units (UI: canvas pixels). Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "engine/Tween.h"

namespace hearth::engine {

class CanvasGroup;
class Engine;
class Transform;
class UIRect;

class TweenManager {
public:
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The manager of `engine`, made on first use.
    static TweenManager& Of(Engine& engine);
    // The manager of the current engine; throws std::logic_error when there is none.
    static TweenManager& Current();

    // A float from `from` to `to`, handed to `setter` every frame.
    Tween& DoValue(float from, float to, double duration, std::function<void(float)> setter);
    // A colour (r, g, b, a) from `from` to `to`, handed to `setter` (sprite colours).
    Tween& DoColor(const glm::vec4& from, const glm::vec4& to, double duration,
                   std::function<void(const glm::vec4&)> setter);
    // The transform's world position to `to`.
    Tween& DoMove(Transform& transform, const glm::vec3& to, double duration);
    // The transform's local position to `to`.
    Tween& DoLocalMove(Transform& transform, const glm::vec3& to, double duration);
    // The group's alpha to `to`.
    Tween& DoFade(CanvasGroup& group, float to, double duration);
    // The rect's anchored position to `to`.
    Tween& DoAnchorPos(UIRect& rect, const glm::vec2& to, double duration);
    // An empty sequence; fill it with Append, Join, Insert, AppendInterval, AppendCallback.
    Tween& NewSequence();

    // Kills every tween whose target or subject is `target`; returns how many.
    int KillTweensOf(const Object* target, bool complete = false);
    void KillAll(bool complete = false);
    // Alive top-level tweens (sequence members not counted).
    std::size_t ActiveCount() const;

private:
    friend class Tween;
    friend class TweenHandle;
    struct Service;  // the engine-owned holder

    explicit TweenManager(Engine& engine);
    void Step();  // the stage hook: one step of every running tween

    Tween& Make(Tween::Kind kind, double duration);
    Tween* Resolve(std::uint32_t slot, TweenId id) const;
    static bool IsLive(const TweenManager* manager);
    // Kill(true): now, or after the running step when called from inside one.
    void RequestComplete(Tween& tween);
    void DrainCompletions();
    void CompleteOne(Tween& tween);
    void ReportFailure(Tween& tween, const char* what);
    void Compact();
    void Release(Tween* tween);  // queues the slots of a dead tree for freeing

    Engine& mEngine;
    int mHook = 0;
    int mDepth = 0;                              // > 0 while a step or a completion runs tween code
    std::vector<std::unique_ptr<Tween>> mSlots;  // every tween, by slot
    std::vector<std::uint32_t> mFreeSlots;
    std::vector<Tween*> mRunning;  // top-level tweens, in creation order
    std::vector<Tween*> mPendingCompletes;
};

}  // namespace hearth::engine
