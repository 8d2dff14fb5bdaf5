#include "boot/StartupCommand.h"

#include <vector>

#include "app/AppFacade.h"
#include "app/IManager.h"
#include "boot/ManagerOrder.h"
#include "boot/PreloadMediator.h"
#include "engine/Node.h"
#include "app/Util.h"

namespace hearth {

void StartupCommand::Execute(const engine::mvc::Notification&) {
    Util::Log("App Startup...");
    AppFacade& facade = AppFacade::Instance();
    // Looked up first, initialized after: one manager's Initialize must not change which
    // managers the others are.
    std::vector<std::pair<const std::string*, IManager*>> managers;
    for (const std::string& name : StartupManagers()) managers.emplace_back(&name, facade.GetManagerByName(name));
    for (auto& [name, manager] : managers) {
        if (manager)
            manager->Initialize();
        else
            Util::LogWarning("Startup: no " + *name + " to initialize");
    }

    auto mediator = facade.RetrieveMediator(PreloadMediator::NAME);
    if (auto* preload = dynamic_cast<PreloadMediator*>(mediator.get()))
        if (PreloadView* view = preload->View()) view->GetNode()->Destroy();
    facade.RemoveMediator(PreloadMediator::NAME);
}

} // namespace hearth
