#include "luahost/LuaHelper.h"

#include "app/AppFacade.h"
#include "assets/AssetManager.h"
#include "net/NetworkManager.h"

namespace hearth {

engine::Component* LuaHelper::GetManagerComponent(const std::string& className) {
    return dynamic_cast<engine::Component*>(AppFacade::Instance().GetManagerByName(className));
}

engine::Component* LuaHelper::GetLangManager() { return GetManagerComponent("LangManager"); }
engine::Component* LuaHelper::GetLayerManager() { return GetManagerComponent("LayerManager"); }
AssetManager* LuaHelper::GetAssetManager() { return AppFacade::Instance().GetManager<AssetManager>(); }
NetworkManager* LuaHelper::GetNetManager() {
    return dynamic_cast<NetworkManager*>(GetManagerComponent("NetworkManager"));
}
engine::Component* LuaHelper::GetAudioManager() { return GetManagerComponent("AudioManager"); }
engine::Component* LuaHelper::GetGameManager() { return GetManagerComponent("GameManager"); }

}  // namespace hearth
