#include "luahost/LuaFrameLoop.h"

#include <lua.hpp>

#include <string>

#include "engine/Log.h"
#include "engine/Time.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"
#include "script/LuaWatchdog.h"

namespace hearth::lua {

void LuaFrameLoop::OnUpdate() {
    if (!mState) return;
    const double fixed = engine::Time::FixedDeltaTime();
    mFixedTime += engine::Time::DeltaTime();
    for (int steps = 0; fixed > 0 && mFixedTime >= fixed; ++steps) {
        if (steps == MAX_FIXED_STEPS) {
            mFixedTime = 0;
            break;
        }
        mFixedTime -= fixed;
        CallGlobal("FixedUpdate", 1, &fixed);
        if (!mState) return;
    }
    const double times[2] = {engine::Time::DeltaTime(), engine::Time::UnscaledDeltaTime()};
    CallGlobal("Update", 2, times);
}

void LuaFrameLoop::OnLateUpdate() { CallGlobal("LateUpdate", 0, nullptr); }

void LuaFrameLoop::CallGlobal(const char* name, int nargs, const double* args) {
    if (!mState) return;
    lua_State* L = mState->L();
    StackRestore guard(L);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);  // raw: no metamethod may raise outside a protected call
    if (!lua_isfunction(L, -1)) return;
    lua_pushcfunction(L, &Traceback);
    lua_insert(L, -2);
    for (int i = 0; i < nargs; ++i) lua_pushnumber(L, args[i]);
    LuaWatchdog::NoteCall(name);
    if (lua_pcall(L, nargs, 0, -2 - nargs) != 0) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error without a message)";
        ++mState->Token()->errorCount;
        engine::Log::Error(std::string("Lua error in ") + name + ": " + message);
    }
}

}  // namespace hearth::lua
