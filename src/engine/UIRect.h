#pragma once
// The transform of a UI node: a rectangle placed inside its parent's rectangle by anchors.
// anchorMin/anchorMax are fractions of the parent rect; the pivot is a fraction of this rect;
// anchoredPosition is the pivot's offset from the anchor reference point; sizeDelta is the size
// beyond the anchors' span. Units: canvas pixels. A UI node whose parent has no UIRect is placed
// as if the parent rect were empty at the parent's origin.
#include <array>
#include <glm/vec2.hpp>

#include "engine/Rect.h"
#include "engine/Transform.h"

namespace hearth::engine {

class UIRect : public Transform {
public:
    explicit UIRect(Node* node);

    glm::vec2 GetAnchorMin() const { return mAnchorMin; }
    void SetAnchorMin(glm::vec2 v) { AssignSize(mAnchorMin, v); }
    glm::vec2 GetAnchorMax() const { return mAnchorMax; }
    void SetAnchorMax(glm::vec2 v) { AssignSize(mAnchorMax, v); }
    glm::vec2 GetPivot() const { return mPivot; }
    void SetPivot(glm::vec2 v) { Assign(mPivot, v); }
    glm::vec2 GetAnchoredPosition() const { return mAnchoredPosition; }
    void SetAnchoredPosition(glm::vec2 v) { Assign(mAnchoredPosition, v); }
    glm::vec2 GetSizeDelta() const { return mSizeDelta; }
    void SetSizeDelta(glm::vec2 v) { AssignSize(mSizeDelta, v); }

    // Edges relative to the anchor corners: offsetMin = lower-left, offsetMax = upper-right.
    glm::vec2 GetOffsetMin() const;
    glm::vec2 GetOffsetMax() const;
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);

    // Sets the size along one axis (0 = x, 1 = y) keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The rectangle in this node's local space (pivot at the origin).
    Rect GetRect() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec3, 4> GetWorldCorners() const;

    glm::vec3 GetLocalPosition() const override;
    void SetLocalPosition(const glm::vec3& position) override;

private:
    void Assign(glm::vec2& field, glm::vec2 v) {
        if (field != v) SceneRevision::Bump();
        field = v;
    }
    // A change of size: layout near this node is laid out again.
    void AssignSize(glm::vec2& field, glm::vec2 v);
    Rect ParentRect() const;
    glm::vec2 AnchorReference(const Rect& parent) const;

    glm::vec2 mAnchorMin{0.5f};
    glm::vec2 mAnchorMax{0.5f};
    glm::vec2 mPivot{0.5f};
    glm::vec2 mAnchoredPosition{0.0f};
    glm::vec2 mSizeDelta{100.0f};
};

}  // namespace hearth::engine
