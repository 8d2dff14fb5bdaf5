#include "script/LuaWatchdog.h"

#include <lua.hpp>
#include <luajit.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace hearth::lua {

namespace {

// What the watchdog thread shares with the main thread. Allocated once and never freed: the
// thread may still wait on it while the process runs its exit handlers.
struct WatchState {
    double seconds = 0;
    std::atomic<bool> expired{false};
    std::atomic<bool> finishing{false};
    std::mutex mutex;  // guards lastChunk and wake-ups
    std::condition_variable wake;
    std::string lastChunk;
    lua_State* watched = nullptr;  // main thread only
};

WatchState* gState = nullptr;

// The label NoteChunk leaves; the chunk's name is kept beside it.
constexpr const char* CHUNK_CALL = "the chunk";

// Profiler samples every 20 ms of CPU time; line mode keeps compiled code interruptible.
constexpr const char* PROFILE_MODE = "li20";

std::string Header() {
    char text[96];
    std::snprintf(text, sizeof text, "hearth: timed out after %g s (--timeout)", gState->seconds);
    return text;
}

// The last call from the host into Lua, in words ("Update", "the chunk main.lua", ...).
std::string LastCall() {
    const char* call = detail::gLastLuaCall.load(std::memory_order_relaxed);
    if (!call) return "none";
    if (call != CHUNK_CALL) return call;
    std::lock_guard lock(gState->mutex);
    return std::string(CHUNK_CALL) + " " + gState->lastChunk;
}

// Writes `text` and ends the process with 124. Only the first caller gets through; a second
// (the other thread) waits for the end.
[[noreturn]] void Finish(const std::string& text) {
    if (gState->finishing.exchange(true)) {
        for (;;) ::pause();
    }
    // write(2), not stdio: the other thread may hold a stdio lock while it is stuck.
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    std::_Exit(LuaWatchdog::TIMEOUT_EXIT_CODE);
}

// Called by LuaJIT at a safe point of the running coroutine `L`, on the main thread.
void OnSample(void*, lua_State* L, int, int) {
    if (!gState->expired.load(std::memory_order_acquire)) return;
    luaL_traceback(L, L, nullptr, 0);
    std::string text = Header() + "; Lua was running (the last call into Lua: " + LastCall() + "):\n";
    if (const char* trace = lua_tostring(L, -1)) text += trace;
    text += "\n";
    std::fflush(stdout);  // the log lines so far, before the reason
    Finish(text);
}

void Watch(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(gState->mutex);
    gState->wake.wait_until(lock, deadline, [] { return false; });
    gState->expired.store(true, std::memory_order_release);
    gState->wake.wait_for(lock, std::chrono::duration<double>(LuaWatchdog::GRACE_SECONDS), [] { return false; });
    lock.unlock();
    // No Lua ran since: the host is stuck outside it.
    Finish(Header() + " outside Lua; the last call into Lua was " + LastCall() + "\n");
}

}  // namespace

void LuaWatchdog::Arm(double seconds) {
    if (gState || !(seconds > 0)) return;
    gState = new WatchState;
    gState->seconds = seconds;
    detail::gWatchdogArmed.store(true, std::memory_order_relaxed);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(seconds));
    std::thread(Watch, deadline).detach();
}

void LuaWatchdog::Attach(lua_State* L) {
    if (!gState || gState->watched) return;
    gState->watched = L;
    luaJIT_profile_start(L, PROFILE_MODE, &OnSample, nullptr);
}

void LuaWatchdog::Detach(lua_State* L) {
    if (!gState || gState->watched != L) return;
    luaJIT_profile_stop(L);
    gState->watched = nullptr;
}

void LuaWatchdog::NoteChunk(const std::string& name) {
    NoteCall(CHUNK_CALL);
    if (!gState) return;
    std::lock_guard lock(gState->mutex);
    gState->lastChunk = name;
}

}  // namespace hearth::lua
