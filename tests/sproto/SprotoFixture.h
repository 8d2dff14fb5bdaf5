#pragma once
// A bare LuaJIT state with the standard libraries and "sproto.core" in package.loaded, as the
// Lua host registers it, plus a few Lua helpers: hex(s) / unhex(h) ("03 00 1c ..."),
// same(a, b) (deep equality), T(name) (a type of the schema `sp`). Schemas come from our own
// compiler (UseSchema). The stack must be empty again after every test.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "sproto/Schema.h"
#include "sproto/SprotoCore.h"
#include "sproto/SprotoSchema.h"

namespace hearth::sproto_test {

constexpr const char* PRELUDE = R"(
core = require "sproto.core"
function hex(s)
  return (s:gsub(".", function(c) return string.format("%02x ", c:byte()) end)):sub(1, -2)
end
function unhex(h)
  return (h:gsub("%s", ""):gsub("..", function(x) return string.char(tonumber(x, 16)) end))
end
function same(a, b)
  if type(a) ~= "table" or type(b) ~= "table" then return a == b end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end
function T(name) return assert(core.querytype(sp, name), "no type " .. name) end
)";

class SprotoTest : public ::testing::Test {
protected:
    void SetUp() override {
        sproto::SavedSchemas::Clear();
        OpenState();
    }
    void TearDown() override {
        EXPECT_EQ(lua_gettop(L), 0) << "the Lua stack was left unbalanced";
        lua_close(L);
        sproto::SavedSchemas::Clear();
    }

    // A fresh state (the previous one closed by the caller).
    void OpenState() {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaded");
        lua_pushcfunction(L, &sproto::OpenSprotoCore);
        lua_call(L, 0, 1);
        lua_setfield(L, -2, "sproto.core");
        lua_pop(L, 2);
        Run(PRELUDE);
    }

    // Compiles schema text with our compiler and loads it as the global `sp`.
    void UseSchema(const std::string& text) {
        sproto::SchemaError error;
        auto binary = sproto::CompileSchema(text, "test.sproto", &error);
        ASSERT_TRUE(binary) << error.Text();
        lua_pushlstring(L, binary->data(), binary->size());
        lua_setglobal(L, "schema_binary");
        Run("sp = assert(core.newproto(schema_binary))");
    }

    void Run(const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1) << "\nin: " << code;
            lua_pop(L, 1);
        }
    }
    // tostring() of an expression.
    std::string Eval(const std::string& expr) {
        const std::string chunk = "return tostring(" + expr + ")";
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1) << "\nin: " << expr;
            lua_pop(L, 1);
            return {};
        }
        std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    }
    // The message of the error the chunk raises ("" when it raises none).
    std::string ErrorOf(const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != 0) {
            std::string out = std::string("syntax: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return out;
        }
        if (lua_pcall(L, 0, 0, 0) == 0) return {};
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_pop(L, 1);
        return out;
    }

    lua_State* L = nullptr;
};

// The schema of the format's published examples.
constexpr const char* EXAMPLE_SCHEMA = R"(
.Person {
    name 0 : string
    age 1 : integer
    marital 2 : boolean
    children 3 : *Person
}

.Data {
    numbers 0 : *integer
    bools 1 : *boolean
    number 2 : integer
    bignumber 3 : integer
    double 4 : double
    doubles 5 : *double
    fpn 6 : integer(2)
}
)";

}  // namespace hearth::sproto_test
