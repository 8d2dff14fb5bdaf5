#include "app/AppFacade.h"

#include "app/NotiConst.h"
#include "app/PreloadCommand.h"
#include "app/SplashCommand.h"
#include "app/StartupCommand.h"
#include "platform/Util.h"

namespace hearth {

AppFacade& AppFacade::Instance() { return GetInstance<AppFacade>(); }

void AppFacade::InitializeController() {
    Facade::InitializeController();
    RegisterCommand<SplashCommand>(NotiConst::SPLASH);
    RegisterCommand<PreloadCommand>(NotiConst::PRELOAD);
    RegisterCommand<StartupCommand>(NotiConst::STARTUP);
}

void AppFacade::Startup(engine::Node* main) {
    Util::Log("Facade Startup.");
    mMainObject = engine::WeakRef<engine::Node>(main);
    SendNotification(NotiConst::SPLASH);
}

void AppFacade::RemoveManagerByName(const std::string& key) {
    auto it = mManagers.find(key);
    if (it == mManagers.end()) return;
    if (engine::Component* c = it->second.component.Get()) c->Destroy();
    mManagers.erase(it);
}

IManager* AppFacade::GetManagerByName(const std::string& key) const {
    auto it = mManagers.find(key);
    return it == mManagers.end() || !it->second.component.Get() ? nullptr : it->second.manager;
}

} // namespace hearth
