#pragma once
// References from the host to Lua values, and the two families of Lua callbacks.
//
// A LuaFunctionRef keeps one Lua function alive in its state's registry until the reference is
// destroyed: whoever holds it (a component's callback field, a tween's completion) releases the
// Lua function by dropping the reference. Every reference knows whether its state still exists,
// so a reference that outlives a restarted Lua host is inert: calling it does nothing and
// releasing it touches no freed memory.
//
// Family 1, typed host callbacks: LuaCallback<R(Args...)> wraps a Lua function into a plain
// std::function of a fixed shape (Arg/Push conversions of LuaRuntime.h). Family 2, the raw
// reference: a component keeps the LuaFunctionPtr and calls it with arguments it chooses.
//
// Errors: lua::Call and the family-1 wrappers log a Lua error with its traceback and go on (the
// host survives a faulty script); lua::CallStrict raises it to the caller as LuaError.
//
// Threading: main thread only, like every Lua call. No Lua headers here: holders include this.
#include <memory>
#include <stdexcept>
#include <string>

struct lua_State;

namespace hearth::lua {

// Shared between a state and every reference into it; `alive` drops when the state closes.
struct StateToken {
    lua_State* L = nullptr;
    bool alive = true;
    long long liveRefs = 0;    // references into this state not yet released
    long long errorCount = 0;  // Lua errors logged by callbacks of this state
    int tracebackRef = -1;     // registry reference of the message handler (LUA_NOREF: none)
};

// A Lua error raised to host code: the message with its traceback.
class LuaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A registry reference to one Lua value (functions, and any value carried through std::any).
class LuaValueRef {
public:
    LuaValueRef(std::shared_ptr<StateToken> token, int ref);
    ~LuaValueRef();
    LuaValueRef(const LuaValueRef&) = delete;
    LuaValueRef& operator=(const LuaValueRef&) = delete;

    bool Alive() const { return mToken && mToken->alive; }
    // The state, or null once it is gone.
    lua_State* State() const { return Alive() ? mToken->L : nullptr; }
    // Pushes the value onto L (nil when the state is gone); L must be a thread of its state.
    void Push(lua_State* L) const;
    int Ref() const { return mRef; }
    const std::shared_ptr<StateToken>& Token() const { return mToken; }

protected:
    std::shared_ptr<StateToken> mToken;
    int mRef;
};

class LuaFunctionRef : public LuaValueRef {
public:
    using LuaValueRef::LuaValueRef;

    // Calls with typed arguments: lua::Call (logs a Lua error) and lua::CallStrict<R> (raises it
    // as LuaError), in LuaRuntime.h, which binding and callback code include.
    // Runs the function with no arguments, logging an error.
    bool Call() const;

    // Low level, for the templates above: pushes the traceback handler and the function and
    // returns the handler's index (0 when the state is gone).
    int Prepare(lua_State* L) const;
    // Runs the pcall prepared by Prepare; on error writes message and traceback to `error`.
    // Leaves `results` values on the stack on success; the caller pops them and the handler.
    bool Finish(lua_State* L, int handler, int args, int results, std::string& error) const;
    // Logs a callback error and counts it against the state.
    void Report(const std::string& error) const;
};

using LuaFunctionPtr = std::shared_ptr<LuaFunctionRef>;
using LuaValuePtr = std::shared_ptr<LuaValueRef>;

// Restores the Lua stack top on scope exit (the stack guard of the binding code).
class StackRestore {
public:
    explicit StackRestore(lua_State* L);
    ~StackRestore();
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;

private:
    lua_State* mL;
    int mTop;
};

}  // namespace hearth::lua
