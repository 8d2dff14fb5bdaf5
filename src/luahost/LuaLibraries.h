#pragma once
// Native Lua libraries the Lua host opens by name.
struct lua_State;

namespace hearth::lua {

using LibraryOpener = int (*)(lua_State*);

// The C opener of sproto's core library ("sproto.core"), or null while it is not linked in: its
// own issue supplies it, and the Lua host then opens it first, as its order says.
LibraryOpener SprotoCoreOpener();

} // namespace hearth::lua
