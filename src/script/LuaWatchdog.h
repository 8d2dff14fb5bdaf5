#pragma once
// A wall-clock limit on a whole run (`--timeout S` of hearth run, dev and exec): once S seconds
// have passed, the process writes where Lua was to standard error and ends with exit code 124,
// so a script stuck in a loop cannot hang a game's CI.
//
// Where Lua was: while the limit is armed, LuaJIT's sampling profiler runs in line mode on the
// Lua state, so even a loop in compiled code reaches a safe point every few milliseconds of CPU
// time (a debug hook set from another thread is never seen by compiled code: `while true do end`
// would not stop). Once the time is up, the next sample prints the traceback of the running
// coroutine from that safe point, on the main thread. When no Lua runs at all (the host blocked
// outside Lua, or inside a C function called from Lua) a watchdog thread ends the process after
// GRACE_SECONDS more, naming the last call from the host into Lua instead.
//
// Cost while armed: compiled Lua checks for a pending sample at each new line (bench_watchdog
// times a tight loop watched and unwatched). Without Arm nothing changes: no thread, no profiler.
// Threads: Arm, Attach and Detach on the main thread; NoteCall and NoteChunk on the thread that
// calls into Lua (the main thread); the watchdog thread only reads what they note.
#include <atomic>
#include <string>

struct lua_State;

namespace hearth::lua {

namespace detail {
inline std::atomic<const char*> gLastLuaCall{nullptr};
inline std::atomic<bool> gWatchdogArmed{false};
}  // namespace detail

// The name of a call from the host into a Lua function it holds (LuaFunctionRef, lua::Call).
inline constexpr const char* HOST_CALL = "a Lua function called by the host (main, a callback or a coroutine)";

class LuaWatchdog {
public:
    static constexpr int TIMEOUT_EXIT_CODE = 124;
    // How long the watchdog thread waits, past the limit, for Lua to reach a safe point.
    static constexpr double GRACE_SECONDS = 2.0;

    // Starts the limit: `seconds` (> 0) of wall time from now. Once per process; later calls do
    // nothing. A state that exists already is not watched (arm before creating one).
    static void Arm(double seconds);
    static bool Armed() { return detail::gWatchdogArmed.load(std::memory_order_relaxed); }

    // A Lua state was created or is about to close (LuaState does both). One state is watched at
    // a time: the profiler is process-wide; a second state while one is watched is not.
    static void Attach(lua_State* L);
    static void Detach(lua_State* L);

    // The host is calling into Lua: `what` (a text that lives for ever) names the call.
    static void NoteCall(const char* what) noexcept { detail::gLastLuaCall.store(what, std::memory_order_relaxed); }
    // The host is running a chunk (a file name or chunk name); kept only while armed.
    static void NoteChunk(const std::string& name);
};

}  // namespace hearth::lua
