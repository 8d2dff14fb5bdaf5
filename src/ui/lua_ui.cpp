// The UI framework's classes as Lua sees them: LayerManager and the item view's script slots.
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"
#include "ui/LayerManager.h"
#include "ui/UIItemRenderer.h"

namespace hearth::lua {

void RegisterUIBindings(Registry& r) {
    r.Class<LayerManager, Manager>("", "LayerManager", ClassKind::Object, "The UI root and its five layers.")
        .Method<&LayerManager::Initialize>("Initialize")
        .Method<&LayerManager::Adjust>("Adjust")
        .ReadOnly<&LayerManager::ScreenSize>("ScreenSize")
        .ReadOnly<&LayerManager::ScreenScale>("ScreenScale")
        .ReadOnly<&LayerManager::Native>("Native")
        .ReadOnly<&LayerManager::UIRoot>("UIRoot")
        .ReadOnly<&LayerManager::UIBackground>("UIBackground")
        .ReadOnly<&LayerManager::UIModule>("UIModule")
        .ReadOnly<&LayerManager::UIWindow>("UIWindow")
        .ReadOnly<&LayerManager::UIPopup>("UIPopup")
        .ReadOnly<&LayerManager::UIEffect>("UIEffect");

    // The item view's four script references, read and written by the script side; each holds
    // the Lua function until it is replaced or the component is destroyed.
    r.Class<UIItemRenderer, engine::Component>("", "UIItemRenderer", ClassKind::Object,
                                               "An item view of a list, driven by Lua callbacks.")
        .Field<&UIItemRenderer::eventHandler>("eventHandler")
        .Field<&UIItemRenderer::onStart>("onStart")
        .Field<&UIItemRenderer::onCommit>("onCommit")
        .Field<&UIItemRenderer::onDestroy>("onDestroy");
}

} // namespace hearth::lua
