#pragma once
// Lua's way to the managers registered on the facade, and to bound classes by name. A static
// library in Lua (a table of functions, no instances). Each Get*Manager gives null while that
// manager is not registered. Managers are found by class name on the facade, so the Lua host
// needs no header of the subsystems above it; Lua still sees each manager as its own class (a
// pushed object carries its dynamic type). Main thread only.
#include <string>

namespace hearth::engine {
class Component;
}

namespace hearth {

class AssetManager;
class NetworkManager;

class LuaHelper {
public:
    static engine::Component* GetLangManager();
    static engine::Component* GetLayerManager();
    static AssetManager* GetAssetManager();
    static NetworkManager* GetNetManager();
    static engine::Component* GetAudioManager();
    static engine::Component* GetGameManager();
    // The manager component registered under a class name, or null.
    static engine::Component* GetManagerComponent(const std::string& className);
    // GetType resolves a bound class by name; it lives in the binding (it returns a Lua table).
};

}  // namespace hearth
