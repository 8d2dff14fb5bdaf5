#include "luahost/LuaLibraries.h"

#include "sproto/SprotoCore.h"

namespace hearth::lua {

LibraryOpener SprotoCoreOpener() { return &sproto::OpenSprotoCore; }

}  // namespace hearth::lua
