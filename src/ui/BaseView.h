#pragma once
// A view component with the invalidate-and-commit cycle (ViewCycle.h) and lookups of components
// on descendant nodes: the base of the host's views (the preload view). Twin of UIBaseBehaviour.
// Owned by its node; main thread only.
#include <string_view>
#include <typeinfo>

#include "engine/Node.h"
#include "ui/ViewCycle.h"

namespace hearth {

class BaseView : public ViewCycle {
public:
    // The component of type T on the descendant at `subnode` (names joined by "/", from this
    // view's node; "" is the node itself), or null when there is no such node or component.
    template <class T>
    T* FindChild(std::string_view subnode) const {
        engine::Node* node = FindChildNode(subnode);
        return node ? node->Get<T>() : nullptr;
    }
    // The same, for a type given by its registered name ("Text", "Image", ...).
    engine::Component* FindChild(std::string_view subnode, std::string_view type) const;
    // The same, for a type given as a type object: the component whose class is exactly `type`.
    engine::Component* FindChild(std::string_view subnode, const std::type_info& type) const;

private:
    engine::Node* FindChildNode(std::string_view subnode) const;
};

}  // namespace hearth
