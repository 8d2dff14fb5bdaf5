#pragma once
// Named pools of ready-made scene nodes (NodePool), parked inactive under one root node
// "ObjectPool" below the manager's node, and typed pools of plain objects (ObjectPool), keyed by
// the element type's simple name. A manager on the facade's main node, registered under
// "PoolManager".
//
// Ownership: the manager owns its pools; callers share them (std::shared_ptr), so a pool replaced
// by another of the same name stays usable by whoever still holds it. Parked nodes belong to the
// pool root. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/Manager.h"
#include "assets/NodePool.h"
#include "assets/ObjectPool.h"
#include "engine/Object.h"
#include "engine/TypeName.h"

namespace hearth {

class PoolManager : public Manager {
public:
    // A new pool of `initSize` nodes made from `prefab`, entered under `poolName` (replacing any
    // pool of that name; the nodes of the old one stay parked).
    std::shared_ptr<NodePool> CreatePool(const std::string& poolName, std::int32_t initSize, std::int32_t maxSize,
                                         std::shared_ptr<engine::NodeTemplate> prefab);
    std::shared_ptr<NodePool> GetPool(const std::string& poolName) const;
    // A node of the named pool, active and still under the pool root; none (logged) otherwise.
    engine::Node* Get(const std::string& poolName);
    // Parks `go` in the named pool; a warning when there is no such pool.
    void Release(const std::string& poolName, engine::Node* go);

    // Typed pools.
    template <class T>
    std::shared_ptr<ObjectPool<T>> CreatePool(typename ObjectPool<T>::Action actionOnGet,
                                              typename ObjectPool<T>::Action actionOnRelease) {
        auto pool = std::make_shared<ObjectPool<T>>(std::move(actionOnGet), std::move(actionOnRelease));
        mObjectPools[engine::TypeNameOf<T>()] = pool;
        return pool;
    }
    // None when there is no pool of T (or the name belongs to another type of the same name).
    template <class T>
    std::shared_ptr<ObjectPool<T>> GetPool() const {
        auto it = mObjectPools.find(engine::TypeNameOf<T>());
        return it == mObjectPools.end() ? nullptr : std::dynamic_pointer_cast<ObjectPool<T>>(it->second);
    }
    // None when there is no pool of T or it is empty.
    template <class T>
    std::optional<T> Get() {
        auto pool = GetPool<T>();
        return pool ? pool->Get() : std::nullopt;
    }
    template <class T>
    void Release(T obj) {
        if (auto pool = GetPool<T>()) pool->Release(std::move(obj));
    }

private:
    // The "ObjectPool" node, made on first use (and again if it was destroyed).
    engine::Transform* PoolRootObject();

    engine::WeakRef<engine::Transform> mPoolRootObject;
    std::unordered_map<std::string, std::shared_ptr<IObjectPool>> mObjectPools;
    std::unordered_map<std::string, std::shared_ptr<NodePool>> mNodePools;
};

}  // namespace hearth
