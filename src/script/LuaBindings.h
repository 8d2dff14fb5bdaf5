#pragma once
// Every subsystem's Lua registrations, in one list. Each subsystem registers its own classes in
// one binding file beside its code; a later subsystem adds its function here.
#include <optional>

namespace hearth::lua {

class Registry;

void RegisterEngineBindings(Registry& registry);    // script/lua_engine.cpp: namespace Engine
void RegisterTweenBindings(Registry& registry);     // script/lua_tween.cpp: namespace Tween
void RegisterAppBindings(Registry& registry);       // app/lua_app.cpp
void RegisterUpdateBindings(Registry& registry);    // update/lua_update.cpp
void RegisterScriptBindings(Registry& registry);    // script/lua_script.cpp
void RegisterPlatformBindings(Registry& registry);  // platform/lua_platform.cpp
void RegisterUIBindings(Registry& registry);        // ui/lua_ui.cpp
void RegisterAssetBindings(Registry& registry);     // assets/lua_assets.cpp

// The exit code Engine.Application.Quit asked for, if any (hearth exec returns it).
std::optional<int> RequestedExitCode();
void ResetRequestedExitCode();

// All of the above, in this order (engine classes first: host classes derive from them).
void RegisterAllBindings(Registry& registry);

} // namespace hearth::lua
