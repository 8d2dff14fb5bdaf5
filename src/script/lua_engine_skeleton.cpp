// Skeletal animation and movies as Lua sees them, under `Engine`: the skeleton component, the
// runtime that holds skeleton and atlas data by name, and the movie player's state.
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/MoviePlayer.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Texture.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

// Registers two kinds of entry. SkeletonAnimation is an object class whose members work on one
// component, while SkeletonRuntime and MoviePlayer are library tables whose functions take no
// instance. The name a script gives to SkeletonRuntime.Load is the one it later puts in
// skeletonDataName.
void RegisterEngineSkeletonBindings(Registry& r) {
    const std::string E = "Engine";

    // The writable entries bind the data members themselves, so an assignment from Lua calls no
    // setter. Playback is started and ended through Play and Stop.
    r.Class<SkeletonAnimation, Component>(E, "SkeletonAnimation", ClassKind::Object,
                                          "Plays an animation of the skeleton data registered under skeletonDataName.")
        .Field<&SkeletonAnimation::skeletonDataName>("skeletonDataName")
        .Field<&SkeletonAnimation::animationName>("animationName")
        .Field<&SkeletonAnimation::loop>("loop")
        .Field<&SkeletonAnimation::timeScale>("timeScale")
        .Field<&SkeletonAnimation::pixelsPerUnit>("pixelsPerUnit")
        .Field<&SkeletonAnimation::sortingOrder>("sortingOrder")
        .ReadOnly<&SkeletonAnimation::IsPlaying>("isPlaying")
        .ReadOnly<[](SkeletonAnimation* s) { return s->CurrentAnimation(); }>("currentAnimation")
        .Method<[](SkeletonAnimation* s, const std::string& name, bool loop, int times) {
            // The number Play returns is reduced to a yes or no: 0 becomes false, anything else
            // true.
            return s->Play(name, loop, times) != 0;
        }>("Play")
        .Method<&SkeletonAnimation::Stop>("Stop");

    r.Class<SkeletonRuntime>(E, "SkeletonRuntime", ClassKind::Library,
                             "Skeleton data (DragonBones JSON) and its texture atlas, registered by name.")
        .Function<[](const std::string& name, const std::string& skeleton, const std::string& atlas,
                     std::shared_ptr<Texture> texture) {
            // A failed load is not raised as a Lua error. The text goes to the log and the script
            // gets false, so it has to test the result.
            std::string error;
            if (SkeletonRuntime::Load(name, skeleton, atlas, std::move(texture), &error)) return true;
            Log::Error(error);
            return false;
        }>("Load")
        .Function<[](const std::string& name) { return SkeletonRuntime::Remove(name); }>("Remove");

    r.Class<MoviePlayer>(E, "MoviePlayer", ClassKind::Library, "The full-screen movie on show.")
        .Function<[] {
            // There may be no current engine; the && then stops before the service lookup and the
            // answer is false.
            Engine* e = Engine::Current();
            return e && e->GetService<MoviePlayer>().IsPlaying();
        }>("IsPlaying")
        .Function<[] {
            // Without a current engine this does nothing.
            if (Engine* e = Engine::Current()) e->GetService<MoviePlayer>().Stop();
        }>("Stop");
}

}  // namespace hearth::lua
