// Keyframed animations as Lua sees them, under `Engine`: the Animation component (clips authored
// in node templates) and the WrapMode enumeration.
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

namespace {

WrapMode ToWrapMode(int value) {
    switch (value) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 8: return static_cast<WrapMode>(value);
    default:
        throw BindError("Engine.Animation.wrapMode: no wrap mode " + std::to_string(value) +
                        " (Engine.WrapMode: Default 0, Once 1, Loop 2, PingPong 4, ClampForever 8)");
    }
}

}  // namespace

void RegisterEngineAnimationBindings(Registry& r) {
    const std::string E = "Engine";

    r.Library(E, "WrapMode", "How an animation's play time maps onto its clip.")
        .Constant("Default", static_cast<int>(WrapMode::Default))
        .Constant("Once", static_cast<int>(WrapMode::Once))
        .Constant("Loop", static_cast<int>(WrapMode::Loop))
        .Constant("PingPong", static_cast<int>(WrapMode::PingPong))
        .Constant("ClampForever", static_cast<int>(WrapMode::ClampForever));

    r.Class<Animation, Component>(
         E, "Animation", ClassKind::Object,
         "Plays keyframed clips of position, scale, rotation, colour, alpha and sprite; wrapMode "
         "serves the clips whose own is Default.")
        .MethodOverloads<[](Animation* a) { return a->Play(); },
                         [](Animation* a, const std::string& name) { return a->Play(name); }>("Play")
        .Method<&Animation::Stop>("Stop")
        .MethodOverloads<[](Animation* a) { return a->IsPlaying(); },
                         [](Animation* a, const std::string& name) { return a->IsPlaying(name); }>("IsPlaying")
        .ReadOnly<[](Animation* a) { return a->IsPlaying(); }>("isPlaying")
        .Field<&Animation::clip>("clip")
        .ReadOnly<[](Animation* a) { return a->CurrentClip(); }>("currentClip")
        .Field<&Animation::speed>("speed")
        .Variable<[](Animation* a) { return static_cast<int>(a->wrapMode); },
                  [](Animation* a, int mode) { a->wrapMode = ToWrapMode(mode); }>("wrapMode")
        .Variable<[](Animation* a) { return a->GetTime(); }, [](Animation* a, double t) { a->SetTime(t); }>("time")
        .Field<&Animation::playAutomatically>("playAutomatically")
        .Method<[](Animation* a) {
            std::vector<std::string> names;
            for (const auto& c : a->GetClips()) names.push_back(c->name);
            return names;
        }>("GetClipNames")
        .Method<[](Animation* a, const std::string& name) -> double {
            const AnimationClip* c = a->FindClip(name);
            return c ? c->length : -1.0;
        }>("GetClipLength")
        .Field<&Animation::onEvent>("onEvent");
}

}  // namespace hearth::lua
