#include "engine/mvc/Facade.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "engine/mvc/Controller.h"
#include "engine/mvc/Mediator.h"
#include "engine/mvc/View.h"

namespace hearth::engine::mvc {

namespace {

// Published only once set up; acquire/release pairs make the set-up visible to other threads.
std::atomic<Facade*> sInstance{nullptr};
std::mutex sInstanceLock;
// The facade this thread is setting up (under the lock), so its set-up can reach itself.
thread_local Facade* tInitializing = nullptr;

}  // namespace

Facade::Facade() : mView(std::make_unique<View>()), mController(std::make_unique<Controller>(*mView)) {}

Facade::~Facade() = default;

Facade* Facade::FindInstance() {
    Facade* facade = sInstance.load(std::memory_order_acquire);
    return facade ? facade : tInitializing;
}

Facade& Facade::GetOrCreate(Creator create) {
    if (Facade* facade = FindInstance()) return *facade;
    std::lock_guard lock(sInstanceLock);
    if (Facade* facade = sInstance.load(std::memory_order_acquire)) return *facade;
    std::unique_ptr<Facade> created = create();
    tInitializing = created.get();
    try {
        created->Initialize();
    } catch (...) {
        // No half-built facade stays behind; the next call tries again.
        tInitializing = nullptr;
        throw;
    }
    tInitializing = nullptr;
    Facade* facade = created.release();
    sInstance.store(facade, std::memory_order_release);
    return *facade;
}

void Facade::ResetInstance() {
    std::unique_ptr<Facade> old;
    {
        std::lock_guard lock(sInstanceLock);
        old.reset(sInstance.exchange(nullptr, std::memory_order_acq_rel));
    }
    // Destroyed outside the lock: a mediator's destructor may look for the instance.
}

void Facade::Initialize() {
    // Virtual calls belong here, not in the constructor, so a derived override takes effect.
    InitializeController();
}

void Facade::RegisterCommand(const std::string& name, CommandFactory factory) {
    mController->RegisterCommand(name, std::move(factory));
}

bool Facade::HasCommand(const std::string& name) const { return mController->HasCommand(name); }

void Facade::RemoveCommand(const std::string& name) { mController->RemoveCommand(name); }

bool Facade::RegisterMediator(std::shared_ptr<Mediator> mediator) {
    return mView->RegisterMediator(std::move(mediator));
}

std::shared_ptr<Mediator> Facade::RetrieveMediator(const std::string& name) const {
    return mView->RetrieveMediator(name);
}

std::shared_ptr<Mediator> Facade::RemoveMediator(const std::string& name) { return mView->RemoveMediator(name); }

bool Facade::HasMediator(const std::string& name) const { return mView->HasMediator(name); }

void Facade::SendNotification(const std::string& name, std::any body, const std::string& type) {
    NotifyObservers(Notification(name, std::move(body), type));
}

void Facade::NotifyObservers(const Notification& notification) { mView->NotifyObservers(notification); }

}  // namespace hearth::engine::mvc
