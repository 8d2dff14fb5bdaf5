#include "boot/ManagerOrder.h"

#include "app/AppFacade.h"
#include "assets/AssetManager.h"
#include "audio/AudioManager.h"
#include "assets/PoolManager.h"
#include "net/NetworkManager.h"
#include "net/ThreadManager.h"
#include "net/TimerManager.h"
#include "platform/LangManager.h"
#include "luahost/LuaManager.h"
#include "update/GameManager.h"

namespace hearth {

namespace {
// The adder of a slot: {"LangManager", &Add<LangManager>}.
template <class T>
IManager* Add(AppFacade& facade) {
    return facade.AddManager<T>();
}
}  // namespace

const std::vector<ManagerSlot>& PreloadManagers() {
    // Creating a manager runs its creation work, so this order is the order of that work: the
    // update controller, last, starts the installation and update chain.
    static const std::vector<ManagerSlot> order = {
        {"LangManager", &Add<LangManager>},     {"AssetManager", &Add<AssetManager>},
        {"LuaManager", &Add<LuaManager>},       {"AudioManager", &Add<AudioManager>},
        {"TimerManager", &Add<TimerManager>},   {"NetworkManager", &Add<NetworkManager>},
        {"ThreadManager", &Add<ThreadManager>}, {"PoolManager", &Add<PoolManager>},
        {"GameManager", &Add<GameManager>},
    };
    return order;
}

const std::vector<std::string>& StartupManagers() {
    // Bundles before the Lua host (its loader reads chunks from bundles); the Lua host runs
    // "main" inside its Initialize, before the network and audio managers start.
    static const std::vector<std::string> order = {
        "LangManager", "AssetManager", "LuaManager", "NetworkManager", "AudioManager",
    };
    return order;
}

}  // namespace hearth
