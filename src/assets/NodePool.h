#pragma once
// One pool of ready-made scene nodes, all made from one node template when the pool is created.
// Parked nodes are inactive children of the pool root ("ObjectPool"); the last parked is handed
// out first. The pool never makes nodes after its creation.
//
// Ownership: the parked nodes belong to the pool root (their parent), the pool only keeps weak
// references to them, so a parked node destroyed from elsewhere is simply gone from the stack.
// Nodes handed out belong to the scene. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace hearth::engine {
class Node;
class NodeTemplate;
class Transform;
}  // namespace hearth::engine

namespace hearth {

class NodePool {
public:
    // Makes `initCount` nodes from `poolObjectPrefab` and parks them under `pool`.
    NodePool(std::string poolName, std::shared_ptr<engine::NodeTemplate> poolObjectPrefab, std::int32_t initCount,
             std::int32_t maxSize, engine::Transform* pool);

    // The top parked node, activated; none (with a warning) when nothing is parked.
    engine::Node* NextAvailableObject();
    // Parks `po` when `pool` is this pool's name; an error line otherwise.
    void ReturnObjectToPool(const std::string& pool, engine::Node* po);
    // Parked nodes still alive.
    std::size_t AvailableCount() const;

    std::int32_t maxSize;   // stored; nothing reads it
    std::int32_t poolSize;  // nodes made at creation
    std::string poolName;
    engine::WeakRef<engine::Transform> poolRoot;
    std::shared_ptr<engine::NodeTemplate> poolObjectPrefab;
    std::vector<engine::WeakRef<engine::Node>> availableObjStack;  // top = back

private:
    void AddObjectToPool(engine::Node* po);
};

}  // namespace hearth
