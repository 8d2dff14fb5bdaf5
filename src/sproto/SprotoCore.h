#pragma once
// The sproto core library for Lua ("sproto.core"), the C half that the library's own Lua
// modules (sproto.lua, sprotoloader.lua) call; docs/lua.md lists every function with its
// arguments and results. Schemas and type objects are userdata that keep their schema alive,
// so no handle can dangle; schemas kept with saveproto live in the host (SavedSchemas) and
// outlast the Lua state. Main thread of the Lua state that opened it, like any Lua library.
struct lua_State;

namespace hearth::sproto {

// The opener: leaves the library's function table on the stack (one result) and sets no
// global; the Lua host stores it as package.loaded["sproto.core"].
int OpenSprotoCore(lua_State* L);

}  // namespace hearth::sproto
