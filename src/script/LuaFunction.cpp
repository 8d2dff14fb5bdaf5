#include "script/LuaFunction.h"

#include "engine/Log.h"
#include "script/LuaRuntime.h"
#include "script/LuaWatchdog.h"

namespace hearth::lua {

LuaValueRef::LuaValueRef(std::shared_ptr<StateToken> token, int ref) : mToken(std::move(token)), mRef(ref) {
    if (mToken) ++mToken->liveRefs;
}

LuaValueRef::~LuaValueRef() {
    if (!mToken) return;
    --mToken->liveRefs;
    if (mToken->alive) luaL_unref(mToken->L, LUA_REGISTRYINDEX, mRef);
}

void LuaValueRef::Push(lua_State* L) const {
    if (Alive())
        lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
    else
        lua_pushnil(L);
}

int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))
            message = lua_tostring(L, -1);
        else
            message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

int LuaFunctionRef::Prepare(lua_State* L) const {
    // By integer reference: a string key would be hashed on every call.
    if (mToken->tracebackRef != LUA_NOREF)
        lua_rawgeti(L, LUA_REGISTRYINDEX, mToken->tracebackRef);
    else
        lua_pushcfunction(L, &Traceback);
    int handler = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
    return handler;
}

bool LuaFunctionRef::Finish(lua_State* L, int handler, int args, int results, std::string& error) const {
    LuaWatchdog::NoteCall(HOST_CALL);
    if (lua_pcall(L, args, results, handler) == 0) return true;
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    error.assign(s ? s : "(error without a message)", s ? len : 0);
    return false;
}

void LuaFunctionRef::Report(const std::string& error) const {
    if (mToken) ++mToken->errorCount;
    engine::Log::Error("Lua error in callback: " + error);
}

bool LuaFunctionRef::Call() const {
    lua_State* L = State();
    if (!L) return false;
    int handler = Prepare(L);
    std::string error;
    bool ok = Finish(L, handler, 0, 0, error);
    lua_settop(L, handler - 1);
    if (!ok) Report(error);
    return ok;
}

void ReportCallError(StateToken* token, lua_State* L, int base) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string error(s ? s : "(error without a message)", s ? len : 0);
    lua_settop(L, base);
    ++token->errorCount;
    engine::Log::Error("Lua error in callback: " + error);
}

void RaiseCallError(lua_State* L, int base) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string error(s ? s : "(error without a message)", s ? len : 0);
    lua_settop(L, base);
    throw LuaError(error);
}

StackRestore::StackRestore(lua_State* L) : mL(L), mTop(lua_gettop(L)) {}
StackRestore::~StackRestore() { lua_settop(mL, mTop); }

}  // namespace hearth::lua
