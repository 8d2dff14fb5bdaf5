#pragma once
// Instantiate(node, parent): a copy of a live node's subtree (names, tags, active flags,
// transforms or UI rects, components with their registered fields), attached under `parent` (a
// scene root when null) and started like a template instance. References between nodes of the
// copied subtree point at the copies; references outside it stay as they are. A component type
// that is not registered, or a field registered without a copier, is left at its default; the
// component itself is still made when its type is registered. Main thread only.
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"

namespace hearth::engine {

class Node;

class CloneContext {
public:
    // The copy of `original` when it lies in the copied subtree, else `original` itself.
    Node* Map(Node* original) const;
    // Runs `apply` once every node of the copy exists (before its lifecycle starts).
    void Later(std::function<void()> apply) { mLater.push_back(std::move(apply)); }

private:
    friend Node* Instantiate(const Node* original, Node* parent);
    std::unordered_map<InstanceId, Node*> mCopies;
    std::vector<std::function<void()>> mLater;
};

// Null (with an error line) for a null or destroyed original or when there is no engine.
Node* Instantiate(const Node* original, Node* parent = nullptr);

}  // namespace hearth::engine
