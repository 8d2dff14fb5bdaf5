#include "engine/NodeClone.h"

#include <memory>
#include <stdexcept>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth::engine {

namespace {

void CopyTransform(const Node& from, Node& to) {
    const Transform* a = from.GetTransform();
    Transform* b = to.GetTransform();
    if (const UIRect* ra = from.GetRect()) {
        UIRect* rb = to.GetRect();
        rb->SetAnchorMin(ra->GetAnchorMin());
        rb->SetAnchorMax(ra->GetAnchorMax());
        rb->SetPivot(ra->GetPivot());
        rb->SetSizeDelta(ra->GetSizeDelta());
        rb->SetAnchoredPosition(ra->GetAnchoredPosition());
        glm::vec3 p = rb->GetLocalPosition();
        p.z = ra->GetLocalPosition().z;
        rb->SetLocalPosition(p);
    } else {
        b->SetLocalPosition(a->GetLocalPosition());
    }
    b->SetLocalRotation(a->GetLocalRotation());
    b->SetLocalScale(a->GetLocalScale());
}

struct Pair {
    const Component* from;
    Component* to;
    const ComponentRegistry::TypeInfo* info;
};

// The detached copy of one node and its subtree; components are made now, fields copied once
// the whole tree exists (so node references can find their copies).
std::unique_ptr<Node> CopyTree(const Node& from, CloneContext& ctx, std::unordered_map<InstanceId, Node*>& copies,
                               std::vector<Pair>& pairs) {
    auto node = Node::CreateDetached(from.GetName(), from.IsUI() ? Node::Kind::UI : Node::Kind::Plain);
    copies[from.GetInstanceID()] = node.get();
    node->SetTag(from.GetTag());
    node->SetActive(from.IsActiveSelf());
    CopyTransform(from, *node);
    for (const auto& c : from.GetComponents()) {
        if (c->IsDestroyed()) continue;
        const ComponentRegistry::TypeInfo* info = ComponentRegistry::Find(typeid(*c));
        if (!info) continue;  // not a registered type: nothing to make it from
        Component* copy = node->AddComponent(info->factory());
        copy->SetEnabled(c->IsEnabled());
        pairs.push_back({c.get(), copy, info});
    }
    for (std::size_t i = 0; i < from.GetChildCount(); ++i)
        if (const Node* child = from.GetChild(i); child && !child->IsDestroyed())
            node->AddDetachedChild(CopyTree(*child, ctx, copies, pairs));
    return node;
}

}  // namespace

Node* CloneContext::Map(Node* original) const {
    if (!original) return nullptr;
    auto it = mCopies.find(original->GetInstanceID());
    return it == mCopies.end() ? original : it->second;
}

Node* Instantiate(const Node* original, Node* parent) {
    if (!original || original->IsDestroyed()) {
        Log::Error("Instantiate: no node to copy");
        return nullptr;
    }
    Engine* engine = Engine::Current();
    if (!engine) {
        Log::Error("Instantiate \"" + original->GetName() + "\": no engine to instantiate into");
        return nullptr;
    }
    CloneContext ctx;
    std::vector<Pair> pairs;
    std::unique_ptr<Node> tree;
    try {
        tree = CopyTree(*original, ctx, ctx.mCopies, pairs);
        for (const Pair& p : pairs)
            for (const auto& field : p.info->fields)
                if (field.copy) field.copy(*p.from, *p.to, ctx);
        for (auto& apply : ctx.mLater) apply();
    } catch (const std::exception& e) {
        // The detached copy is dropped whole: none of its components has started.
        Log::Error("Instantiate \"" + original->GetName() + "\": " + e.what());
        return nullptr;
    }
    return engine->Adopt(std::move(tree), parent);
}

}  // namespace hearth::engine
