#include "engine/Canvas.h"

#include "engine/Node.h"

namespace hearth::engine {

namespace {
Canvas* EnabledCanvasOn(const Node* node) {
    for (auto& c : node->GetComponents())
        if (!c->IsDestroyed() && c->IsEnabled())
            if (auto* canvas = dynamic_cast<Canvas*>(c.get())) return canvas;
    return nullptr;
}
}  // namespace

Canvas* Canvas::Of(const Node* node) {
    for (const Node* n = node; n; n = n->GetParent())
        if (Canvas* c = EnabledCanvasOn(n)) return c;
    return nullptr;
}

bool Canvas::IsRootCanvas() const {
    Node* node = GetNode();
    return !node || !Of(node->GetParent());
}

Canvas* Canvas::GetRootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Node* n = GetNode() ? GetNode()->GetParent() : nullptr; n; n = n->GetParent())
        if (Canvas* c = EnabledCanvasOn(n)) root = c;
    return root;
}

int Canvas::GetEffectiveSortingOrder() const {
    if (overrideSorting || IsRootCanvas()) return sortingOrder;
    return Of(GetNode()->GetParent())->GetEffectiveSortingOrder();
}

}  // namespace hearth::engine
