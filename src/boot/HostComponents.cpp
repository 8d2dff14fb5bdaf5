#include "boot/HostComponents.h"

#include "app/AppFacade.h"
#include "app/NotiConst.h"
#include "boot/Binders.h"
#include "boot/PreloadCommand.h"
#include "boot/SplashCommand.h"
#include "boot/StartupCommand.h"
#include "update/GameManager.h"

#include "boot/Main.h"
#include "boot/PreloadView.h"
#include "effects/EffectsComponents.h"
#include "engine/ComponentRegistry.h"
#include "platform/LanguageComponents.h"
#include "scene/SceneComponents.h"
#include "ui/BaseView.h"
#include "ui/DragListener.h"
#include "ui/EventListener.h"
#include "ui/ListComponents.h"
#include "ui/LuaListener.h"
#include "ui/PointerListener.h"
#include "ui/UIDelayCall.h"
#include "ui/UIDropdown.h"
#include "ui/UIFollower.h"
#include "ui/UIListener.h"
#include "ui/UIBaseBehaviour.h"
#include "ui/UIItemRenderer.h"

namespace hearth {

void RegisterHostComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    using engine::ComponentRegistry;
    ComponentRegistry::Register<Main>("Main");
    ComponentRegistry::Register<PreloadView>("PreloadView");
    ComponentRegistry::Register<BaseView>("BaseView");
    ComponentRegistry::Register<UIBaseBehaviour>("UIBaseBehaviour");
    ComponentRegistry::Register<UIItemRenderer>("UIItemRenderer");
    ComponentRegistry::Register<LuaListener>("LuaListener");
    ComponentRegistry::Register<PointerListener>("PointerListener");
    ComponentRegistry::Register<DragListener>("DragListener");
    ComponentRegistry::Register<UIListener>("UIListener");
    ComponentRegistry::Register<EventListener>("EventListener");
    ComponentRegistry::Register<UIDelayCall>("UIDelayCall");
    ComponentRegistry::Register<UIFollower>("UIFollower");
    ComponentRegistry::Register<UIDropdown>("UIDropdown");
    RegisterListComponents();
    RegisterLanguageComponents();
    RegisterEffectsComponents();
    RegisterSceneComponents();

    // The boot layer's hooks into the layers below it.
    InstallBinders();
    AppFacade::SetCommandSetup([](AppFacade& facade) {
        facade.RegisterCommand<SplashCommand>(NotiConst::SPLASH);
        facade.RegisterCommand<PreloadCommand>(NotiConst::PRELOAD);
        facade.RegisterCommand<StartupCommand>(NotiConst::STARTUP);
    });
    GameManager::SetPreloadViewShower(&PreloadCommand::ShowPreloadView);
}

}  // namespace hearth
