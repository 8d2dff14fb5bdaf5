// What `--timeout` costs compiled Lua: the same tight Lua loop in a state the run limit watches
// (LuaJIT's profiler in line mode, so compiled code checks for a sample at each new line) and in
// one it does not (the host without --timeout). The limit is armed for far longer than the run.
//   lua_loop_under_timeout  a loop of additions and a table store, watched  vs the same unwatched
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>

#include "BenchRunner.h"
#include "script/LuaState.h"
#include "script/LuaWatchdog.h"

namespace {

constexpr const char* LOOP = R"(
local t = {0}
return function(n)
  local s = 0
  for i = 1, n do
    s = s + i % 7
    t[1] = s
  end
  return s
end
)";
constexpr int COUNT = 1000000;

std::unique_ptr<hearth::lua::LuaState> gUnwatched;
std::unique_ptr<hearth::lua::LuaState> gWatched;

// Leaves the loop function on the state's stack.
void Prepare(hearth::lua::LuaState& state) {
    lua_State* L = state.L();
    luaL_loadstring(L, LOOP);
    lua_call(L, 0, 1);
}

void Loop(benchmark::State& st, hearth::lua::LuaState& state) {
    lua_State* L = state.L();
    for (auto _ : st) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, COUNT);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
}

void Ours(benchmark::State& st) { Loop(st, *gWatched); }
void Peer(benchmark::State& st) { Loop(st, *gUnwatched); }

BENCHMARK(Ours)->Name("lua_loop_under_timeout/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Name("lua_loop_under_timeout/peer")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A state made before the limit is armed is not watched; the one made after it is.
    gUnwatched = std::make_unique<hearth::lua::LuaState>();
    hearth::lua::LuaWatchdog::Arm(1e6);
    gWatched = std::make_unique<hearth::lua::LuaState>();
    Prepare(*gUnwatched);
    Prepare(*gWatched);
    const int code = hearth::bench::RunBenchmarks(argc, argv);
    gWatched.reset();
    gUnwatched.reset();
    return code;
}
