// The asset bundle manager as Lua sees it: AssetManager, in the order of its Lua member list.
#include <optional>
#include <string>

#include "assets/AssetManager.h"
#include "engine/AssetBundle.h"
#include "engine/AudioClip.h"
#include "engine/Material.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

void RegisterAssetBindings(Registry& r) {
    r.Class<AssetManager, Manager>("", "AssetManager", ClassKind::Object, "Bundles and the assets in them, by path.")
        .Method<&AssetManager::Initialize>("Initialize")
        .Method<&AssetManager::LoadAssetBundle>("LoadAssetBundle")
        .Method<&AssetManager::UnloadAssetBundle>("UnloadAssetBundle")
        .Method<&AssetManager::UnloadAllAssetBundle>("UnloadAllAssetBundle")
        .Method<&AssetManager::GetAssetBundle>("GetAssetBundle")
        // Nothing (a path whose folder has no naming rule) is nil in Lua, not an empty string.
        .Method<[](AssetManager* m, const std::string& path) -> std::optional<std::string> {
            const std::string& name = m->GetAssetBundleName(path);
            if (name.empty()) return std::nullopt;
            return name;
        }>("GetAssetBundleName")
        .Method<[](AssetManager* m, const std::string& path) { return m->LoadAsset(path); }>("LoadAsset")
        .Method<&AssetManager::LoadSprite>("LoadSprite")
        .Method<&AssetManager::LoadSprites>("LoadSprites")
        .Method<&AssetManager::LoadTexture>("LoadTexture")
        .Method<&AssetManager::LoadText>("LoadText")
        .Method<&AssetManager::LoadMaterial>("LoadMaterial")
        .Method<&AssetManager::LoadAudioClip>("LoadAudioClip")
        .Method<&AssetManager::LoadAll>("LoadAll")
        .Method<&AssetManager::LoadUncachedAsset>("LoadUncachedAsset")
        .Method<&AssetManager::AddAssetFlag>("AddAssetFlag")
        .Method<&AssetManager::UnloadAsset>("UnloadAsset")
        .Method<&AssetManager::UnloadUnusedAssets>("UnloadUnusedAssets");
}

}  // namespace hearth::lua
