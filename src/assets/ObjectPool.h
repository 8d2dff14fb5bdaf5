#pragma once
// A typed pool of plain objects: elements released into it are stacked and handed out again, the
// last released first, with optional callbacks on the way out and in. The pool never creates
// elements: an empty pool gives none. Nothing changes `countAll` (it stays 0), so `countActive`,
// countAll minus the stacked elements, is 0 or negative.
//
// Ownership: the pool owns the stacked elements (values; for pointers, what they point to stays
// the caller's). Main thread only.
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace hearth {

namespace pool_detail {
// "Internal error. Trying to destroy object that is already released to pool."
void LogAlreadyReleased();
}  // namespace pool_detail

// What PoolManager keeps for any element type.
class IObjectPool {
public:
    virtual ~IObjectPool() = default;
};

template <class T>
class ObjectPool : public IObjectPool {
public:
    using Action = std::function<void(T&)>;

    ObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    std::int32_t countAll() const { return m_CountAll; }
    std::int32_t countInactive() const { return static_cast<std::int32_t>(m_Stack.size()); }
    std::int32_t countActive() const { return m_CountAll - countInactive(); }

    // The top element after the get callback; none when the stack is empty.
    std::optional<T> Get() {
        if (m_Stack.empty()) return std::nullopt;
        T element = std::move(m_Stack.back());
        m_Stack.pop_back();
        if (m_ActionOnGet) m_ActionOnGet(element);
        return element;
    }

    // Runs the release callback, then stacks the element. Releasing the element that is on top
    // already is reported, and goes on anyway (only the top is compared).
    void Release(T element) {
        if constexpr (std::equality_comparable<T>) {
            if (!m_Stack.empty() && m_Stack.back() == element) pool_detail::LogAlreadyReleased();
        }
        if (m_ActionOnRelease) m_ActionOnRelease(element);
        m_Stack.push_back(std::move(element));
    }

private:
    std::vector<T> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    std::int32_t m_CountAll = 0;  // never changed
};

}  // namespace hearth
