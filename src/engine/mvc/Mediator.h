#pragma once
// A mediator: a named receiver of the notifications it lists as interests, usually standing for
// one view. Owned by the facade while registered (shared: RemoveMediator hands it back). The view
// component is not owned: a view the scene owns is kept as a plain typed pointer. Main thread only.
#include <any>
#include <string>
#include <vector>

#include "engine/mvc/Notification.h"
#include "engine/mvc/Notifier.h"

namespace hearth::engine::mvc {

class Mediator : public Notifier {
public:
    explicit Mediator(std::string name, std::any viewComponent = {});

    const std::string& GetMediatorName() const { return mMediatorName; }

    const std::any& GetViewComponent() const { return mViewComponent; }
    void SetViewComponent(std::any viewComponent) { mViewComponent = std::move(viewComponent); }
    // The view component held as a `T*`, or null when empty or held as another type.
    template <class T>
    T* GetViewComponentAs() const {
        T* const* held = std::any_cast<T*>(&mViewComponent);
        return held ? *held : nullptr;
    }

    // Read once, when the mediator is registered.
    virtual std::vector<std::string> ListNotificationInterests() const { return {}; }
    virtual void HandleNotification(const Notification& notification) { (void)notification; }
    // After it is registered and subscribed.
    virtual void OnRegister() {}
    // After it is unsubscribed and taken off the facade.
    virtual void OnRemove() {}

private:
    std::string mMediatorName;
    std::any mViewComponent;
};

}  // namespace hearth::engine::mvc
