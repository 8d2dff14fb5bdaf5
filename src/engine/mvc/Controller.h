#pragma once
// Internal: command names -> factories. Each registered name has one subscription in the view;
// a notification of that name makes a new command and executes it. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/mvc/Command.h"
#include "engine/mvc/Notification.h"
#include "engine/mvc/Observer.h"

namespace hearth::engine::mvc {

class View;

class Controller {
public:
    // The view outlives the controller (both belong to the facade).
    explicit Controller(View& view) : mView(view) {}

    // Registering a name again replaces its factory.
    void RegisterCommand(const std::string& name, CommandFactory factory);
    void ExecuteCommand(const Notification& notification);
    bool HasCommand(const std::string& name) const;
    void RemoveCommand(const std::string& name);

private:
    struct CommandEntry {
        CommandFactory factory;
        std::shared_ptr<Observer> subscription;
    };

    View& mView;
    std::unordered_map<std::string, CommandEntry> mCommands;
};

}  // namespace hearth::engine::mvc
