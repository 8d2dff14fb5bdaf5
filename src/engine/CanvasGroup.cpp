#include "engine/CanvasGroup.h"

#include "engine/Node.h"

namespace hearth::engine {
namespace {

// Calls fn on every enabled, live group of `node` and its ancestors until fn returns false.
template <class Fn>
void ForEachGroup(const Node* node, Fn&& fn) {
    for (const Node* n = node; n; n = n->GetParent()) {
        for (auto& c : n->GetComponents()) {
            if (c->IsDestroyed() || !c->IsEnabled()) continue;
            if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()))
                if (!fn(*group)) return;
        }
    }
}

}  // namespace

void CanvasGroup::SetAlpha(float alpha) {
    if (!(alpha > 0.0f)) alpha = 0.0f;  // NaN reads as transparent
    if (alpha > 1.0f) alpha = 1.0f;
    mAlpha = alpha;
}

float CanvasGroup::GetEffectiveAlpha() const {
    float alpha = mAlpha;
    if (Node* node = GetNode()) {
        // Other groups on this node count too; this one is already in.
        ForEachGroup(node, [&](const CanvasGroup& g) {
            if (&g != this) alpha *= g.mAlpha;
            return true;
        });
    }
    return alpha;
}

float CanvasGroup::EffectiveAlpha(const Node* node) {
    float alpha = 1.0f;
    ForEachGroup(node, [&](const CanvasGroup& g) {
        alpha *= g.mAlpha;
        return alpha > 0.0f;
    });
    return alpha;
}

bool CanvasGroup::EffectiveInteractable(const Node* node) {
    bool result = true;
    ForEachGroup(node, [&](const CanvasGroup& g) { return result = g.mInteractable; });
    return result;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const Node* node) {
    bool result = true;
    ForEachGroup(node, [&](const CanvasGroup& g) { return result = g.mBlocksRaycasts; });
    return result;
}

}  // namespace hearth::engine
