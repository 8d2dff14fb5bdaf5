#pragma once
// One registered timer of the TimerManager. Shared: the manager's list and whoever registered it
// (Lua, the socket client) hold it, and the manager finds it again by identity. Main thread only.
#include <cstdint>
#include <functional>
#include <utility>

namespace hearth {

class TimerInfo {
public:
    // What runs each tick. Lua timers arrive here wrapped by the Lua host: the wrapper calls the
    // Lua function and throws when it raises an error, which ends the timer pass.
    using Callback = std::function<void()>;

    explicit TimerInfo(Callback callback) : callback(std::move(callback)) {}

    std::int64_t tick = 0;  // times the callback has run
    bool stop = false;      // while set the timer is skipped
    bool delete_ = false;   // removal mark (Lua's `delete`; the word is taken in C++): skipped,
                            // then removed at the end of the pass
    Callback callback;
};

}  // namespace hearth
