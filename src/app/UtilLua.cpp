// Util's Lua-call family: host code calling global Lua functions by name through the Lua host.
#include <lua.hpp>

#include "app/AppFacade.h"
#include "app/LuaFunctionSource.h"
#include "app/Util.h"
#include "script/LuaRuntime.h"

namespace hearth {

namespace {

lua::LuaFunctionPtr Lookup(const std::string& name) {
    auto* lua = dynamic_cast<LuaFunctionSource*>(AppFacade::Instance().GetManagerByName("LuaManager"));
    return lua ? lua->GetFunction(name) : nullptr;
}

void PushValue(lua_State* L, const LuaCallValue& v) {
    std::visit(
        [L](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                lua_pushnil(L);
            else if constexpr (std::is_same_v<T, engine::Object*>)
                lua::PushObject(L, x, lua::TypeIdOf<engine::Object>());
            else
                lua::Push(L, x);
        },
        v);
}

LuaCallValue ReadValue(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
    case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER: {
        double d = lua_tonumber(L, idx);
        double whole = static_cast<double>(static_cast<std::int64_t>(d));
        if (d == whole && d >= -9.0e15 && d <= 9.0e15) return static_cast<std::int64_t>(d);
        return d;
    }
    case LUA_TSTRING: {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        return std::string(s, len);
    }
    case LUA_TUSERDATA:
        if (lua::Box* b = lua::ToBox(L, idx); b && b->kind == lua::BoxKind::Object)
            if (engine::Object* o = engine::Object::Find(b->id)) return o;
        return {};
    default: return {};
    }
}

// Calls the function with the values and returns its first result (nil when results is 0).
LuaCallValue Run(const lua::LuaFunctionRef& f, const std::vector<LuaCallValue>& args, int results) {
    lua_State* L = f.State();
    if (!L) return {};
    int handler = f.Prepare(L);
    for (const LuaCallValue& v : args) PushValue(L, v);
    std::string error;
    if (!f.Finish(L, handler, static_cast<int>(args.size()), results, error)) {
        lua_settop(L, handler - 1);
        throw lua::LuaError(error);
    }
    LuaCallValue out = results ? ReadValue(L, -1) : LuaCallValue{};
    lua_settop(L, handler - 1);
    return out;
}

void CallIfDefined(const std::string& name, const std::vector<LuaCallValue>& args) {
    if (lua::LuaFunctionPtr f = Lookup(name)) Run(*f, args, 0);
}

}  // namespace

void Util::CallLuaFunction(const std::string& name) { CallIfDefined(name, {}); }

void Util::CallLuaFunction(const std::string& name, const LuaCallValue& a) { CallIfDefined(name, {a}); }

void Util::CallLuaFunction(const std::string& name, const LuaCallValue& a, const LuaCallValue& b) {
    CallIfDefined(name, {a, b});
}

void Util::CallLuaFunction(const std::string& name, const LuaCallValue& a, const LuaCallValue& b,
                           const LuaCallValue& c) {
    CallIfDefined(name, {a, b, c});
}

void Util::CallLuaFunction(const std::string& name, const std::vector<std::uint8_t>& buffer) {
    CallLuaFunction(name, std::span<const std::uint8_t>(buffer));
}

void Util::CallLuaFunction(const std::string& name, std::span<const std::uint8_t> bytes) {
    // Straight from the bytes into one Lua string: message bodies take this path every frame.
    lua::LuaFunctionPtr f = Lookup(name);
    if (!f) return;
    lua_State* L = f->State();
    if (!L) return;
    int handler = f->Prepare(L);
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string error;
    if (!f->Finish(L, handler, 1, 0, error)) {
        lua_settop(L, handler - 1);
        throw lua::LuaError(error);
    }
    lua_settop(L, handler - 1);
}

LuaCallValue Util::InvokeLuaFunctionValue(const std::string& name, const std::vector<LuaCallValue>& args) {
    lua::LuaFunctionPtr f = Lookup(name);
    return f ? Run(*f, args, 1) : LuaCallValue{};
}

}  // namespace hearth
