#include "engine/mvc/View.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"

namespace hearth::engine::mvc {

std::shared_ptr<Observer> View::RegisterObserver(const std::string& name, Observer::Handler handler) {
    auto observer = std::make_shared<Observer>(std::move(handler));
    mObservers[name].push_back(observer);
    return observer;
}

void View::RemoveObserver(const std::string& name, const std::shared_ptr<Observer>& observer) {
    observer->Deactivate();
    auto it = mObservers.find(name);
    if (it == mObservers.end()) return;
    std::erase(it->second, observer);
    if (it->second.empty()) mObservers.erase(it);
}

void View::NotifyObservers(const Notification& notification) {
    auto it = mObservers.find(notification.GetName());
    if (it == mObservers.end()) return;
    // Receivers may subscribe, unsubscribe or send further notifications while this runs.
    const std::vector<std::shared_ptr<Observer>> snapshot = it->second;
    for (const auto& observer : snapshot) observer->Notify(notification);
}

bool View::RegisterMediator(std::shared_ptr<Mediator> mediator) {
    if (!mediator) return false;
    const std::string name = mediator->GetMediatorName();
    if (mMediators.contains(name)) {
        Log::Warn("Mediator already registered: " + name);
        return false;
    }
    MediatorEntry& entry = mMediators[name];
    entry.mediator = mediator;
    for (const std::string& interest : mediator->ListNotificationInterests()) {
        bool listed = std::any_of(entry.subscriptions.begin(), entry.subscriptions.end(),
                                  [&](const auto& s) { return s.first == interest; });
        if (listed) continue;
        // The handler keeps the mediator alive while a delivery holding it runs, so a mediator
        // that removes itself from its own HandleNotification is not destroyed under itself.
        auto observer =
            RegisterObserver(interest, [mediator](const Notification& n) { mediator->HandleNotification(n); });
        entry.subscriptions.emplace_back(interest, std::move(observer));
    }
    mediator->OnRegister();
    return true;
}

std::shared_ptr<Mediator> View::RetrieveMediator(const std::string& name) const {
    auto it = mMediators.find(name);
    return it == mMediators.end() ? nullptr : it->second.mediator;
}

std::shared_ptr<Mediator> View::RemoveMediator(const std::string& name) {
    auto it = mMediators.find(name);
    if (it == mMediators.end()) return nullptr;
    MediatorEntry entry = std::move(it->second);
    mMediators.erase(it);
    for (const auto& [interest, observer] : entry.subscriptions) RemoveObserver(interest, observer);
    entry.mediator->OnRemove();
    return entry.mediator;
}

bool View::HasMediator(const std::string& name) const { return mMediators.contains(name); }

}  // namespace hearth::engine::mvc
