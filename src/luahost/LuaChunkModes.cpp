#include "luahost/LuaChunkModes.h"

#include <lua.hpp>

#include <algorithm>

#include "app/AppConst.h"

namespace hearth {
namespace {

// Calls the original (upvalue 1) with the argument at `modeIndex` forced to "t" unless
// bytecode is allowed; returns what it returns.
int CallWithMode(lua_State* L, int modeIndex) {
    if (!AppConst::AllowLuaBytecode) {
        lua_settop(L, std::max(lua_gettop(L), modeIndex));
        lua_pushliteral(L, "t");
        lua_replace(L, modeIndex);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int Load(lua_State* L) { return CallWithMode(L, 3); }        // load(chunk, name, mode, env)
int LoadString(lua_State* L) { return CallWithMode(L, 3); }  // loadstring(s, name, mode)
void Wrap(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getglobal(L, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

}  // namespace

void RestrictChunkModes(lua::LuaState& state) {
    lua_State* L = state.L();
    const int top = lua_gettop(L);
    Wrap(L, "load", &Load);
    Wrap(L, "loadstring", &LoadString);
    lua_settop(L, top);
}

}  // namespace hearth
