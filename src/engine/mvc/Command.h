#pragma once
// A command: created afresh for every notification of the name it is registered under, executed
// once, then destroyed, so it keeps no state between notifications. Main thread only.
#include <functional>
#include <memory>

#include "engine/mvc/Notification.h"
#include "engine/mvc/Notifier.h"

namespace hearth::engine::mvc {

class Command : public Notifier {
public:
    // Runs inside the sending call; an exception ends this notification's handling and leaves
    // SendNotification.
    virtual void Execute(const Notification& notification) = 0;
};

// Makes one new command per notification.
using CommandFactory = std::function<std::unique_ptr<Command>()>;

}  // namespace hearth::engine::mvc
