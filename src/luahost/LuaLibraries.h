#pragma once
// Native Lua libraries the Lua host opens by name.
struct lua_State;

namespace hearth::lua {

using LibraryOpener = int (*)(lua_State*);

// The C opener of sproto's core library ("sproto.core"); the Lua host opens it first, before
// the standard libraries, as its order says.
LibraryOpener SprotoCoreOpener();

}  // namespace hearth::lua
