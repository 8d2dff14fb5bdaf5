#pragma once
// What the layers below the Lua host need of it: a global Lua function by name. The Lua host's
// manager implements it and is found on the facade under "LuaManager", so Util's Lua-call family
// reaches Lua without including the Lua host. Main thread only.
#include <string>

#include "script/LuaFunction.h"

namespace hearth {

class LuaFunctionSource {
public:
    // The global function of that name in the current Lua state, or null.
    virtual lua::LuaFunctionPtr GetFunction(const std::string& name) const = 0;

protected:
    ~LuaFunctionSource() = default;
};

}  // namespace hearth
