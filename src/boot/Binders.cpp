#include "boot/Binders.h"

#include "script/LuaBindings.h"

namespace hearth::lua {
// Each defined in its subsystem's binding file.
void RegisterAppBindings(Registry& registry);       // app/lua_app.cpp
void RegisterScriptBindings(Registry& registry);    // luahost/lua_luahost.cpp
void RegisterPlatformBindings(Registry& registry);  // platform/lua_platform.cpp
void RegisterNetBindings(Registry& registry);       // net/lua_net.cpp
void RegisterUIBindings(Registry& registry);        // ui/lua_ui.cpp
void RegisterListBindings(Registry& registry);      // ui/lua_ui_lists.cpp
void RegisterAssetBindings(Registry& registry);     // assets/lua_assets.cpp
void RegisterEffectsBindings(Registry& registry);   // effects/lua_effects.cpp
void RegisterSceneBindings(Registry& registry);     // scene/lua_scene.cpp
void RegisterAudioBindings(Registry& registry);     // audio/lua_audio.cpp
void RegisterUpdateBindings(Registry& registry);    // update/lua_update.cpp
}  // namespace hearth::lua

namespace hearth {

void InstallBinders() {
    using namespace lua;
    SetBinders({
        {"engine", &RegisterEngineBindings},
        {"engine_ui", &RegisterEngineUIBindings},
        {"engine_audio", &RegisterEngineAudioBindings},
        {"engine_values", &RegisterEngineValueBindings},
        {"engine_skeleton", &RegisterEngineSkeletonBindings},
        {"engine_particles", &RegisterEngineParticleBindings},
        {"engine_animation", &RegisterEngineAnimationBindings},
        {"tween", &RegisterTweenBindings},
        {"world", &RegisterWorldBindings},
        {"engine services", &RegisterEngineServiceBindings},
        {"app", &RegisterAppBindings},
        {"luahost", &RegisterScriptBindings},
        {"platform", &RegisterPlatformBindings},
        {"net", &RegisterNetBindings},
        {"ui", &RegisterUIBindings},
        {"ui_lists", &RegisterListBindings},
        {"assets", &RegisterAssetBindings},
        {"effects", &RegisterEffectsBindings},
        {"scene", &RegisterSceneBindings},
        {"audio", &RegisterAudioBindings},
        {"update", &RegisterUpdateBindings},
    });
}

}  // namespace hearth
