#include "luahost/LuaLibraries.h"

namespace hearth::lua {

LibraryOpener SprotoCoreOpener() { return nullptr; }

} // namespace hearth::lua
