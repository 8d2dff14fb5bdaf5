#pragma once
// A UI canvas: the node whose subtree is drawn as one UI layer. The root canvas (no canvas on
// any ancestor) covers the screen and is sized by its CanvasScaler; a nested canvas draws with
// its parent's order unless it overrides sorting, in which case sortingOrder places it among
// all canvases (higher draws later, on top). Owned by its node; main thread only.
#include "engine/Component.h"

namespace hearth::engine {

class Canvas : public Component {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;

    // No enabled canvas on any ancestor node.
    bool IsRootCanvas() const;
    // The outermost enabled canvas of this node's chain (this one when it is the root).
    Canvas* GetRootCanvas() const;
    // The order this canvas draws with: its own when root or overriding, else its parent's.
    int GetEffectiveSortingOrder() const;

    // The nearest enabled canvas on `node` or an ancestor, or null.
    static Canvas* Of(const Node* node);
};

}  // namespace hearth::engine
