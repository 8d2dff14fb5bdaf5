/*
 * Resolves the path to a node first, then searches that node's components, so either one missing
 * yields null.
 */
#include "ui/BaseView.h"

namespace hearth {

engine::Node* BaseView::FindChildNode(std::string_view subnode) const {
    engine::Node* node = GetNode();
    return node ? node->Find(subnode) : nullptr;
}

engine::Component* BaseView::FindChild(std::string_view subnode, std::string_view type) const {
    engine::Node* node = FindChildNode(subnode);
    return node ? node->GetComponentByType(type) : nullptr;
}

engine::Component* BaseView::FindChild(std::string_view subnode, const std::type_info& type) const {
    engine::Node* node = FindChildNode(subnode);
    if (!node) return nullptr;
    // Destroyed components are skipped, and typeid compares the dynamic class, so a subclass does
    // not match.
    for (auto& c : node->GetComponents())
        if (!c->IsDestroyed() && typeid(*c) == type) return c.get();
    return nullptr;
}

}  // namespace hearth
