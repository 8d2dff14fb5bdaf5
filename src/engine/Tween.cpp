#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/CanvasGroup.h"
#include "engine/Log.h"
#include "engine/TweenManager.h"
#include "engine/Transform.h"
#include "engine/UIRect.h"

namespace hearth::engine {
namespace {

// Frame times add up with rounding errors (ten steps of 0.1 s fall short of 1 s): a tween this
// close to a boundary is at it, so it ends in the frame it is due.
constexpr double EPSILON = 1e-9;

double NonNegative(double seconds) { return seconds > 0 ? seconds : 0; }  // NaN too

}  // namespace

Tween::Tween(TweenManager& manager, Kind kind, TweenId id, std::uint32_t slot)
    : mManager(&manager), mId(id), mSlot(slot), mKind(kind) {}

Tween::~Tween() = default;

double Tween::GetDuration() const {
    if (mKind == Kind::Sequence && !mStarted) return TimelineLength();
    return mDuration;
}

// ---------------------------------------------------------------------------------------------
// Options

Tween& Tween::SetDelay(double seconds) {
    mDelay = NonNegative(seconds);
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    mEase = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    mLoops = loops < 0 ? -1 : std::max(loops, 1);
    mLoopType = type;
    return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
    mUnscaled = unscaled;
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    mTarget = target ? target->GetInstanceID() : 0;
    return *this;
}

Tween& Tween::OnComplete(Callback callback) {
    mOnComplete = std::move(callback);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Building sequences

bool Tween::CanBuild(const Tween* member, const char* what) const {
    const char* why = nullptr;
    if (mKind != Kind::Sequence) {
        why = "not a sequence";
    } else if (mState != State::Alive) {
        why = "the sequence is no longer active";
    } else {
        for (const Tween* s = this; s && !why; s = s->mParent)
            if (s->mStarted) why = "the sequence has started playing";
    }
    if (!why && member) {
        if (member->mManager != mManager)
            why = "the tween belongs to another engine";
        else if (member->mState != State::Alive)
            why = "the tween is no longer active";
        else if (member->mParent)
            why = "the tween is in a sequence already";
        else if (member->mStarted || member->mElapsed > 0)
            why = "the tween has started playing";
        for (const Tween* s = this; s && !why; s = s->mParent)
            if (s == member) why = "a sequence cannot contain itself";
    }
    if (why) Log::Warn(std::string("Tween.") + what + " ignored: " + why);
    return why == nullptr;
}

Tween& Tween::AddEntry(Op op, Tween* member, double at, Callback callback, const char* what) {
    if (!CanBuild(member, what)) return *this;
    Entry entry;
    entry.op = op;
    entry.tween = member;
    entry.at = NonNegative(at);
    entry.callback = std::move(callback);
    mEntries.push_back(std::move(entry));
    if (member) member->mParent = this;
    return *this;
}

Tween& Tween::Append(Tween& tween) { return AddEntry(Op::Append, &tween, 0, {}, "Append"); }
Tween& Tween::Join(Tween& tween) { return AddEntry(Op::Join, &tween, 0, {}, "Join"); }
Tween& Tween::Insert(double atSeconds, Tween& tween) { return AddEntry(Op::Insert, &tween, atSeconds, {}, "Insert"); }
Tween& Tween::AppendInterval(double seconds) { return AddEntry(Op::Interval, nullptr, seconds, {}, "AppendInterval"); }
Tween& Tween::AppendCallback(Callback callback) {
    return AddEntry(Op::AppendCallback, nullptr, 0, std::move(callback), "AppendCallback");
}
Tween& Tween::InsertCallback(double atSeconds, Callback callback) {
    return AddEntry(Op::InsertCallback, nullptr, atSeconds, std::move(callback), "InsertCallback");
}

void Tween::Place(const Entry& e, double& end, double& lastStart, double& start, double& length) {
    switch (e.op) {
    case Op::Append: start = end; break;
    case Op::Join: start = lastStart; break;
    case Op::Insert:
    case Op::InsertCallback: start = e.at; break;
    case Op::Interval:
    case Op::AppendCallback: start = end; break;
    }
    length = e.tween ? e.tween->TotalLength() : e.op == Op::Interval ? e.at : 0;
    end = std::max(end, start + length);
    lastStart = start;
}

double Tween::TimelineLength() const {
    double end = 0, lastStart = 0, start = 0, length = 0;
    for (const Entry& e : mEntries) Place(e, end, lastStart, start, length);
    return end;
}

void Tween::LayOut() {
    double end = 0, lastStart = 0;
    for (Entry& e : mEntries) {
        Place(e, end, lastStart, e.start, e.length);
        if (e.tween && e.tween->mLoops < 0)
            Log::Warn("a tween that loops forever plays one loop inside a sequence (tween " +
                      std::to_string(e.tween->mId) + ")");
    }
    mDuration = end;
    // Timeline order: members that start later are applied later, and win on a shared value.
    std::stable_sort(mEntries.begin(), mEntries.end(),
                     [](const Entry& a, const Entry& b) { return a.start < b.start; });
}

double Tween::TotalLength() const { return mDelay + GetDuration() * PlayedLoops(); }

int Tween::PlayedLoops() const { return mLoops < 0 && mParent ? 1 : mLoops; }

// ---------------------------------------------------------------------------------------------
// Playback

bool Tween::Goto(double position, bool events) {
    return mKind == Kind::Sequence ? GotoSequence(position, events) : GotoLeaf(position);
}

bool Tween::Start() {
    mStarted = true;
    switch (mKind) {
    case Kind::Value:
    case Kind::Color: return true;  // the start value was given
    case Kind::LocalMove:
    case Kind::Move: {
        auto* t = static_cast<Transform*>(Object::Find(mSubject));
        if (!t) break;
        mFrom = glm::vec4(mKind == Kind::Move ? t->GetPosition() : t->GetLocalPosition(), 0.0f);
        return true;
    }
    case Kind::Fade: {
        auto* g = static_cast<CanvasGroup*>(Object::Find(mSubject));
        if (!g) break;
        mFrom = glm::vec4(g->GetAlpha(), 0.0f, 0.0f, 0.0f);
        return true;
    }
    case Kind::AnchorPos: {
        auto* r = static_cast<UIRect*>(Object::Find(mSubject));
        if (!r) break;
        mFrom = glm::vec4(r->GetAnchoredPosition(), 0.0f, 0.0f);
        return true;
    }
    case Kind::Sequence: LayOut(); return true;
    }
    KillTree();  // the subject is gone: die silently
    return false;
}

bool Tween::GotoLeaf(double position) {
    double played = position - mDelay;
    if (played < -EPSILON) {
        // Before its start: only a sequence playing backwards brings a started tween here.
        if (mStarted) Apply(mFrom);
        return false;
    }
    if (!mStarted && !Start()) return false;
    int loops = PlayedLoops();
    if (mDuration <= EPSILON) {
        ApplyEnd(loops < 0 ? 1 : loops);
        return true;
    }
    double q = std::max(played, 0.0) / mDuration;  // loops played, fractional
    double whole = std::round(q);
    if (std::abs(q - whole) * mDuration < EPSILON) q = whole;
    if (loops >= 0 && q >= loops) {
        ApplyEnd(loops);
        return true;
    }
    double loop = std::floor(q);
    double t = q - loop;
    if (mLoopType == LoopType::Yoyo && std::fmod(loop, 2.0) == 1.0) t = 1 - t;
    ApplyFraction(EaseValue(mEase, t));
    return false;
}

bool Tween::GotoSequence(double position, bool events) {
    double played = position - mDelay;
    if (played < -EPSILON) {
        if (mStarted) GotoLoop(0, 0, events);
        return false;
    }
    if (!mStarted) Start();
    int loops = PlayedLoops();
    if (mDuration <= EPSILON) {  // nothing to play through: one pass, at once
        GotoLoop(0, mDuration, events);
        return true;
    }
    double q = std::max(played, 0.0) / mDuration;
    double whole = std::round(q);
    if (std::abs(q - whole) * mDuration < EPSILON) q = whole;
    if (loops >= 0 && q >= loops) {
        GotoLoop(loops - 1, mDuration, events);
        return true;
    }
    double loop = std::floor(q);
    GotoLoop(static_cast<int>(loop), (q - loop) * mDuration, events);
    return false;
}

// Moves the playhead loop by loop. A restart loop jumps back to the timeline's start: members
// return to their start values (no events); a yoyo loop turns round where it is.
void Tween::GotoLoop(int loop, double local, bool events) {
    while (mLoop < loop && mState != State::Dead) {
        PlayTo(mDuration, events);
        ++mLoop;
        if (mLoopType == LoopType::Restart) Sweep(mDuration, 0, false);
        mLocal = 0;
        mFreshPass = true;
    }
    while (mLoop > loop && mState != State::Dead) {
        PlayTo(0, events);
        --mLoop;
        if (mLoopType == LoopType::Restart) Sweep(0, mDuration, false);
        mLocal = mDuration;
        mFreshPass = false;
    }
    if (mState != State::Dead) PlayTo(local, events);
}

double Tween::TimelinePoint(double local) const {
    return mLoopType == LoopType::Yoyo && mLoop % 2 == 1 ? mDuration - local : local;
}

void Tween::PlayTo(double local, bool events) {
    double from = TimelinePoint(mLocal);
    double to = TimelinePoint(local);
    bool fresh = std::exchange(mFreshPass, false);
    if (fresh)
        for (Entry& e : mEntries) e.done = false;
    else if (from == to)
        return;
    mLocal = local;
    Sweep(from, to, events);
}

// Brings every member that the playhead passes from `from` to `to` (timeline seconds) to where
// it is at `to`. Members passed over entirely go first, clamped to the edge they were passed
// at; members the playhead stands in go last, so they win on a value they share.
void Tween::Sweep(double from, double to, bool events) {
    bool forward = to >= from;
    double lo = std::min(from, to), hi = std::max(from, to);
    std::size_t n = mEntries.size();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t j = 0; j < n; ++j) {
            Entry& e = mEntries[forward ? j : n - 1 - j];
            Tween* t = e.tween;
            if (!t || t->mState == State::Dead) continue;
            double a = e.start, b = e.start + e.length;
            if (hi + EPSILON < a || lo - EPSILON > b) continue;
            bool inside = to + EPSILON >= a && to - EPSILON <= b;
            if (inside != (pass == 1)) continue;
            if (!t->TargetAlive()) {
                t->KillTree();
                continue;
            }
            t->Goto(to - a, events);
            if (mState == State::Dead) return;  // a callback below killed this sequence
        }
    }
    if (forward) {
        if (events) RunDueEvents(to);
    } else {
        // Points ahead of the playhead again: they run when it passes them forwards next time.
        for (Entry& e : mEntries)
            if (e.start + e.length >= to - EPSILON) e.done = false;
    }
}

// Members' completions and callbacks whose point the playhead has reached in this forward
// pass, earliest first.
void Tween::RunDueEvents(double point) {
    for (;;) {
        Entry* next = nullptr;
        for (Entry& e : mEntries) {
            if (e.done || e.op == Op::Interval) continue;
            double at = e.start + e.length;
            if (at > point + EPSILON) continue;
            if (!next || at < next->start + next->length) next = &e;
        }
        if (!next) return;
        next->done = true;
        if (next->tween) {
            if (next->tween->mState == State::Alive) next->tween->RunOnComplete();
        } else if (next->callback) {
            next->callback();
        }
        if (mState == State::Dead) return;
    }
}

void Tween::ApplyFraction(double eased) {
    if (eased == 0) return Apply(mFrom);
    if (eased == 1) return Apply(mTo);
    glm::vec4 v;
    for (int i = 0; i < 4; ++i)
        v[i] = static_cast<float>(static_cast<double>(mFrom[i]) +
                                  (static_cast<double>(mTo[i]) - static_cast<double>(mFrom[i])) * eased);
    Apply(v);
}

void Tween::ApplyEnd(int loopsPlayed) { Apply(mLoopType == LoopType::Yoyo && loopsPlayed % 2 == 0 ? mFrom : mTo); }

void Tween::Apply(const glm::vec4& value) {
    switch (mKind) {
    case Kind::Value:
        if (mSetValue) mSetValue(value.x);
        return;
    case Kind::Color:
        if (mSetColor) mSetColor(value);
        return;
    case Kind::LocalMove:
    case Kind::Move:
        if (auto* t = static_cast<Transform*>(Object::Find(mSubject))) {
            if (mKind == Kind::Move)
                t->SetPosition(glm::vec3(value));
            else
                t->SetLocalPosition(glm::vec3(value));
            return;
        }
        break;
    case Kind::Fade:
        if (auto* g = static_cast<CanvasGroup*>(Object::Find(mSubject))) {
            g->SetAlpha(value.x);
            return;
        }
        break;
    case Kind::AnchorPos:
        if (auto* r = static_cast<UIRect*>(Object::Find(mSubject))) {
            r->SetAnchoredPosition(glm::vec2(value));
            return;
        }
        break;
    case Kind::Sequence: return;
    }
    KillTree();  // the subject is gone: die silently
}

bool Tween::TargetAlive() const { return mTarget == 0 || Object::Find(mTarget) != nullptr; }

void Tween::KillTree() {
    mState = State::Dead;
    for (Entry& e : mEntries)
        if (e.tween) e.tween->KillTree();
}

void Tween::GoToEnd() {
    if (mKind != Kind::Sequence) {
        if (!mStarted && !Start()) return;
        int loops = PlayedLoops();
        if (loops < 0) {
            // Forever: the end of the loop it is in.
            double played = std::max(mElapsed - mDelay, 0.0);
            loops = mDuration > EPSILON ? static_cast<int>(std::floor(played / mDuration)) + 1 : 1;
        }
        ApplyEnd(loops);
        return;
    }
    if (!mStarted) Start();
    int loops = PlayedLoops();
    GotoLoop(loops < 0 ? mLoop : loops - 1, mDuration, true);
}

void Tween::RunOnComplete() {
    if (!mOnComplete) return;
    mInComplete = true;
    try {
        mOnComplete();
    } catch (...) {
        mInComplete = false;
        throw;
    }
    mInComplete = false;
}

void Tween::Kill(bool complete) {
    if (mState == State::Dead) return;
    if (!complete || mState == State::Completing || mInComplete) {
        KillTree();
        return;
    }
    mManager->RequestComplete(*this);
}

Tween* TweenHandle::Get() const {
    if (!mManager || !TweenManager::IsLive(mManager)) return nullptr;
    return mManager->Resolve(mSlot, mId);
}

}  // namespace hearth::engine
