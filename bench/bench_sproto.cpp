// sproto.core against lua-cjson, from Lua, in one LuaJIT state (JIT on, as the host runs it):
//   sproto_encode_decode  core.encode then core.decode of a 20-field message whose last field
//                         is an array of 5 structs   vs   cjson.encode then cjson.decode of the
//                         same table
// Each iteration is one Lua loop of LOOP round trips.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchRunner.h"
#include "sproto/SprotoCore.h"
#include "sproto/SprotoSchema.h"

extern "C" int luaopen_cjson(lua_State* L);

namespace {

constexpr int LOOP = 100;

constexpr const char* SCHEMA = R"(
.Item { id 0 : integer  name 1 : string  count 2 : integer }
.Player {
    id 0 : integer          name 1 : string       level 2 : integer     exp 3 : integer
    gold 4 : integer        diamonds 5 : integer  vip 6 : boolean       online 7 : boolean
    guild 8 : string        title 9 : string      x 10 : double         y 11 : double
    hp 12 : integer         mp 13 : integer       attack 14 : integer   defense 15 : integer
    speed 16 : double       lastLogin 17 : integer  avatar 18 : string  items 19 : *Item
}
)";

constexpr const char* SETUP = R"(
core = require "sproto.core"
cjson = require "cjson"
sp = assert(core.newproto(schema_binary))
player = core.querytype(sp, "Player")
message = {
    id = 10001, name = "Aldric the Bold", level = 57, exp = 1234567, gold = 99999999, diamonds = 320,
    vip = true, online = false, guild = "Knights of the Hearth", title = "Dragon Slayer",
    x = 123.5, y = 456.25, hp = 8800, mp = 2400, attack = 1530, defense = 1210, speed = 1.5,
    lastLogin = 1700000000, avatar = "avatars/knight_07.png",
    items = {
        { id = 1, name = "Iron Sword", count = 1 }, { id = 2, name = "Health Potion", count = 25 },
        { id = 3, name = "Mana Potion", count = 12 }, { id = 40001, name = "Dragon Scale", count = 3 },
        { id = 5, name = "Town Portal Scroll", count = 7 },
    },
}
assert(core.decode(player, core.encode(player, message)).items[4].name == "Dragon Scale")
assert(cjson.decode(cjson.encode(message)).items[4].name == "Dragon Scale")
)";

struct World {
    lua_State* L = nullptr;
    int ours = 0, peer = 0;

    World() {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaded");
        lua_pushcfunction(L, &hearth::sproto::OpenSprotoCore);
        lua_call(L, 0, 1);
        lua_setfield(L, -2, "sproto.core");
        lua_pushcfunction(L, &luaopen_cjson);
        lua_call(L, 0, 1);
        lua_setfield(L, -2, "cjson");
        lua_pop(L, 2);
        hearth::sproto::SchemaError error;
        auto binary = hearth::sproto::CompileSchema(SCHEMA, "bench.sproto", &error);
        if (!binary) Fail(error.Text().c_str());
        lua_pushlstring(L, binary->data(), binary->size());
        lua_setglobal(L, "schema_binary");
        if (luaL_dostring(L, SETUP) != 0) Fail(lua_tostring(L, -1));
        ours = Loop("local t = core.decode(player, core.encode(player, message))");
        peer = Loop("local t = cjson.decode(cjson.encode(message))");
    }
    [[noreturn]] static void Fail(const char* why) {
        std::fprintf(stderr, "bench set-up failed: %s\n", why);
        std::abort();
    }
    int Loop(const std::string& body) {
        const std::string source = "return function() for i = 1, " + std::to_string(LOOP) + " do " + body + " end end";
        if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) Fail(lua_tostring(L, -1));
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void Run(int ref) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_pcall(L, 0, 0, 0) != 0) Fail(lua_tostring(L, -1));
    }
};

World& GetWorld() {
    static World world;
    return world;
}

void Ours(benchmark::State& state) {
    World& w = GetWorld();
    for (auto _ : state) w.Run(w.ours);
}

void Peer(benchmark::State& state) {
    World& w = GetWorld();
    for (auto _ : state) w.Run(w.peer);
}

}  // namespace

BENCHMARK(Ours)->Name("sproto_encode_decode/ours")->UseRealTime();
BENCHMARK(Peer)->Name("sproto_encode_decode/peer")->UseRealTime();

HEARTH_BENCH_MAIN()
