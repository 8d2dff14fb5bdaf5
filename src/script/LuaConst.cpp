#include "script/LuaConst.h"

#include "engine/AppFacts.h"

namespace hearth {

using engine::AppFacts;

std::string LuaConst::luaDir() { return AppFacts::Shared().PackagedDataPath() + "/Lua"; }

std::string LuaConst::runtimeLuaDir() { return AppFacts::Shared().PackagedDataPath() + "/Runtime/Lua"; }

std::string LuaConst::luaResDir() { return AppFacts::Shared().WritableDataPath() + "/" + osDir + "/Lua"; }

std::string LuaConst::debuggerDir() { return AppFacts::Shared().WritableDataPath() + "/" + osDir + "/Debugger"; }

}  // namespace hearth
