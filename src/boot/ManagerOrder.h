#pragma once
// The managers of start-up, in order, in one place. Each subsystem that brings a manager fills
// in its own line in ManagerOrder.cpp; a slot whose class has not landed yet has no adder and is
// skipped.
#include <string>
#include <vector>

namespace hearth {

class AppFacade;
class IManager;

struct ManagerSlot {
    const char* name;                     // the manager's plain class name (the facade's key)
    IManager* (*add)(AppFacade& facade);  // AddManager<T>, or null while T does not exist
};

// The nine managers that "Preload" adds, in the order they are created.
const std::vector<ManagerSlot>& PreloadManagers();
// The managers that "Startup" initializes, in the order they are initialized.
const std::vector<std::string>& StartupManagers();

}  // namespace hearth
