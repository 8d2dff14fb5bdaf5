#pragma once
// A widget's event (a button's click, a slider's value change): any number of listeners,
// called in the order added with the event's arguments. A listener may add or remove
// listeners while it runs; those changes apply from the next Invoke. Main thread only.
#include <functional>
#include <utility>
#include <vector>

namespace hearth::engine {

template <class... A>
class Signal {
public:
    using Listener = std::function<void(A...)>;

    // Returns a handle for RemoveListener.
    int AddListener(Listener listener) {
        int handle = ++mNext;
        mListeners.emplace_back(handle, std::move(listener));
        return handle;
    }
    void RemoveListener(int handle) {
        std::erase_if(mListeners, [handle](const auto& l) { return l.first == handle; });
    }
    void RemoveAllListeners() { mListeners.clear(); }
    std::size_t Count() const { return mListeners.size(); }

    void Invoke(A... args) const {
        auto copy = mListeners;
        for (auto& [handle, fn] : copy)
            if (fn) fn(args...);
    }

private:
    std::vector<std::pair<int, Listener>> mListeners;
    int mNext = 0;
};

}  // namespace hearth::engine
