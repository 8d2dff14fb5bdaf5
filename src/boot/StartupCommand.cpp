#include "boot/StartupCommand.h"

#include <vector>

#include "app/AppFacade.h"
#include "app/IManager.h"
#include "boot/ManagerOrder.h"
#include "boot/PreloadMediator.h"
#include "boot/StartupError.h"
#include "engine/Node.h"
#include "app/Util.h"
#include "script/LuaFunction.h"

namespace hearth {

void StartupCommand::Execute(const engine::mvc::Notification&) {
    Util::Log("App Startup...");
    AppFacade& facade = AppFacade::Instance();
    // Looked up first, initialized after: one manager's Initialize must not change which
    // managers the others are.
    std::vector<std::pair<const std::string*, IManager*>> managers;
    for (const std::string& name : StartupManagers()) managers.emplace_back(&name, facade.GetManagerByName(name));
    StartupError::Clear();
    for (auto& [name, manager] : managers) {
        if (!manager) {
            Util::LogWarning("Startup: no " + *name + " to initialize");
            continue;
        }
        try {
            manager->Initialize();
        } catch (const lua::LuaError& e) {
            // "main.lua" or `main` failed: the game's own error, shown over the preload view,
            // which stays (nothing else would draw). The other managers still start, so the
            // host keeps a consistent state for a restart.
            StartupError::Report(e.what());
        }
    }
    if (StartupError::Occurred()) return;

    auto mediator = facade.RetrieveMediator(PreloadMediator::NAME);
    if (auto* preload = dynamic_cast<PreloadMediator*>(mediator.get()))
        if (PreloadView* view = preload->View()) view->GetNode()->Destroy();
    facade.RemoveMediator(PreloadMediator::NAME);
}

}  // namespace hearth
