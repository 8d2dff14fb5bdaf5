#pragma once
// Group settings for a UI subtree: an opacity that multiplies into every graphic below the node
// (alpha, 0..1), whether its controls take input (interactable) and whether its graphics catch
// pointer raycasts (blocksRaycasts). Groups nest: the effective value combines this node's
// groups with every ancestor's. A disabled group has no effect. Owned by its node; main thread.
#include "engine/Component.h"
#include "engine/SceneRevision.h"

namespace hearth::engine {

class Node;

class CanvasGroup : public Component {
public:
    float GetAlpha() const { return mAlpha; }
    void SetAlpha(float alpha);  // clamped to 0..1
    bool IsInteractable() const { return mInteractable; }
    void SetInteractable(bool interactable) {
        if (interactable != mInteractable) SceneRevision::Bump();
        mInteractable = interactable;
    }
    bool GetBlocksRaycasts() const { return mBlocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) {
        if (blocks != mBlocksRaycasts) SceneRevision::Bump();
        mBlocksRaycasts = blocks;
    }

    // This group's alpha times the alpha of every enabled group on its ancestors.
    float GetEffectiveAlpha() const;

    // What the groups on `node` and its ancestors add up to, for graphics and controls that
    // have no group of their own: the product of alphas; interactable and blocking unless some
    // enabled group says otherwise.
    static float EffectiveAlpha(const Node* node);
    static bool EffectiveInteractable(const Node* node);
    static bool EffectiveBlocksRaycasts(const Node* node);

private:
    float mAlpha = 1.0f;
    bool mInteractable = true;
    bool mBlocksRaycasts = true;
};

}  // namespace hearth::engine
