#include "engine/UIRect.h"

#include "engine/Layout.h"
#include "engine/Node.h"

namespace hearth::engine {

UIRect::UIRect(Node* node) : Transform(node) {}

void UIRect::AssignSize(glm::vec2& field, glm::vec2 v) {
    if (field == v) return;
    Assign(field, v);
    if (mNode && mNode->HasLifecycle()) LayoutRebuilder::MarkLayoutForRebuild(mNode);
}

Rect UIRect::ParentRect() const {
    Node* parent = mNode ? mNode->GetParent() : nullptr;
    UIRect* rect = parent ? parent->GetRect() : nullptr;
    return rect ? rect->GetRect() : Rect{};
}

glm::vec2 UIRect::AnchorReference(const Rect& parent) const {
    glm::vec2 anchor = mAnchorMin + (mAnchorMax - mAnchorMin) * mPivot;
    return parent.Min() + parent.Size() * anchor;
}

Rect UIRect::GetRect() const {
    Rect parent = ParentRect();
    glm::vec2 size = parent.Size() * (mAnchorMax - mAnchorMin) + mSizeDelta;
    return Rect{-mPivot.x * size.x, -mPivot.y * size.y, size.x, size.y};
}

glm::vec3 UIRect::GetLocalPosition() const {
    glm::vec2 p = AnchorReference(ParentRect()) + mAnchoredPosition;
    return {p.x, p.y, mLocalPosition.z};
}

void UIRect::SetLocalPosition(const glm::vec3& position) {
    Assign(mAnchoredPosition, glm::vec2(position) - AnchorReference(ParentRect()));
    if (mLocalPosition.z != position.z) SceneRevision::Bump();
    mLocalPosition.z = position.z;
}

glm::vec2 UIRect::GetOffsetMin() const { return mAnchoredPosition - mSizeDelta * mPivot; }

glm::vec2 UIRect::GetOffsetMax() const { return mAnchoredPosition + mSizeDelta * (glm::vec2(1.0f) - mPivot); }

void UIRect::SetOffsetMin(glm::vec2 v) {
    glm::vec2 offset = v - GetOffsetMin();
    AssignSize(mSizeDelta, mSizeDelta - offset);
    Assign(mAnchoredPosition, mAnchoredPosition + offset * (glm::vec2(1.0f) - mPivot));
}

void UIRect::SetOffsetMax(glm::vec2 v) {
    glm::vec2 offset = v - GetOffsetMax();
    AssignSize(mSizeDelta, mSizeDelta + offset);
    Assign(mAnchoredPosition, mAnchoredPosition + offset * mPivot);
}

void UIRect::SetSizeWithCurrentAnchors(int axis, float size) {
    Rect parent = ParentRect();
    glm::vec2 span = parent.Size() * (mAnchorMax - mAnchorMin);
    glm::vec2 sizeDelta = mSizeDelta;
    sizeDelta[axis] = size - span[axis];
    AssignSize(mSizeDelta, sizeDelta);
}

std::array<glm::vec3, 4> UIRect::GetWorldCorners() const {
    Rect r = GetRect();
    glm::mat4 world = GetWorldMatrix();
    auto toWorld = [&](float x, float y) { return glm::vec3(world * glm::vec4(x, y, 0.0f, 1.0f)); };
    return {toWorld(r.XMin(), r.YMin()), toWorld(r.XMin(), r.YMax()), toWorld(r.XMax(), r.YMax()),
            toWorld(r.XMax(), r.YMin())};
}

}  // namespace hearth::engine
