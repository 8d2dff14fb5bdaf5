#pragma once
// Base of commands and mediators: reaches the process-wide facade and sends notifications through
// it. Main thread only.
#include <any>
#include <string>

namespace hearth::engine::mvc {

class Facade;

class Notifier {
public:
    virtual ~Notifier() = default;

    // The process-wide facade (also while it is still running its own set-up on this thread).
    // Throws std::logic_error when there is none: commands and mediators only run inside one.
    Facade& GetFacade() const;

    // Delivers synchronously: returns after every receiver has handled the notification.
    void SendNotification(const std::string& name, std::any body = {}, const std::string& type = {}) const;
};

}  // namespace hearth::engine::mvc
