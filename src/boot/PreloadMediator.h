#pragma once
// Stands for the preload view: it hands the update controller's "UpdateProgress" and
// "UpdateFinish" bodies (PreloadViewData) to the view as its data. Registered by "Preload",
// removed by "Startup". The view belongs to the scene: the mediator keeps it weakly, so a view
// destroyed meanwhile reads as null. Main thread only.
#include <string>
#include <vector>

#include "boot/PreloadView.h"
#include "engine/Object.h"
#include "engine/mvc/Mediator.h"

namespace hearth {

class PreloadMediator : public engine::mvc::Mediator {
public:
    static constexpr const char* NAME = "PreloadMediator";

    explicit PreloadMediator(PreloadView* view);

    std::vector<std::string> ListNotificationInterests() const override;
    void HandleNotification(const engine::mvc::Notification& notification) override;
    // The view component as a PreloadView; null when it is of another type or gone.
    PreloadView* View() const;

private:
    engine::WeakRef<PreloadView> mView;
};

}  // namespace hearth
