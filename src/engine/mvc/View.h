#pragma once
// Internal: the observer map (notification name -> subscriptions, in subscription order) and the
// registered mediators by name. Owns the mediators. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/mvc/Mediator.h"
#include "engine/mvc/Notification.h"
#include "engine/mvc/Observer.h"

namespace hearth::engine::mvc {

class View {
public:
    // Returns the subscription, the handle for RemoveObserver.
    std::shared_ptr<Observer> RegisterObserver(const std::string& name, Observer::Handler handler);
    void RemoveObserver(const std::string& name, const std::shared_ptr<Observer>& observer);

    // Delivers to a snapshot of the name's subscriptions: ones added meanwhile wait for the next
    // notification, ones removed meanwhile are skipped. Exceptions pass through.
    void NotifyObservers(const Notification& notification);

    // False (and nothing changes) when a mediator of that name is already registered.
    bool RegisterMediator(std::shared_ptr<Mediator> mediator);
    std::shared_ptr<Mediator> RetrieveMediator(const std::string& name) const;
    // Null when there is none of that name.
    std::shared_ptr<Mediator> RemoveMediator(const std::string& name);
    bool HasMediator(const std::string& name) const;

private:
    struct MediatorEntry {
        std::shared_ptr<Mediator> mediator;
        std::vector<std::pair<std::string, std::shared_ptr<Observer>>> subscriptions;
    };

    std::unordered_map<std::string, std::vector<std::shared_ptr<Observer>>> mObservers;
    std::unordered_map<std::string, MediatorEntry> mMediators;
};

}  // namespace hearth::engine::mvc
