#include "engine/mvc/Controller.h"

#include <stdexcept>
#include <utility>

#include "engine/mvc/View.h"

namespace hearth::engine::mvc {

void Controller::RegisterCommand(const std::string& name, CommandFactory factory) {
    if (!factory) throw std::invalid_argument("mvc: empty command factory for " + name);
    auto it = mCommands.find(name);
    if (it != mCommands.end()) {
        it->second.factory = std::move(factory);
        return;
    }
    auto subscription = mView.RegisterObserver(name, [this](const Notification& n) { ExecuteCommand(n); });
    mCommands.emplace(name, CommandEntry{std::move(factory), std::move(subscription)});
}

void Controller::ExecuteCommand(const Notification& notification) {
    auto it = mCommands.find(notification.GetName());
    if (it == mCommands.end()) return;
    // The command may change the registrations; nothing of the map is used after this line.
    std::unique_ptr<Command> command = it->second.factory();
    if (command) command->Execute(notification);
}

bool Controller::HasCommand(const std::string& name) const { return mCommands.contains(name); }

void Controller::RemoveCommand(const std::string& name) {
    auto it = mCommands.find(name);
    if (it == mCommands.end()) return;
    mView.RemoveObserver(name, it->second.subscription);
    mCommands.erase(it);
}

}  // namespace hearth::engine::mvc
