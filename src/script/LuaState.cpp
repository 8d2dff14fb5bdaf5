#include "script/LuaState.h"

#include <lua.hpp>

#include <stdexcept>

#include "engine/Log.h"
#include "script/LuaFileLoader.h"
#include "script/LuaRuntime.h"
#include "script/LuaWatchdog.h"

extern "C" int luaopen_cjson(lua_State* L);

namespace hearth::lua {

namespace {

constexpr const char* TRACEBACK_KEY = "hearth.traceback";

enum class LoadStatus { Loaded, NotFound, Failed };

// Reads `fileName` through the process-wide loader and compiles it: on Loaded the chunk is on
// the stack, on Failed the message; nothing on NotFound. Never raises: the callers raise once
// every C++ object here is gone.
LoadStatus LoadThroughLoader(lua_State* L, const std::string& fileName) {
    std::string error;
    LoadStatus status = LoadStatus::NotFound;
    try {
        LuaFileLoader* loader = LuaFileLoader::Instance();
        std::optional<std::string> bytes = loader ? loader->ReadFile(fileName) : std::nullopt;
        if (bytes) {
            std::string chunkName = "@" + fileName;
            if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunkName.c_str()) == 0) return LoadStatus::Loaded;
            return LoadStatus::Failed;  // the compiler's message is on the stack
        }
    } catch (const std::exception& e) {
        error = e.what();
        status = LoadStatus::Failed;
    }
    if (status == LoadStatus::Failed) lua_pushlstring(L, error.data(), error.size());
    return status;
}

std::string ToStdString(lua_State* L, int idx) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return s ? std::string(s, len) : std::string();
}

// package.loaders entry: require "a.b" reads "a/b.lua".
int Searcher(lua_State* L) {
    if (!lua_isstring(L, 1)) return 0;
    LoadStatus status;
    {
        std::string file = ModuleFileName(ToStdString(L, 1));
        status = LoadThroughLoader(L, file);
        if (status == LoadStatus::NotFound)
            lua_pushfstring(L, "\n\tno file '%s' in the Lua chunk loader", file.c_str());
    }
    if (status == LoadStatus::Failed) return lua_error(L);
    return 1;
}

int DoFileThroughLoader(lua_State* L) {
    if (!lua_isstring(L, 1)) return luaL_error(L, "dofile needs a chunk name");
    LoadStatus status;
    {
        std::string file = ToStdString(L, 1);
        status = LoadThroughLoader(L, file);
        if (status == LoadStatus::NotFound) lua_pushfstring(L, "cannot open %s", file.c_str());
    }
    if (status != LoadStatus::Loaded) return lua_error(L);
    int base = lua_gettop(L) - 1;
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

int LoadFileThroughLoader(lua_State* L) {
    if (!lua_isstring(L, 1)) return luaL_error(L, "loadfile needs a chunk name");
    LoadStatus status;
    {
        std::string file = ToStdString(L, 1);
        status = LoadThroughLoader(L, file);
        if (status == LoadStatus::NotFound) lua_pushfstring(L, "cannot open %s", file.c_str());
    }
    if (status == LoadStatus::Loaded) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// print goes to the host's log sink, as one info line.
int Print(lua_State* L) {
    int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) luaL_addchar(&b, '\t');
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    {
        std::string line = ToStdString(L, -1);
        engine::Log::Info(line);
    }
    return 0;
}

}  // namespace

void RunChunk(lua_State* L, int nargs, int nresults) {
    int fn = lua_gettop(L) - nargs;
    if (LuaWatchdog::Armed()) {
        lua_Debug ar;
        lua_pushvalue(L, fn);
        if (lua_getinfo(L, ">S", &ar)) LuaWatchdog::NoteChunk(ar.short_src);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, TRACEBACK_KEY);
    lua_insert(L, fn);
    int status = lua_pcall(L, nargs, nresults, fn);
    lua_remove(L, fn);
    if (status == 0) return;
    std::string message = ToStdString(L, -1);
    lua_pop(L, 1);
    throw LuaError(message.empty() ? "Lua error without a message" : message);
}

LuaState::LuaState() : mToken(std::make_shared<StateToken>()) {
    mL = luaL_newstate();
    if (!mL) throw std::runtime_error("cannot create a Lua state (out of memory)");
    mToken->L = mL;
    LuaWatchdog::Attach(mL);
    AttachToken(mL, &mToken);
    lua_pushcfunction(mL, &Traceback);
    lua_pushvalue(mL, -1);
    lua_setfield(mL, LUA_REGISTRYINDEX, TRACEBACK_KEY);
    mToken->tracebackRef = luaL_ref(mL, LUA_REGISTRYINDEX);
}

LuaState::~LuaState() {
    // References outliving the state must not touch it.
    mToken->alive = false;
    LuaWatchdog::Detach(mL);
    lua_close(mL);
    mToken->L = nullptr;
}

void LuaState::OpenStandardLibraries() {
    luaL_openlibs(mL);
    lua_pushcfunction(mL, &Print);
    lua_setglobal(mL, "print");
}

void LuaState::OpenLibrary(const char* name, int (*opener)(lua_State*)) {
    StackRestore guard(mL);
    lua_pushcfunction(mL, opener);
    lua_pushstring(mL, name);
    RunChunk(mL, 1, 1);
    // The registry's _LOADED is package.loaded, also before the package library is open.
    luaL_findtable(mL, LUA_REGISTRYINDEX, "_LOADED", 4);
    lua_pushvalue(mL, -2);
    lua_setfield(mL, -2, name);
}

void LuaState::OpenJson() {
    OpenLibrary("cjson", &luaopen_cjson);
    StackRestore guard(mL);
    lua_getglobal(mL, "package");
    lua_getfield(mL, -1, "loaded");
    lua_getfield(mL, -1, "cjson");
    lua_setglobal(mL, "cjson");
}

void LuaState::Start() {
    if (mStarted) return;
    StackRestore guard(mL);
    LuaFileLoader* loader = LuaFileLoader::Instance();
    bool bundleMode = loader && loader->beZip;
    lua_getglobal(mL, "package");
    if (lua_istable(mL, -1)) {
        lua_getfield(mL, -1, "loaders");
        int old = lua_gettop(mL);
        lua_newtable(mL);
        int fresh = lua_gettop(mL);
        lua_rawgeti(mL, old, 1);  // package.preload
        lua_rawseti(mL, fresh, 1);
        lua_pushcfunction(mL, &Searcher);
        lua_rawseti(mL, fresh, 2);
        // Outside bundle mode the standard searchers stay behind ours.
        int n = static_cast<int>(lua_objlen(mL, old));
        for (int i = 2, at = 3; !bundleMode && i <= n; ++i, ++at) {
            lua_rawgeti(mL, old, i);
            lua_rawseti(mL, fresh, at);
        }
        lua_setfield(mL, old - 1, "loaders");
    }
    lua_pushcfunction(mL, &DoFileThroughLoader);
    lua_setglobal(mL, "dofile");
    lua_pushcfunction(mL, &LoadFileThroughLoader);
    lua_setglobal(mL, "loadfile");
    mStarted = true;
}

void LuaState::DoFile(const std::string& fileName) {
    LoadStatus status = LoadThroughLoader(mL, fileName);
    if (status == LoadStatus::NotFound) throw LuaError("cannot open " + fileName);
    if (status == LoadStatus::Failed) {
        std::string message = ToStdString(mL, -1);
        lua_pop(mL, 1);
        throw LuaError(message);
    }
    RunChunk(mL, 0, 0);
}

void LuaState::DoString(const std::string& source, const std::string& chunkName) {
    if (luaL_loadbuffer(mL, source.data(), source.size(), chunkName.c_str()) != 0) {
        std::string message = ToStdString(mL, -1);
        lua_pop(mL, 1);
        throw LuaError(message);
    }
    RunChunk(mL, 0, 0);
}

LuaFunctionPtr LuaState::GetFunction(const std::string& name) const {
    if (name.empty()) return nullptr;
    StackRestore guard(mL);
    lua_pushvalue(mL, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = name.find('.', start);
        std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Raw lookups: a metamethod could raise an error outside any protected call.
        if (!lua_istable(mL, -1)) return nullptr;
        lua_pushlstring(mL, part.data(), part.size());
        lua_rawget(mL, -2);
        lua_remove(mL, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (!lua_isfunction(mL, -1)) return nullptr;
    return NewFunctionRef(mL, -1);
}

void LuaState::Collect() { lua_gc(mL, LUA_GCCOLLECT, 0); }

}  // namespace hearth::lua
