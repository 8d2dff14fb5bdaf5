// The script host's own classes as Lua sees them: LuaManager and the LuaHelper library.
#include "assets/AssetManager.h"
#include "luahost/LuaHelper.h"
#include "luahost/LuaManager.h"
#include "net/NetworkManager.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {
int GetType(lua_State* L) {
    if (!lua_isstring(L, 1)) throw BindError("LuaHelper.GetType needs a class name, got " + DescribeArg(L, 1));
    std::size_t len = 0;
    const char* name = lua_tolstring(L, 1, &len);
    if (!PushClassTable(L, std::string_view(name, len))) lua_pushnil(L);
    return 1;
}
}  // namespace

void RegisterScriptBindings(Registry& r) {
    r.Class<LuaManager, engine::Component>("", "LuaManager", ClassKind::Object, "The Lua host.")
        .Method<&LuaManager::Initialize>("Initialize")
        .Method<&LuaManager::RestartFromScript>("Restart")
        .Method<&LuaManager::GetFunction>("GetFunction");

    r.Library("", "LuaHelper", "The managers registered on the facade, and bound classes by name.")
        .Raw<&GetType>("GetType", "(name: string) -> class table")
        .Function<&LuaHelper::GetLangManager>("GetLangManager")
        .Function<&LuaHelper::GetLayerManager>("GetLayerManager")
        .Function<&LuaHelper::GetAssetManager>("GetAssetManager")
        .Function<&LuaHelper::GetNetManager>("GetNetManager")
        .Function<&LuaHelper::GetAudioManager>("GetAudioManager")
        .Function<&LuaHelper::GetGameManager>("GetGameManager");
}

}  // namespace hearth::lua
