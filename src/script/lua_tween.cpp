// The tween engine as Lua sees it, under the namespace table `Tween`: tweens made by the
// TweenManager of the running engine (moves, fades, anchored positions, values, sequences),
// their options, and the Ease and LoopType enumerations. A Lua tween holds a weak handle: once
// the tween has completed or been killed, its operations do nothing and IsActive reads false.
#include <memory>

#include "engine/CanvasGroup.h"
#include "engine/Ease.h"
#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/TweenManager.h"
#include "engine/UIRect.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

namespace {

using TweenRef = std::shared_ptr<TweenHandle>;

// Lua's reference count covers this copy of the handle, not the tween behind it.
TweenRef Wrap(Tween& t) { return std::make_shared<TweenHandle>(t.Handle()); }

// Looks the engine up on each call, so a tween goes to the engine running at that moment. With
// none, the BindError is thrown before any tween is made.
TweenManager& Manager() {
    Engine* engine = Engine::Current();
    if (!engine) throw BindError("Tween: no running engine");
    return TweenManager::Of(*engine);
}

// A missing handle and a handle without a tween both come out as null, so callers need one test.
Tween* Alive(TweenHandle* h) { return h ? h->Get() : nullptr; }

// Fluent options return the tween itself, so calls chain as in scripts written for tween engines.
template <class Fn>
TweenRef With(TweenHandle* h, Fn&& fn) {
    // The option's code runs only on a live tween, and so do the checks inside it: SetEase with a
    // bad number throws on a live tween but does nothing on a finished one.
    if (Tween* t = Alive(h)) fn(*t);
    // Each link of a chain gets a new handle object copied from h, even when the tween is gone, so
    // the next call still has a handle to work on. A null h gives null.
    return h ? std::make_shared<TweenHandle>(*h) : nullptr;
}

// The range is checked before the cast, so no number outside 0 to EASE_COUNT - 1 becomes an Ease.
Ease EaseOf(int e) {
    if (e < 0 || e >= EASE_COUNT) throw BindError("Tween: no ease " + std::to_string(e));
    return static_cast<Ease>(e);
}

}  // namespace

void RegisterTweenBindings(Registry& r) {
    const std::string T = "Tween";
    r.Class<TweenHandle>(T, "Tween", ClassKind::Shared, "A running tween or sequence (a weak handle).")
        .Method<[](TweenHandle* h) { return h->IsActive(); }>("IsActive")
        .Method<[](TweenHandle* h, double s) { return With(h, [&](Tween& t) { t.SetDelay(s); }); }>("SetDelay")
        .Method<[](TweenHandle* h, int e) { return With(h, [&](Tween& t) { t.SetEase(EaseOf(e)); }); }>("SetEase")
        .Method<[](TweenHandle* h, int loops, int type) {
            // Just 1 selects Yoyo; 0 and every other number mean Restart, with no error.
            return With(h, [&](Tween& t) { t.SetLoops(loops, type == 1 ? LoopType::Yoyo : LoopType::Restart); });
        }>("SetLoops")
        .Method<[](TweenHandle* h, bool unscaled) { return With(h, [&](Tween& t) { t.SetUpdate(unscaled); }); }>(
            "SetUpdate")
        .Method<[](TweenHandle* h, std::function<void()> f) {
            // With runs the lambda before it returns, so f is still there to be moved out. On a
            // finished tween f is dropped without being called.
            return With(h, [&](Tween& t) { t.OnComplete(std::move(f)); });
        }>("OnComplete")
        .Method<[](TweenHandle* h, std::shared_ptr<TweenHandle> m) {
            return With(h, [&](Tween& t) {
                // A null or finished m leaves the sequence as it was, and the chain goes on.
                if (Tween* mt = Alive(m.get())) t.Append(*mt);
            });
        }>("Append")
        .Method<[](TweenHandle* h, std::shared_ptr<TweenHandle> m) {
            return With(h, [&](Tween& t) {
                if (Tween* mt = Alive(m.get())) t.Join(*mt);
            });
        }>("Join")
        .Method<[](TweenHandle* h, double at, std::shared_ptr<TweenHandle> m) {
            return With(h, [&](Tween& t) {
                if (Tween* mt = Alive(m.get())) t.Insert(at, *mt);
            });
        }>("Insert")
        .Method<[](TweenHandle* h, double s) { return With(h, [&](Tween& t) { t.AppendInterval(s); }); }>(
            "AppendInterval")
        .Method<[](TweenHandle* h, std::function<void()> f) {
            return With(h, [&](Tween& t) { t.AppendCallback(std::move(f)); });
        }>("AppendCallback")
        .MethodOverloads<[](TweenHandle* h) { h->Kill(false); },
                         [](TweenHandle* h, bool complete) { h->Kill(complete); }>("Kill");

    r.Library(T, "Tweens", "Makes tweens on the running engine's tween manager.")
        .Function<[](float from, float to, double duration, std::function<void(float)> setter) {
            return Wrap(Manager().DoValue(from, to, duration, std::move(setter)));
        }>("DoValue")
        .Function<[](Transform* t, glm::vec3 to, double duration) {
            // Checked before Manager() is asked, so a missing transform is the error reported even
            // when no engine runs either.
            if (!t) throw BindError("Tween.Tweens.DoMove: no transform");
            return Wrap(Manager().DoMove(*t, to, duration));
        }>("DoMove")
        .Function<[](Transform* t, glm::vec3 to, double duration) {
            if (!t) throw BindError("Tween.Tweens.DoLocalMove: no transform");
            return Wrap(Manager().DoLocalMove(*t, to, duration));
        }>("DoLocalMove")
        .Function<[](CanvasGroup* g, float to, double duration) {
            if (!g) throw BindError("Tween.Tweens.DoFade: no canvas group");
            return Wrap(Manager().DoFade(*g, to, duration));
        }>("DoFade")
        .Function<[](UIRect* rect, glm::vec2 to, double duration) {
            if (!rect) throw BindError("Tween.Tweens.DoAnchorPos: no UI rect");
            return Wrap(Manager().DoAnchorPos(*rect, to, duration));
        }>("DoAnchorPos")
        .Function<[] { return Wrap(Manager().NewSequence()); }>("NewSequence")
        .Overloads<[](Object* target) { return Manager().KillTweensOf(target); },
                   [](Object* target, bool complete) { return Manager().KillTweensOf(target, complete); }>(
            "KillTweensOf")
        .Function<[] { Manager().KillAll(); }>("KillAll");

    // These numbers must agree with the test in SetLoops, which compares the type with 1.
    r.Library(T, "LoopType", "Loop types: Restart 0, Yoyo 1.").Constant("Restart", 0).Constant("Yoyo", 1);

    auto ease = r.Library(T, "Ease", "Ease curves by name (Ease.OutSine), for SetEase.");
    // Each name gets its enumerator's own number, the one EaseOf casts back, so all of them pass
    // its range check.
    for (int i = 0; i < EASE_COUNT; ++i) ease.Constant(EaseName(static_cast<Ease>(i)), i);
}

}  // namespace hearth::lua
