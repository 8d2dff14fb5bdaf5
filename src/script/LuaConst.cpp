#include "script/LuaConst.h"

#include "engine/AppFacts.h"

namespace hearth {

using engine::AppFacts;

std::string LuaConst::luaDir() { return AppFacts::Shared().StreamingAssetsPath() + "/Lua"; }

std::string LuaConst::runtimeLuaDir() { return AppFacts::Shared().StreamingAssetsPath() + "/Runtime/Lua"; }

std::string LuaConst::luaResDir() { return AppFacts::Shared().PersistentDataPath() + "/" + osDir + "/Lua"; }

std::string LuaConst::debuggerDir() { return AppFacts::Shared().PersistentDataPath() + "/" + osDir + "/Debugger"; }

} // namespace hearth
