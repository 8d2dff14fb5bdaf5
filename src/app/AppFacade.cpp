#include "app/AppFacade.h"

#include "app/NotiConst.h"
#include "app/Util.h"

namespace hearth {

AppFacade& AppFacade::Instance() { return GetInstance<AppFacade>(); }

namespace {
AppFacade::CommandSetup gCommandSetup = nullptr;
}

void AppFacade::SetCommandSetup(CommandSetup setup) {
    gCommandSetup = setup;
    // A facade made before the boot layer installed its commands gets them now.
    if (auto* existing = dynamic_cast<AppFacade*>(FindInstance()); existing && setup) setup(*existing);
}

void AppFacade::InitializeController() {
    Facade::InitializeController();
    if (gCommandSetup) gCommandSetup(*this);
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

}  // namespace hearth
