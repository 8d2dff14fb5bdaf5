#pragma once
// "Startup": initializes the managers of StartupManagers() in order (languages, assets, the Lua
// host, which runs the Lua program, network, audio), then removes the preload view and its
// mediator. A Lua error of the Lua host's start goes to StartupError and the preload view stays,
// with the error shown over it. Main thread only; a new command per notification.
#include "engine/mvc/Command.h"

namespace hearth {

class StartupCommand : public engine::mvc::Command {
public:
    void Execute(const engine::mvc::Notification& notification) override;
};

}  // namespace hearth
