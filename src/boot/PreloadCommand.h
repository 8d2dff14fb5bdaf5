#pragma once
// "Preload": shows the preload view under the UI root with its mediator, then creates the
// managers in the order of PreloadManagers() (the update controller, last, starts installing and
// updating). None is initialized here. Main thread only; a new command per notification.
#include "engine/mvc/Command.h"

namespace hearth {

class AppFacade;

class PreloadCommand : public engine::mvc::Command {
public:
    void Execute(const engine::mvc::Notification& notification) override;
    // Puts the built-in "PreloadView" under the layer manager's UI root and registers a new
    // PreloadMediator for it (also after a restart).
    static void ShowPreloadView(AppFacade& facade);
};

}  // namespace hearth
