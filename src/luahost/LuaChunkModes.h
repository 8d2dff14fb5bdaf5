#pragma once
// Lua's loaders of strings take text only: `load` and `loadstring` are wrapped so they load in
// mode "t" unless AppConst::AllowLuaBytecode (settings "bytecode" = "1"). LuaJIT runs bytecode
// unchecked, so a string that reaches `load` from the network must never become code that can
// take the process over. `loadfile`, `dofile` and `require` read chunks through the chunk loader
// (the binding runtime installs them when the state starts), and LuaLoader refuses bytecode from
// downloaded bundles unless the content is signed. Nothing else of the standard libraries changes.
#include "script/LuaState.h"

namespace hearth {

// Replaces the two globals with their text-only forms; call right after the standard libraries
// are opened.
void RestrictChunkModes(lua::LuaState& state);

}  // namespace hearth
