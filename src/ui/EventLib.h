#pragma once
// A named event with any number of host handlers, each called with one value. The handler list
// is an immutable snapshot replaced as a whole by a compare-and-swap loop, so any thread may
// connect and disconnect at once without losing a handler; Fire calls the snapshot it reads,
// in connect order, on the calling thread. Handlers compare by identity: a copy of one handler
// (the same shared callable) is the same handler.
#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hearth {

class EventLib {
public:
    using Handler = std::shared_ptr<const std::function<void(const std::any&)>>;

    explicit EventLib(std::string name);

    const std::string& GetName() const { return mName; }

    void Connect(Handler handler);
    // Removes the most recently connected occurrence of the handler; nothing when absent.
    void Disconnect(const Handler& handler);
    // Removes every handler, one at a time, in the order they were connected.
    void DisconnectAll();
    void Fire(const std::any& data) const;
    std::size_t Count() const;

    // A handler from a plain callable.
    static Handler Make(std::function<void(const std::any&)> fn);

private:
    using List = std::vector<Handler>;
    std::string mName;
    std::atomic<std::shared_ptr<const List>> mHandler;
};

}  // namespace hearth
