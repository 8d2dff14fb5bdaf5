// Small engine value types beyond vectors and colours: Engine.Padding (left, right, top, bottom
// in whole canvas units). A value: reading a padding from an object gives a copy.
#include <cstdio>

#include "engine/Padding.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {

using engine::Padding;

int PaddingEq(lua_State* L) {
    lua_pushboolean(L, Arg<Padding>::Check(L, 1) && Arg<Padding>::Check(L, 2) &&
                           Arg<Padding>::Get(L, 1) == Arg<Padding>::Get(L, 2));
    return 1;
}

int PaddingToString(lua_State* L) {
    if (!Arg<Padding>::Check(L, 1)) return 0;
    Padding p = Arg<Padding>::Get(L, 1);
    char buf[96];
    std::snprintf(buf, sizeof buf, "Padding(%d, %d, %d, %d)", p.left, p.right, p.top, p.bottom);
    lua_pushstring(L, buf);
    return 1;
}

}  // namespace

void RegisterEngineValueBindings(Registry& r) {
    r.Class<Padding>("Engine", "Padding", ClassKind::Value,
                     "Inner margins in whole canvas units: left, right, top, bottom (a value: copies on assignment).")
        .Constructors<[] { return Padding{}; },
                      [](int left, int right, int top, int bottom) {
                          return Padding{left, right, top, bottom};
                      }>()
        .Field<&Padding::left>("left")
        .Field<&Padding::right>("right")
        .Field<&Padding::top>("top")
        .Field<&Padding::bottom>("bottom")
        .Meta("__eq", &PaddingEq)
        .Meta("__tostring", &PaddingToString);
}

}  // namespace hearth::lua
