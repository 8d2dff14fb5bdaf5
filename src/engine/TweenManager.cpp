#include "engine/TweenManager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UIRect.h"

namespace hearth::engine {
namespace {

// Ids are unique in the process, so a handle never finds a later tween in a reused slot, nor
// one of a later manager at a reused address.
TweenId gNextId = 1;

std::vector<const TweenManager*>& LiveManagers() {
    static std::vector<const TweenManager*> live;
    return live;
}

}  // namespace

struct TweenManager::Service : EngineService {
    explicit Service(Engine& engine) : manager(engine) {}
    TweenManager manager;
};

TweenManager::TweenManager(Engine& engine) : mEngine(engine) {
    LiveManagers().push_back(this);
    mPendingCompletes.reserve(8);
    mHook = engine.AddStageHook(Stage::Tweens, [this] { Step(); });
}

TweenManager::~TweenManager() {
    std::erase(LiveManagers(), this);
    mEngine.RemoveStageHook(mHook);
    // The tweens go without callbacks: the engine is going away.
    mRunning.clear();
    mPendingCompletes.clear();
    mSlots.clear();
}

TweenManager& TweenManager::Of(Engine& engine) { return engine.GetService<Service>().manager; }

TweenManager& TweenManager::Current() {
    Engine* engine = Engine::Current();
    if (!engine) throw std::logic_error("tweens need a running engine");
    return Of(*engine);
}

bool TweenManager::IsLive(const TweenManager* manager) {
    auto& live = LiveManagers();
    return std::find(live.begin(), live.end(), manager) != live.end();
}

Tween* TweenManager::Resolve(std::uint32_t slot, TweenId id) const {
    if (slot >= mSlots.size()) return nullptr;
    Tween* t = mSlots[slot].get();
    return t && t->mId == id && t->mState == Tween::State::Alive ? t : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Making tweens

Tween& TweenManager::Make(Tween::Kind kind, double duration) {
    std::uint32_t slot;
    if (!mFreeSlots.empty()) {
        slot = mFreeSlots.back();
        mFreeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(mSlots.size());
        mSlots.emplace_back();
    }
    mSlots[slot].reset(new Tween(*this, kind, gNextId++, slot));
    Tween& t = *mSlots[slot];
    t.mDuration = duration > 0 ? duration : 0;
    // Made inside a frame: the frame's time was spent before it existed.
    if (mEngine.IsStepping()) t.mSkipFrame = Time::FrameCount();
    mRunning.push_back(&t);
    return t;
}

Tween& TweenManager::DoValue(float from, float to, double duration, std::function<void(float)> setter) {
    Tween& t = Make(Tween::Kind::Value, duration);
    t.mFrom.x = from;
    t.mTo.x = to;
    t.mSetValue = std::move(setter);
    return t;
}

Tween& TweenManager::DoColor(const glm::vec4& from, const glm::vec4& to, double duration,
                             std::function<void(const glm::vec4&)> setter) {
    Tween& t = Make(Tween::Kind::Color, duration);
    t.mFrom = from;
    t.mTo = to;
    t.mSetColor = std::move(setter);
    return t;
}

Tween& TweenManager::DoMove(Transform& transform, const glm::vec3& to, double duration) {
    Tween& t = Make(Tween::Kind::Move, duration);
    t.mSubject = transform.GetInstanceID();
    t.mTo = glm::vec4(to, 0.0f);
    return t;
}

Tween& TweenManager::DoLocalMove(Transform& transform, const glm::vec3& to, double duration) {
    Tween& t = Make(Tween::Kind::LocalMove, duration);
    t.mSubject = transform.GetInstanceID();
    t.mTo = glm::vec4(to, 0.0f);
    return t;
}

Tween& TweenManager::DoFade(CanvasGroup& group, float to, double duration) {
    Tween& t = Make(Tween::Kind::Fade, duration);
    t.mSubject = group.GetInstanceID();
    t.mTo = glm::vec4(to, 0.0f, 0.0f, 0.0f);
    return t;
}

Tween& TweenManager::DoAnchorPos(UIRect& rect, const glm::vec2& to, double duration) {
    Tween& t = Make(Tween::Kind::AnchorPos, duration);
    t.mSubject = rect.GetInstanceID();
    t.mTo = glm::vec4(to, 0.0f, 0.0f);
    return t;
}

Tween& TweenManager::NewSequence() { return Make(Tween::Kind::Sequence, 0); }

// ---------------------------------------------------------------------------------------------
// Killing

int TweenManager::KillTweensOf(const Object* target, bool complete) {
    if (!target) return 0;
    InstanceId id = target->GetInstanceID();
    int count = 0;
    // Index loop: completions may make tweens (and grow the table).
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
        Tween* t = mSlots[i].get();
        if (t && t->mState == Tween::State::Alive && (t->mTarget == id || t->mSubject == id)) {
            t->Kill(complete);
            ++count;
        }
    }
    return count;
}

void TweenManager::KillAll(bool complete) {
    for (std::size_t i = 0, n = mRunning.size(); i < n; ++i) {
        Tween* t = mRunning[i];
        if (!t->mParent && t->mState == Tween::State::Alive) t->Kill(complete);
    }
}

std::size_t TweenManager::ActiveCount() const {
    return static_cast<std::size_t>(std::count_if(mRunning.begin(), mRunning.end(), [](const Tween* t) {
        return !t->mParent && t->mState == Tween::State::Alive;
    }));
}

void TweenManager::RequestComplete(Tween& tween) {
    tween.mState = Tween::State::Completing;
    mPendingCompletes.push_back(&tween);
    if (mDepth == 0) DrainCompletions();
}

void TweenManager::DrainCompletions() {
    ++mDepth;
    // Completions may ask for more: they join the queue.
    for (std::size_t i = 0; i < mPendingCompletes.size(); ++i) CompleteOne(*mPendingCompletes[i]);
    mPendingCompletes.clear();
    --mDepth;
}

void TweenManager::CompleteOne(Tween& t) {
    if (t.mState != Tween::State::Completing) return;  // killed meanwhile
    try {
        if (!t.TargetAlive()) {
            t.KillTree();
            return;
        }
        t.GoToEnd();
        if (t.mState != Tween::State::Completing) return;  // subject gone, or killed by a callback
        t.KillTree();
        Tween::Callback callback = std::move(t.mOnComplete);
        if (callback) callback();
    } catch (const std::exception& e) {
        ReportFailure(t, e.what());
    } catch (...) {
        ReportFailure(t, "unknown exception");
    }
}

void TweenManager::ReportFailure(Tween& tween, const char* what) {
    tween.KillTree();
    Log::Error("tween " + std::to_string(tween.mId) + " failed and was killed: " + what);
}

// ---------------------------------------------------------------------------------------------
// Stepping

void TweenManager::Step() {
    const long long frame = Time::FrameCount();
    const double scaled = Time::DeltaTime();
    const double unscaled = Time::UnscaledDeltaTime();
    ++mDepth;
    // Tweens made during the step are appended past `n`: they wait for the next one.
    for (std::size_t i = 0, n = mRunning.size(); i < n; ++i) {
        Tween* t = mRunning[i];
        if (t->mState != Tween::State::Alive || t->mParent || t->mSkipFrame == frame) continue;
        try {
            if (!t->TargetAlive()) {
                t->KillTree();
                continue;
            }
            t->mElapsed += t->mUnscaled ? unscaled : scaled;
            bool ended = t->Goto(t->mElapsed, true);
            if (ended && t->mState == Tween::State::Alive) {
                t->KillTree();
                Tween::Callback callback = std::move(t->mOnComplete);
                if (callback) callback();
            }
        } catch (const std::exception& e) {
            ReportFailure(*t, e.what());
        } catch (...) {
            ReportFailure(*t, "unknown exception");
        }
    }
    --mDepth;
    DrainCompletions();
    Compact();
}

// Drops dead and nested tweens from the running list and frees dead trees. Slots are queued
// first and freed after the walk: a member later in the list may belong to a dead sequence.
void TweenManager::Compact() {
    std::size_t firstFreed = mFreeSlots.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mRunning.size(); ++i) {
        Tween* t = mRunning[i];
        if (t->mParent) continue;  // its sequence plays it
        if (t->mState == Tween::State::Dead) {
            Release(t);
            continue;
        }
        mRunning[kept++] = t;
    }
    mRunning.resize(kept);
    for (std::size_t i = firstFreed; i < mFreeSlots.size(); ++i) mSlots[mFreeSlots[i]].reset();
}

void TweenManager::Release(Tween* tween) {
    for (auto& e : tween->mEntries)
        if (e.tween) Release(e.tween);
    mFreeSlots.push_back(tween->mSlot);
}

}  // namespace hearth::engine
