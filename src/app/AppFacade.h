#pragma once
// The application facade: the process-wide hub of named notifications (on the engine's
// notification framework) and the registry of managers, keyed by plain class name, all living
// as components on one main node. Main thread only (instance creation is guarded).
#include <map>
#include <stdexcept>
#include <string>

#include "app/IManager.h"
#include "engine/Node.h"
#include "engine/TypeName.h"
#include "engine/mvc/Facade.h"

namespace hearth {

class AppFacade : public engine::mvc::Facade {
public:
    static AppFacade& Instance();

    // Logs "Facade Startup.", remembers `main` as the main node and sends "Splash".
    void Startup(engine::Node* main);
    engine::Node* MainObject() const { return mMainObject.Get(); }

    // The manager of type T, created on the main node when not yet recorded.
    template <class T>
    T* AddManager() {
        const std::string& key = engine::TypeNameOf<T>();
        auto it = mManagers.find(key);
        if (it == mManagers.end()) {
            engine::Node* main = MainObject();
            if (!main) throw std::logic_error("AddManager<" + key + "> before Startup: no main node");
            T* created = main->Add<T>();
            it = mManagers.emplace(key, Entry{created, created}).first;
        }
        T* typed = dynamic_cast<T*>(it->second.component.Get());
        if (!typed) throw std::logic_error("manager \"" + key + "\" is recorded with another type");
        return typed;
    }
    // The recorded manager of type T, or null.
    template <class T>
    T* GetManager() const {
        auto it = mManagers.find(engine::TypeNameOf<T>());
        return it == mManagers.end() ? nullptr : dynamic_cast<T*>(it->second.component.Get());
    }
    // Destroys the recorded manager of type T, if any, and forgets it.
    template <class T>
    void RemoveManager() {
        RemoveManagerByName(engine::TypeNameOf<T>());
    }
    void RemoveManagerByName(const std::string& key);
    IManager* GetManagerByName(const std::string& key) const;
    bool HasManager(const std::string& key) const { return mManagers.count(key) != 0; }

    // The boot layer's commands ("Splash", "Preload", "Startup") are registered by a set-up
    // function it installs at start, run by every facade's controller set-up (and at once on a
    // facade that already exists), so this layer needs none of their headers.
    using CommandSetup = void (*)(AppFacade& facade);
    static void SetCommandSetup(CommandSetup setup);

protected:
    friend class engine::mvc::Facade;
    AppFacade() = default;
    // Runs the installed command set-up after the framework's own set-up.
    void InitializeController() override;

private:
    struct Entry {
        engine::WeakRef<engine::Component> component;
        IManager* manager;
    };
    engine::WeakRef<engine::Node> mMainObject;
    std::map<std::string, Entry> mManagers;
};

}  // namespace hearth
