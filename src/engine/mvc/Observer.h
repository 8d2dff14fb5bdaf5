#pragma once
// Internal: one subscription of a receiver (a command name's controller entry or a mediator) to
// one notification name. Deactivated when unsubscribed, so a delivery already under way skips it.
// Main thread only.
#include <functional>
#include <utility>

#include "engine/mvc/Notification.h"

namespace hearth::engine::mvc {

class Observer {
public:
    using Handler = std::function<void(const Notification&)>;

    explicit Observer(Handler handler) : mHandler(std::move(handler)) {}

    // Calls the handler unless the subscription was removed meanwhile.
    void Notify(const Notification& notification) const {
        if (mActive) mHandler(notification);
    }
    bool IsActive() const { return mActive; }
    void Deactivate() { mActive = false; }

private:
    Handler mHandler;
    bool mActive = true;
};

}  // namespace hearth::engine::mvc
