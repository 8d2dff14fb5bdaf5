#pragma once
// The Lua host: owns the Lua virtual machine, installs LuaLoader as the source of chunks, runs
// "main.lua" and its function `main`, forwards application pause and resume to Lua, and can
// restart the whole Lua state.
//
// Life: created by the "Preload" command (after the asset bundle manager): the client set-up
// builds the state with its libraries and bindings and runs nothing. Initialize (the "Startup"
// command) opens the Lua bundles, starts the state, runs "main.lua" and `main`, then the per-frame
// frame loop. Restart disposes of the state and builds a fresh one; the next "Startup" runs it.
//
// Errors: a Lua error inside `main`, `pause` or `resume` is raised to the calling host code as
// lua::LuaError. Ownership: a manager component on the facade's main node; it owns the state,
// the loader and the references to `pause` and `resume`. Main thread only.
#include <memory>
#include <string>

#include "app/IManager.h"
#include "app/LuaFunctionSource.h"
#include "engine/Task.h"
#include "luahost/LuaHostComponent.h"
#include "script/LuaFunction.h"
#include "luahost/LuaLoader.h"

namespace hearth {

class LuaManager : public LuaHostComponent, public IManager, public LuaFunctionSource {
public:
    // The chunk loader created for the current state.
    std::unique_ptr<LuaLoader> luaLoader;
    // The Lua globals "pause" and "resume" of the state StartMain ran in (null when undefined).
    lua::LuaFunctionPtr appPaused;
    lua::LuaFunctionPtr appResume;

    // Creation: the client set-up (state, libraries, bindings; nothing runs).
    void OnCreate() override;
    void OnDestroy() override;

    // InitBundles, start the state, StartMain, start the frame loop.
    void Initialize() override;
    // Runs "main.lua", calls `main` once, then keeps "pause" and "resume".
    void StartMain();
    // Pause (paused true) calls "pause" when Lua defines it; otherwise "resume" is called when
    // Lua defines that.
    void OnPause(bool paused) override;
    // The function at a global, possibly dotted, name; null with no Lua state or no function.
    lua::LuaFunctionPtr GetFunction(const std::string& name) const override;
    // Disposes of the state (and its frame loop), waits a frame, runs the client set-up again (new
    // loader, libraries, bindings), waits a frame. Runs nothing: the next "Startup" does.
    engine::Task Restart();
    // Restart requested from Lua: starts one frame later, outside the Lua call that asked for it
    // (the state cannot be closed under its own running code).
    void RestartFromScript();

protected:
    void InitLoader() override;
    void OpenLibs() override;
    void LoadLuaFiles() override {}
};

}  // namespace hearth
