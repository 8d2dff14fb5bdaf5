// libFuzzer target: untrusted bytes into sproto.core, through the real LuaJIT binding. The
// first byte picks what the rest feeds: decode with one of the types of a schema that holds
// every field shape, unpack then decode, or a schema binary for newproto (whose types then
// encode their defaults and decode). Lua errors are the expected answer to bad input; the
// sanitizers catch anything else (a read out of bounds, a crash, a leak).
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sproto/SprotoCore.h"
#include "sproto/SprotoSchema.h"

namespace {

constexpr const char* SCHEMA = R"(
.Person {
    name 0 : string
    age 1 : integer
    marital 2 : boolean
    children 3 : *Person
    photo 4 : binary
    height 5 : integer(2)
    weight 6 : double
    .Phone { number 0 : string  kind 1 : integer }
    phones 7 : *Phone
    far 300 : integer
}
.Data {
    numbers 0 : *integer
    bools 1 : *boolean
    number 2 : integer
    doubles 5 : *double
    fpn 6 : *integer(3)
    names 7 : *string
}
.Book {
    byName 0 : *Person(name)
    byAge 1 : *Person(age)
    counts 2 : *Count()
    .Count { key 0 : string  n 1 : integer }
}
)";

constexpr const char* DRIVER = R"(
local core = require "sproto.core"
print = function() end
local sp = assert(core.newproto(schema_binary))
local types = { core.querytype(sp, "Person"), core.querytype(sp, "Data"), core.querytype(sp, "Book") }
function fuzz(mode, which, bytes)
    if mode == 0 or mode == 1 then
        local t = types[which % #types + 1]
        local value = core.decode(t, bytes)
        pcall(core.encode, t, value)
    elseif mode == 2 then
        core.decode(types[which % #types + 1], core.unpack(bytes))
    else
        local other = core.newproto(bytes)
        if not other then return end
        core.dumpproto(other)
        for i = 0, 3 do
            local ok, t = pcall(core.protocol, other, i)
        end
        -- The schema's own type names are unknown here: try the ones a group always has.
        for _, name in ipairs({ "A", "B", "Person", "package" }) do
            local t = core.querytype(other, name)
            if t then
                local d = core.default(t)
                pcall(core.decode, t, core.encode(t, {}))
            end
        end
    end
end
)";

lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua_getglobal(s, "package");
        lua_getfield(s, -1, "loaded");
        lua_pushcfunction(s, &hearth::sproto::OpenSprotoCore);
        lua_call(s, 0, 1);
        lua_setfield(s, -2, "sproto.core");
        lua_pop(s, 2);
        hearth::sproto::SchemaError error;
        auto binary = hearth::sproto::CompileSchema(SCHEMA, "fuzz.sproto", &error);
        if (!binary) {
            std::fprintf(stderr, "%s\n", error.Text().c_str());
            std::abort();
        }
        lua_pushlstring(s, binary->data(), binary->size());
        lua_setglobal(s, "schema_binary");
        if (luaL_dostring(s, DRIVER) != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(s, -1));
            std::abort();
        }
        // Closed at exit: LuaJIT's heap is not scanned for leaks, so what it holds must be freed.
        std::atexit([] { lua_close(State()); });
        return s;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    lua_State* L = State();
    lua_getglobal(L, "fuzz");
    lua_pushinteger(L, data[0] % 4);
    lua_pushinteger(L, data[1]);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 2), size - 2);
    if (lua_pcall(L, 3, 0, 0) != 0) lua_pop(L, 1);  // a Lua error: bad input refused
    if (lua_gettop(L) != 0) std::abort();
    // Schemas made by this input are freed now, so the leak check sees only real leaks.
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
