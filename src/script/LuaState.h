#pragma once
// One Lua virtual machine with the host's runtime tables: the state, its token (shared with every
// reference into it, so references outliving the state stay inert), chunk loading through the
// process-wide file loader, and calls by global name.
//
// Errors: DoFile, DoString and the calls raise a Lua error to the host as lua::LuaError carrying
// the message and its traceback. Ownership: owned by the Lua host's client component; closing
// it (destruction) marks its token dead first. Main thread only.
#include <memory>
#include <string>

#include "script/LuaFunction.h"

struct lua_State;

namespace hearth::lua {

class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* L() const { return mL; }
    const std::shared_ptr<StateToken>& Token() const { return mToken; }

    // The standard libraries of LuaJIT (base, package, table, io, os, string, math, debug, bit,
    // jit, ffi).
    void OpenStandardLibraries();
    // lua-cjson, as `require "cjson"` and as the global `cjson`.
    void OpenJson();
    // Runs a C opener as the library `name` (package.loaded[name] and package.preload[name]).
    void OpenLibrary(const char* name, int (*opener)(lua_State*));

    // Starts the state: the process-wide file loader becomes the source of `require`, `dofile`
    // and `loadfile` (in bundle mode the only one: loose Lua files are never read).
    void Start();
    bool IsStarted() const { return mStarted; }

    // Runs a chunk read through the file loader ("main.lua"); a missing chunk raises an error
    // naming the file.
    void DoFile(const std::string& fileName);
    // Runs `source` as a chunk named `chunkName` ("@path" names a file in messages).
    void DoString(const std::string& source, const std::string& chunkName = "=(host)");

    // The function at a global name, dotted for tables ("Network.OnMessage"); null when the name
    // does not lead to a function.
    LuaFunctionPtr GetFunction(const std::string& name) const;

    // Lua errors logged by callbacks so far (hearth exec fails on them).
    long long ErrorCount() const { return mToken->errorCount; }
    // References into this state still held by the host.
    long long LiveReferences() const { return mToken->liveRefs; }
    // A full garbage collection.
    void Collect();

private:
    lua_State* mL = nullptr;
    std::shared_ptr<StateToken> mToken;
    bool mStarted = false;
};

// Runs the chunk on top of the stack with its traceback handler; raises LuaError on failure.
void RunChunk(lua_State* L, int nargs, int nresults);

}  // namespace hearth::lua
