#include "engine/Node.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/SceneRevision.h"
#include "engine/UIRect.h"

namespace hearth::engine {

Node::Node(std::string name, Kind kind) : mKind(kind) {
    SetName(name);
    if (kind == Kind::UI)
        mTransform = std::make_unique<UIRect>(this);
    else
        mTransform = std::make_unique<Transform>(this);
}

Node::~Node() = default;

Node* Node::Create(std::string name, Node* parent, Kind kind) {
    Engine* engine = parent ? parent->mEngine : Engine::Current();
    if (!engine) throw std::logic_error("Node::Create needs a running engine");
    std::unique_ptr<Node> node(new Node(std::move(name), kind));
    node->mEngine = engine;
    node->mBorn = parent ? parent->mBorn : true;
    Node* raw = node.get();
    if (parent) {
        raw->mParent = parent;
        raw->mActiveInHierarchy = parent->mActiveInHierarchy;
        parent->mChildren.push_back(std::move(node));
    } else {
        engine->mRoots.push_back(std::move(node));
    }
    ChildrenChanged(parent);
    return raw;
}

std::unique_ptr<Node> Node::CreateDetached(std::string name, Kind kind) {
    std::unique_ptr<Node> node(new Node(std::move(name), kind));
    node->mEngine = Engine::Current();
    return node;
}

void Node::ChildrenChanged(Node* parent) {
    SceneRevision::Bump();
    if (parent && parent->mBorn) LayoutRebuilder::MarkChildrenChanged(parent);
}

UIRect* Node::GetRect() const { return mKind == Kind::UI ? static_cast<UIRect*>(mTransform.get()) : nullptr; }

void Node::SetActive(bool active) {
    if (mActiveSelf == active) return;
    mActiveSelf = active;
    ChildrenChanged(mParent);
    UpdateActiveInHierarchy(mParent ? mParent->mActiveInHierarchy : true, true);
}

void Node::UpdateActiveInHierarchy(bool parentActive, bool notify) {
    bool now = parentActive && mActiveSelf;
    if (now == mActiveInHierarchy) return;
    mActiveInHierarchy = now;
    if (notify && mBorn) {
        // Index loops: hooks may add components or children while we walk.
        for (std::size_t i = 0; i < mComponents.size(); ++i) {
            Component* c = mComponents[i].get();
            RefreshComponent(c);
            // A deactivated node's tasks end with it, even those of a disabled component.
            if (!mActiveInHierarchy) c->StopAllTasks();
        }
    }
    for (std::size_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->UpdateActiveInHierarchy(mActiveInHierarchy, notify);
}

void Node::RefreshComponent(Component* c) {
    if (!mBorn || !(c->mFlags & Component::BORN) || (c->mFlags & Component::DESTROYED)) return;
    bool shouldLive = c->mEnabled && mActiveInHierarchy && !(c->mFlags & Component::DESTROYING);
    bool live = (c->mFlags & Component::LIVE) != 0;
    if (shouldLive != live) SceneRevision::Bump();
    if (shouldLive && !live) {
        c->mFlags |= Component::LIVE;
        mEngine->CallHook(c, "OnEnable", [c] { c->OnEnable(); });
        if ((c->mFlags & Component::LIVE) && !(c->mFlags & (Component::STARTED | Component::START_QUEUED)))
            mEngine->QueueStart(c);
    } else if (!shouldLive && live) {
        c->mFlags &= ~Component::LIVE;
        mEngine->SyncRunLists(c);
        mEngine->CallHook(c, "OnDisable", [c] { c->OnDisable(); });
    }
    mEngine->SyncRunLists(c);
}

Node* Node::GetChild(std::size_t index) const { return index < mChildren.size() ? mChildren[index].get() : nullptr; }

int Node::GetSiblingIndex() const {
    const auto* list = mParent ? &mParent->mChildren : nullptr;
    if (!list && mEngine) list = mKept ? &mEngine->mKept : &mEngine->mRoots;
    if (!list) return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    auto* list = mParent ? &mParent->mChildren : nullptr;
    if (!list && mEngine) list = mKept ? &mEngine->mKept : &mEngine->mRoots;
    if (!list) return;
    int from = GetSiblingIndex();
    int last = static_cast<int>(list->size()) - 1;
    int to = index < 0 || index > last ? last : index;
    if (from == to) return;
    auto moving = std::move((*list)[from]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(moving));
    ChildrenChanged(mParent);
}

Node* Node::GetRoot() {
    Node* n = this;
    while (n->mParent) n = n->mParent;
    return n;
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->mParent)
        if (n == ancestor) return true;
    return false;
}

Node* Node::Find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& child : at->mChildren) {
            if (!child->IsDestroyed() && child->GetName() == part) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Node*>(at);
}

Node* Node::FindDescendant(std::string_view name) const {
    for (auto& child : mChildren) {
        if (child->IsDestroyed()) continue;
        if (child->GetName() == name) return child.get();
        if (Node* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

namespace {
// Depth first, in hierarchy order, over active nodes; stops when fn returns true.
template <class Fn>
bool VisitActive(const std::vector<std::unique_ptr<Node>>& roots, Fn&& fn) {
    std::vector<Node*> stack;
    for (auto& root : roots) {
        stack.assign(1, root.get());
        while (!stack.empty()) {
            Node* at = stack.back();
            stack.pop_back();
            if (at->IsDestroyed() || !at->IsActiveInHierarchy()) continue;
            if (fn(at)) return true;
            for (std::size_t j = at->GetChildCount(); j-- > 0;) stack.push_back(at->GetChild(j));
        }
    }
    return false;
}

template <class Fn>
void VisitAllActive(Fn&& fn) {
    Engine* engine = Engine::Current();
    if (!engine) return;
    if (VisitActive(engine->GetRoots(), fn)) return;
    VisitActive(engine->GetKeptRoots(), fn);
}
}  // namespace

Node* Node::FindByName(std::string_view nameOrPath) {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) {
        // A path: its first part names a root node.
        std::string_view rest = nameOrPath;
        if (rest.front() == '/') rest.remove_prefix(1);
        auto slash = rest.find('/');
        std::string_view rootName = rest.substr(0, slash);
        std::string_view below = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        for (auto* roots : {&engine->GetRoots(), &engine->GetKeptRoots()}) {
            for (auto& r : *roots) {
                if (r->IsDestroyed() || r->GetName() != rootName) continue;
                Node* found = r->Find(below);
                if (found && found->IsActiveInHierarchy()) return found;
            }
        }
        return nullptr;
    }
    Node* result = nullptr;
    VisitAllActive([&](Node* n) {
        if (n->GetName() == nameOrPath) {
            result = n;
            return true;
        }
        return false;
    });
    return result;
}

Node* Node::FindWithTag(std::string_view tag) {
    Node* result = nullptr;
    VisitAllActive([&](Node* n) {
        if (n->mTag == tag) {
            result = n;
            return true;
        }
        return false;
    });
    return result;
}

std::vector<Node*> Node::FindAllWithTag(std::string_view tag) {
    std::vector<Node*> out;
    VisitAllActive([&](Node* n) {
        if (n->mTag == tag) out.push_back(n);
        return false;
    });
    return out;
}

std::unique_ptr<Node> Node::DetachFromParent() {
    std::vector<std::unique_ptr<Node>>* list = nullptr;
    if (mParent)
        list = &mParent->mChildren;
    else if (mEngine)
        list = mKept ? &mEngine->mKept : &mEngine->mRoots;
    if (!list) return nullptr;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->get() == this) {
            std::unique_ptr<Node> self = std::move(*it);
            list->erase(it);
            mParent = nullptr;
            mKept = false;
            return self;
        }
    }
    return nullptr;
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (parent == mParent && !(parent == nullptr && mKept)) return;
    if (parent && parent->IsChildOf(this)) {
        Log::Error("cannot parent node \"" + GetName() + "\" under its own descendant \"" + parent->GetName() + "\"");
        return;
    }
    if (!mParent && !mBorn && parent == nullptr) return;
    glm::mat4 world = mTransform->GetWorldMatrix();
    glm::quat worldRot = mTransform->GetLocalRotation();
    for (Transform* p = mTransform->GetParent(); p; p = p->GetParent()) worldRot = p->GetLocalRotation() * worldRot;
    glm::vec3 lossy = mTransform->GetLossyScale();

    Node* oldParent = mParent;
    std::unique_ptr<Node> self = DetachFromParent();
    if (!self) return;  // an unparented detached node: owned by its creator
    ChildrenChanged(oldParent);
    ChildrenChanged(parent);
    if (parent) {
        mParent = parent;
        parent->mChildren.push_back(std::move(self));
    } else {
        mEngine->mRoots.push_back(std::move(self));
    }
    if (worldPositionStays) {
        if (Transform* p = mTransform->GetParent()) {
            glm::quat parentRot = p->GetLocalRotation();
            for (Transform* q = p->GetParent(); q; q = q->GetParent()) parentRot = q->GetLocalRotation() * parentRot;
            glm::vec3 parentScale = p->GetLossyScale();
            mTransform->SetLocalRotation(glm::inverse(parentRot) * worldRot);
            mTransform->SetLocalScale(lossy / parentScale);
            mTransform->SetLocalPosition(p->InverseTransformPoint(glm::vec3(world[3])));
        } else {
            mTransform->SetLocalRotation(worldRot);
            mTransform->SetLocalScale(lossy);
            mTransform->SetLocalPosition(glm::vec3(world[3]));
        }
    }
    UpdateActiveInHierarchy(mParent ? mParent->mActiveInHierarchy : true, true);
}

void Node::KeepAcrossScenes() {
    Node* root = GetRoot();
    if (root->mKept || !root->mEngine || !root->mBorn) return;
    std::unique_ptr<Node> self = root->DetachFromParent();
    if (!self) return;
    root->mKept = true;
    root->mEngine->mKept.push_back(std::move(self));
}

bool Node::IsKeptAcrossScenes() const {
    const Node* n = this;
    while (n->mParent) n = n->mParent;
    return n->mKept;
}

Component* Node::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    Component* c = component.get();
    c->mNode = this;
    c->mTransform = mTransform.get();
    mComponents.push_back(std::move(component));
    SceneRevision::Bump();
    if (mBorn && mEngine && !IsDestroyed()) {
        mEngine->RegisterComponent(c);
        c->mFlags |= Component::BORN;
        mEngine->CallHook(c, "OnCreate", [c] { c->OnCreate(); });
        RefreshComponent(c);
    }
    return c;
}

Component* Node::GetComponentByType(std::string_view typeName) const {
    for (auto& c : mComponents)
        if (!(c->mFlags & Component::DESTROYING) && c->GetTypeName() == typeName) return c.get();
    return nullptr;
}

void Node::AddDetachedChild(std::unique_ptr<Node> child) {
    if (!child) return;
    if (mBorn || child->mBorn) throw std::logic_error("AddDetachedChild is for detached trees only");
    child->mParent = this;
    mChildren.push_back(std::move(child));
}

void Node::MarkDestroying() {
    if (!IsDestroyed()) ChildrenChanged(mParent);
    MarkDestroyRequested();
    mTransform->MarkDestroyRequested();
    for (auto& c : mComponents) {
        c->mFlags |= Component::DESTROYING;
        c->MarkDestroyRequested();
        if (mEngine && mBorn) mEngine->SyncRunLists(c.get());
    }
    for (auto& child : mChildren) child->MarkDestroying();
}

void Node::Destroy() {
    if (IsDestroyed()) return;
    MarkDestroying();
    if (mBorn && mEngine) mEngine->QueueDestroy(this);
}

void Node::StartLifecycle() {
    // Every component of the subtree is created before any is enabled, so that components of
    // one template can find each other from OnEnable.
    std::vector<Node*> nodes;
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        for (std::size_t i = n->mChildren.size(); i-- > 0;) stack.push_back(n->mChildren[i].get());
    }
    for (Node* n : nodes) {
        n->mBorn = true;
        n->mEngine = mEngine;
    }
    for (Node* n : nodes) {
        for (std::size_t i = 0; i < n->mComponents.size(); ++i) {
            Component* c = n->mComponents[i].get();
            if (c->mFlags & Component::BORN) continue;
            mEngine->RegisterComponent(c);
            c->mFlags |= Component::BORN;
            mEngine->CallHook(c, "OnCreate", [c] { c->OnCreate(); });
        }
    }
    for (Node* n : nodes) {
        if (n->IsDestroyed()) continue;
        for (std::size_t i = 0; i < n->mComponents.size(); ++i) n->RefreshComponent(n->mComponents[i].get());
    }
}

void Destroy(Object* object) {
    if (!object) return;
    if (auto* node = dynamic_cast<Node*>(object))
        node->Destroy();
    else if (auto* c = dynamic_cast<Component*>(object))
        c->Destroy();
    else if (auto* t = dynamic_cast<Transform*>(object); t && t->GetNode())
        t->GetNode()->Destroy();
}

}  // namespace hearth::engine
