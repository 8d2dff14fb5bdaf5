#include "script/LuaHelper.h"

#include "app/AppFacade.h"
#include "assets/AssetManager.h"
#include "ui/LayerManager.h"
#include "update/GameManager.h"

namespace hearth {

engine::Component* LuaHelper::GetManagerComponent(const std::string& className) {
    return dynamic_cast<engine::Component*>(AppFacade::Instance().GetManagerByName(className));
}

engine::Component* LuaHelper::GetLangManager() { return GetManagerComponent("LangManager"); }
LayerManager* LuaHelper::GetLayerManager() { return AppFacade::Instance().GetManager<LayerManager>(); }
AssetManager* LuaHelper::GetAssetManager() { return AppFacade::Instance().GetManager<AssetManager>(); }
engine::Component* LuaHelper::GetNetManager() { return GetManagerComponent("NetworkManager"); }
engine::Component* LuaHelper::GetAudioManager() { return GetManagerComponent("AudioManager"); }
GameManager* LuaHelper::GetGameManager() { return AppFacade::Instance().GetManager<GameManager>(); }

} // namespace hearth
