#pragma once
// Base of the host's managers: a component on the facade's main node, reached only through
// the facade (AppFacade::AddManager / GetManager / RemoveManager). Main thread only.
#include "app/IManager.h"
#include "engine/Component.h"

namespace hearth {

class AppFacade;

class Manager : public engine::Component, public IManager {
public:
    Manager();
    AppFacade* facade;    // the process-wide facade, set at construction
    bool isInit = false;  // true once Initialize has run

    // Overrides call this at the end of their own initialization.
    void Initialize() override { isInit = true; }
};

}  // namespace hearth
