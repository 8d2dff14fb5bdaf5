#pragma once
// The binding runtime's client component: owns one Lua state and its frame loop, and builds the
// state in fixed steps that a host component customizes by overriding them:
//   Setup():  InitLoader() → a new state → OpenLibs() → Bind() (every registration) →
//             LoadLuaFiles()
//   StartState() starts the state (the file loader becomes the source of chunks);
//   StartFrameLoop() starts the per-frame frame loop; DestroyState() disposes of state and frame loop.
// References into a disposed state become inert (LuaFunction.h).
//
// Ownership: a component; the state lives until DestroyState or the component's destruction.
// Main thread only.
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"
#include "script/LuaFunction.h"

struct lua_State;

namespace hearth::lua {
class LuaFileLoader;
class LuaFrameLoop;
class LuaState;
}  // namespace hearth::lua

namespace hearth {

class LuaHostComponent : public engine::Component {
public:
    LuaHostComponent();
    ~LuaHostComponent() override;

    // The state, or null while there is none.
    lua::LuaState* GetState() const { return luaState.get(); }
    lua_State* L() const;

    void Setup();
    void StartState();
    void StartFrameLoop();
    void DestroyState();
    lua::LuaFrameLoop* GetFrameLoop() const;

    void OnDestroy() override { DestroyState(); }

protected:
    // Default: a plain file loader (search paths, bundle mode off).
    virtual void InitLoader();
    // Default: the standard libraries.
    virtual void OpenLibs();
    // Every registration of the host's binding tables.
    virtual void Bind();
    // Default: runs "main.lua".
    virtual void LoadLuaFiles();

    std::unique_ptr<lua::LuaState> luaState;

private:
    engine::WeakRef<lua::LuaFrameLoop> mFrameLoop;
    std::unique_ptr<lua::LuaFileLoader> mDefaultLoader;
};

}  // namespace hearth
