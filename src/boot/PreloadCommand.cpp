#include "boot/PreloadCommand.h"

#include <memory>

#include "app/AppFacade.h"
#include "boot/ManagerOrder.h"
#include "boot/PreloadMediator.h"
#include "boot/PreloadView.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "app/Util.h"
#include "ui/LayerManager.h"

namespace hearth {

void PreloadCommand::Execute(const engine::mvc::Notification&) {
    Util::Log("App Preload...");
    AppFacade& facade = AppFacade::Instance();
    ShowPreloadView(facade);
    for (const ManagerSlot& slot : PreloadManagers())
        if (slot.add) slot.add(facade);
}

void PreloadCommand::ShowPreloadView(AppFacade& facade) {
    LayerManager* layers = facade.AddManager<LayerManager>();
    engine::Transform* root = layers->UIRoot();
    auto viewTemplate = engine::NodeTemplate::LoadBuiltin("PreloadView");
    engine::Node* node = viewTemplate ? viewTemplate->Instantiate(root ? root->GetNode() : nullptr) : nullptr;
    PreloadView* view = node ? node->Get<PreloadView>() : nullptr;
    if (node && !view) Util::LogError("PreloadView has no PreloadView component on its root");
    // Registered even without a view: progress then goes nowhere, but start-up carries on.
    facade.RegisterMediator(std::make_shared<PreloadMediator>(view));
}

}  // namespace hearth
