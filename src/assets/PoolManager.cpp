#include "assets/PoolManager.h"

#include "engine/Node.h"
#include "engine/Transform.h"
#include "app/Util.h"

namespace hearth {

namespace pool_detail {
void LogAlreadyReleased() {
    Util::LogError("Internal error. Trying to destroy object that is already released to pool.");
}
}  // namespace pool_detail

engine::Transform* PoolManager::PoolRootObject() {
    if (engine::Transform* root = mPoolRootObject.Get()) return root;
    engine::Node* node = engine::Node::Create("ObjectPool", GetNode());
    engine::Transform* root = node->GetTransform();
    root->SetLocalScale(glm::vec3(1.0f));
    root->SetLocalPosition(glm::vec3(0.0f));
    mPoolRootObject = engine::WeakRef<engine::Transform>(root);
    return root;
}

std::shared_ptr<NodePool> PoolManager::CreatePool(const std::string& poolName, std::int32_t initSize,
                                                  std::int32_t maxSize, std::shared_ptr<engine::NodeTemplate> prefab) {
    auto pool = std::make_shared<NodePool>(poolName, std::move(prefab), initSize, maxSize, PoolRootObject());
    mNodePools[poolName] = pool;
    return pool;
}

std::shared_ptr<NodePool> PoolManager::GetPool(const std::string& poolName) const {
    auto it = mNodePools.find(poolName);
    return it == mNodePools.end() ? nullptr : it->second;
}

engine::Node* PoolManager::Get(const std::string& poolName) {
    auto it = mNodePools.find(poolName);
    if (it == mNodePools.end()) {
        Util::LogError("Invalid pool name specified: " + poolName);
        return nullptr;
    }
    engine::Node* node = it->second->NextAvailableObject();
    if (!node) Util::LogWarning("No object available in pool. Consider setting fixedSize to false.: " + poolName);
    return node;
}

void PoolManager::Release(const std::string& poolName, engine::Node* go) {
    auto it = mNodePools.find(poolName);
    if (it == mNodePools.end()) {
        Util::LogWarning("No pool available with name: " + poolName);
        return;
    }
    it->second->ReturnObjectToPool(poolName, go);
}

}  // namespace hearth
