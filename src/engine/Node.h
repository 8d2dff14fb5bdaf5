#pragma once
// A scene node: name, tag, active flag, a transform (a UIRect for UI nodes) and components.
// Ownership: a node owns its components and its children; root nodes belong to the engine's
// current scene or to its keep-across-scenes set. Destruction is deferred to the end of the
// frame (Destroy); the node stops being findable at once. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace hearth::engine {

class Engine;
class UIRect;

class Node : public Object {
public:
    enum class Kind { Plain, UI };

    // Makes a node under `parent` (a root of the current scene when null). Its lifecycle has
    // begun: components added to it are created at once.
    static Node* Create(std::string name, Node* parent = nullptr, Kind kind = Kind::Plain);
    // Makes a detached node whose lifecycle has not begun (template building). Engine::Adopt
    // attaches it and starts the lifecycle of the whole subtree.
    static std::unique_ptr<Node> CreateDetached(std::string name, Kind kind = Kind::Plain);

    ~Node() override;

    const std::string& GetTag() const { return mTag; }
    void SetTag(std::string tag) { mTag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return mTag == tag; }

    bool IsActiveSelf() const { return mActiveSelf; }
    bool IsActiveInHierarchy() const { return mActiveInHierarchy; }
    void SetActive(bool active);

    Transform* GetTransform() const { return mTransform.get(); }
    UIRect* GetRect() const;  // null for plain nodes
    bool IsUI() const { return mKind == Kind::UI; }

    // Hierarchy.
    Node* GetParent() const { return mParent; }
    // Moves this node under `parent` (to the scene roots when null), as its last child.
    void SetParent(Node* parent, bool worldPositionStays = false);
    std::size_t GetChildCount() const { return mChildren.size(); }
    Node* GetChild(std::size_t index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    Node* GetRoot();
    bool IsChildOf(const Node* ancestor) const;
    // Descendant by path of names separated by "/" ("Progress/Text"); null when absent.
    Node* Find(std::string_view path) const;
    // First descendant (depth first) with this name, including inactive ones.
    Node* FindDescendant(std::string_view name) const;

    // Scene-wide lookups over active nodes of the current scene and the kept set.
    static Node* FindByName(std::string_view nameOrPath);
    static Node* FindWithTag(std::string_view tag);
    static std::vector<Node*> FindAllWithTag(std::string_view tag);

    // Keeps this node's root across scene loads.
    void KeepAcrossScenes();
    bool IsKeptAcrossScenes() const;

    // Components.
    template <class T, class... Args>
    T* Add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    template <class T>
    T* Get() const {
        for (auto& c : mComponents)
            if (!(c->mFlags & Component::DESTROYING))
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetInChildren(bool includeInactive = false) const {
        if (!includeInactive && !mActiveInHierarchy) return nullptr;
        if (T* t = Get<T>()) return t;
        for (auto& child : mChildren)
            if (T* t = child->GetInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !mActiveInHierarchy) return;
        for (auto& c : mComponents)
            if (!(c->mFlags & Component::DESTROYING))
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& child : mChildren) child->GetAllInChildren<T>(out, includeInactive);
    }
    Component* AddComponent(std::unique_ptr<Component> component);
    Component* GetComponentByType(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& GetComponents() const { return mComponents; }

    // Template building: appends a detached child to this detached node.
    void AddDetachedChild(std::unique_ptr<Node> child);

    // Requests destruction of this node and its subtree at the end of the frame.
    void Destroy();
    bool HasLifecycle() const { return mBorn; }

private:
    friend class Engine;
    friend class Component;

    Node(std::string name, Kind kind);
    void UpdateActiveInHierarchy(bool parentActive, bool notify);
    // The children of `parent` (a root list when null) changed: what the pointer hits may have
    // moved, and a layout group on the parent lays them out again.
    static void ChildrenChanged(Node* parent);
    void MarkDestroying();
    void StartLifecycle();  // the subtree's components: OnCreate, then OnEnable when live
    void RefreshComponent(Component* c);
    std::unique_ptr<Node> DetachFromParent();

    Kind mKind;
    std::string mTag;
    bool mActiveSelf = true;
    bool mActiveInHierarchy = true;
    bool mBorn = false;
    bool mKept = false;
    Engine* mEngine = nullptr;
    Node* mParent = nullptr;
    std::unique_ptr<Transform> mTransform;
    std::vector<std::unique_ptr<Component>> mComponents;
    std::vector<std::unique_ptr<Node>> mChildren;
};

// Requests destruction of a node or component (deferred to the end of the frame).
void Destroy(Object* object);

}  // namespace hearth::engine
