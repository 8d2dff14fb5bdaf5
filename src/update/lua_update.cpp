// The update controller as Lua sees it: the two actions a game offers its players.
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"
#include "update/GameManager.h"

namespace hearth::lua {

void RegisterUpdateBindings(Registry& r) {
    r.Class<GameManager, Manager>("", "GameManager", ClassKind::Object,
                                  "The update controller: installs and updates the content before the game starts.")
        .Method<&GameManager::ExitGame>("ExitGame")
        .Method<&GameManager::RepairGame>("RepairGame");
}

}  // namespace hearth::lua
