#pragma once
// The user-facing entry of the notification framework: one process-wide facade that registers
// commands by name, owns the registered mediators and delivers notifications to both.
//
// Threading: GetInstance may be called from any thread (creation is guarded by the framework's
// static lock, so only one facade is ever made); everything else runs on the main thread.
//
// A derived facade becomes the process-wide instance through GetInstance<Derived>() (e.g. a
// static `AppFacade& Instance() { return GetInstance<AppFacade>(); }`). It needs a default
// constructor Facade can call: public, or private with `friend class hearth::engine::mvc::Facade;`.
// Its InitializeController override runs once, after construction, before the instance is handed
// out to other threads.
#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/mvc/Command.h"
#include "engine/mvc/Notification.h"

namespace hearth::engine::mvc {

class Controller;
class Mediator;
class View;

class Facade {
public:
    virtual ~Facade();
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

    // The process-wide facade, created as a T on first use. Throws std::logic_error when the
    // existing instance is not a T. Re-entrant on the creating thread: a set-up step that asks
    // for the instance gets the facade being set up.
    template <class T = Facade>
    static T& GetInstance() {
        static_assert(std::is_base_of_v<Facade, T>, "GetInstance needs a Facade type");
        T* facade = dynamic_cast<T*>(&GetOrCreate(&Create<T>));
        if (!facade) throw std::logic_error("mvc: the facade instance is of another type");
        return *facade;
    }
    // The process-wide facade without creating one: null when there is none.
    static Facade* FindInstance();
    // Shutdown and test hook: destroys the process-wide facade with its commands and mediators
    // (mediators are not sent OnRemove). Never call it while a notification is being delivered
    // or from the facade's own set-up.
    static void ResetInstance();

    // Each later notification of `name` executes a new TCommand, inside the sending call.
    // Registering a name again replaces its command.
    template <class TCommand>
    void RegisterCommand(const std::string& name) {
        static_assert(std::is_base_of_v<Command, TCommand>, "RegisterCommand needs a Command type");
        RegisterCommand(name, [] { return std::unique_ptr<Command>(std::make_unique<TCommand>()); });
    }
    void RegisterCommand(const std::string& name, CommandFactory factory);
    bool HasCommand(const std::string& name) const;
    void RemoveCommand(const std::string& name);

    // Records the mediator under its name, subscribes it to its interests and calls OnRegister.
    // False (with a warning) when one of that name is already registered.
    bool RegisterMediator(std::shared_ptr<Mediator> mediator);
    // Null when none of that name is registered.
    std::shared_ptr<Mediator> RetrieveMediator(const std::string& name) const;
    // Unsubscribes it, calls OnRemove and hands it back; null when none of that name.
    std::shared_ptr<Mediator> RemoveMediator(const std::string& name);
    bool HasMediator(const std::string& name) const;

    // Builds the notification and delivers it synchronously to the subscribers of its name (the
    // registered command and the interested mediators, in the order they subscribed). An
    // exception from a receiver ends the delivery and leaves this call.
    void SendNotification(const std::string& name, std::any body = {}, const std::string& type = {});
    void NotifyObservers(const Notification& notification);

protected:
    Facade();
    // The framework's controller set-up, run once after construction. A derived facade overrides
    // it, calls the base, then registers its commands.
    virtual void InitializeController() {}

private:
    using Creator = std::unique_ptr<Facade> (*)();
    template <class T>
    static std::unique_ptr<Facade> Create() {
        return std::unique_ptr<Facade>(new T());
    }
    static Facade& GetOrCreate(Creator create);
    void Initialize();

    std::unique_ptr<View> mView;
    std::unique_ptr<Controller> mController;
};

}  // namespace hearth::engine::mvc
