#include "script/LuaBindings.h"

#include "script/LuaRuntime.h"

namespace hearth::lua {

void RegisterAllBindings(Registry& registry) {
    RegisterEngineBindings(registry);
    RegisterTweenBindings(registry);
    RegisterAppBindings(registry);
    RegisterScriptBindings(registry);
    RegisterPlatformBindings(registry);
    RegisterUIBindings(registry);
    RegisterAssetBindings(registry);
    RegisterUpdateBindings(registry);
}

} // namespace hearth::lua
