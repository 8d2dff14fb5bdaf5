#pragma once
// The list of binders: functions that register one subsystem's classes for Lua. The binding
// runtime knows no subsystem; the program's boot layer installs the list once, in the order the
// classes must be registered (engine classes first: host classes derive from them), and every
// new Lua state is bound by running it. Main thread only.
#include <optional>
#include <string>
#include <vector>

namespace hearth::lua {

class Registry;

using Binder = void (*)(Registry& registry);

struct BinderEntry {
    std::string name;  // the subsystem, for diagnostics
    Binder bind;
};

// Replaces the installed list (boot calls this once at start; calling it again with the same
// list is harmless).
void SetBinders(std::vector<BinderEntry> binders);
const std::vector<BinderEntry>& Binders();

// Runs every installed binder, in order. Throws std::logic_error when none is installed: a Lua
// state without its classes would fail later in far less obvious ways.
void RegisterAllBindings(Registry& registry);

// The engine's own binders, beside the runtime (script/lua_engine.cpp, script/lua_tween.cpp).
void RegisterEngineBindings(Registry& registry);    // namespace Engine
void RegisterEngineUIBindings(Registry& registry);  // namespace Engine: the input side of the UI (lua_engine_ui.cpp)
// Engine.Material, Engine.Shader, Engine.RenderTexture, Engine.ClipRect (script/lua_engine_render.cpp);
// called by RegisterEngineBindings where the asset classes are registered (Engine.Graphic names
// Material, so Material comes first).
void RegisterRenderBindings(Registry& registry);
void RegisterEngineAudioBindings(Registry& registry);      // namespace Engine: script/lua_engine_audio.cpp
void RegisterEngineSkeletonBindings(Registry& registry);   // namespace Engine: script/lua_engine_skeleton.cpp
void RegisterEngineParticleBindings(Registry& registry);   // namespace Engine: script/lua_engine_particles.cpp
void RegisterEngineAnimationBindings(Registry& registry);  // namespace Engine: script/lua_engine_animation.cpp
void RegisterTweenBindings(Registry& registry);            // namespace Tween
void RegisterWorldBindings(Registry& registry);            // script/lua_engine_world.cpp: Engine, PathFinding
void RegisterEngineValueBindings(Registry& registry);      // script/lua_engine_values.cpp: Engine.Padding
// Key codes, sprite renderers, settings, scene and bundle loads, WWW, containers; the tween
// engine's path enumerations (script/lua_engine_services.cpp).
void RegisterEngineServiceBindings(Registry& registry);

// The exit code Engine.Application.Quit asked for, if any (hearth exec returns it).
std::optional<int> RequestedExitCode();
void ResetRequestedExitCode();

}  // namespace hearth::lua
