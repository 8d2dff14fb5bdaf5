#pragma once
// Lua's way to the managers registered on the facade, and to bound classes by name. A static
// library in Lua (a table of functions, no instances). Each Get*Manager gives null while that
// manager is not registered. Main thread only.
#include <string>

namespace hearth::engine {
class Component;
}

namespace hearth {

class AssetManager;
class GameManager;
class LayerManager;

class LuaHelper {
public:
    static engine::Component* GetLangManager();
    static LayerManager* GetLayerManager();
    static AssetManager* GetAssetManager();
    static engine::Component* GetNetManager();
    static engine::Component* GetAudioManager();
    static GameManager* GetGameManager();
    // The manager component registered under a class name, or null.
    static engine::Component* GetManagerComponent(const std::string& className);
    // GetType resolves a bound class by name; it lives in the binding (it returns a Lua table).
};

} // namespace hearth
