/*
 * Fills a stack of inactive nodes at construction, then lends them out and takes them back.
 * Construction and returns share one parking step that deactivates, stacks and reparents a node;
 * lending only reactivates it and leaves its parent as it is. Stack entries are weak references,
 * so liveness is tested on use.
 */
#include "assets/NodePool.h"

#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/Transform.h"
#include "app/Util.h"

namespace hearth {

NodePool::NodePool(std::string poolName, std::shared_ptr<engine::NodeTemplate> poolObjectPrefab, std::int32_t initCount,
                   std::int32_t maxSize, engine::Transform* pool)
    : maxSize(maxSize), poolSize(initCount), poolName(std::move(poolName)), poolRoot(pool),
      poolObjectPrefab(std::move(poolObjectPrefab)) {
    for (std::int32_t i = 0; i < initCount; ++i) {
        // Util::AddChild reports a missing template, and Instantiate a bad one.
        engine::Node* node = Util::AddChild(static_cast<engine::Node*>(nullptr), this->poolObjectPrefab.get());
        // One failure ends the filling, since each further round would use the same template.
        if (!node) break;
        AddObjectToPool(node);
    }
}

void NodePool::AddObjectToPool(engine::Node* po) {
    if (!po || po->IsDestroyed()) return;
    po->SetActive(false);
    availableObjStack.emplace_back(po);
    // Keeps its local position, rotation and scale, not its place in the world.
    engine::Transform* root = poolRoot.Get();
    // When the root itself is gone, the node is parked without a parent.
    po->SetParent(root ? root->GetNode() : nullptr, false);
}

engine::Node* NodePool::NextAvailableObject() {
    // Parked nodes destroyed from elsewhere are no longer available.
    while (!availableObjStack.empty() && !availableObjStack.back().Get()) availableObjStack.pop_back();
    if (availableObjStack.empty()) {
        Util::LogWarning("No object available & cannot grow pool: " + poolName);
        return nullptr;
    }
    // Not null here: the loop above stopped at a live entry.
    engine::Node* node = availableObjStack.back().Get();
    availableObjStack.pop_back();
    node->SetActive(true);
    return node;
}

void NodePool::ReturnObjectToPool(const std::string& pool, engine::Node* po) {
    // On a name mismatch the node stays active and under its parent.
    if (poolName == pool)
        AddObjectToPool(po);
    else
        Util::LogError("Trying to add object to incorrect pool " + poolName + " ");
}

std::size_t NodePool::AvailableCount() const {
    // The stack size would count too many: destroyed nodes below the top stay stacked until they
    // surface. Live, destroyed, live gives 2.
    std::size_t n = 0;
    for (auto& ref : availableObjStack) n += ref.Get() != nullptr;
    return n;
}

}  // namespace hearth
