#pragma once
// Automatic layout of UI rects.
//
//   LayoutElement         overrides the sizes a node reports to its parent's group: min,
//                         preferred and flexible width and height (negative: not set), or
//                         leaves the node out of layout (ignoreLayout).
//   HorizontalLayoutGroup / VerticalLayoutGroup
//                         place the active children in a row / column: padding, spacing, child
//                         alignment (one of nine, as for texts), whether the group sets the
//                         children's width / height (childControlWidth/Height) and whether they
//                         take the spare space (childForceExpandWidth/Height). Sizes between
//                         the children's min and preferred sizes, then shares of the spare
//                         space by flexible size.
//   GridLayoutGroup       cells of cellSize with spacing, filled from a start corner along a start
//                         axis, as many columns or rows as fit or a fixed count (constraint).
//   ContentSizeFitter     sizes its own rect to its min or preferred size per axis (a group's
//                         content, a layout element's sizes).
//
// Sizes are canvas units. A node's min / preferred size: a group's come from its children and
// padding; otherwise its layout element's, else 0 (a node that is no group and has no layout
// element reports its current rect size as preferred when its parent's group does not control
// that axis).
//
// Layout runs only when something marked it dirty: a layout component enabled, disabled or
// changed, children added, removed, activated or reordered under a group, or a rect's size
// changed on a node with a layout component. LayoutRebuilder keeps the dirty roots (the top-most
// node of a chain of layout controllers) and lays each root's subtree out once, at the layout
// point of the frame (after the late updates, before drawing) or earlier when the event system
// needs positions. Widths are settled for the whole subtree before heights. Main thread only.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Text.h"

namespace hearth::engine {

class Node;
class UIRect;

class LayoutRebuilder {
public:
    // `node` changed in a way its layout (its own group or fitter, its parent's group) cares
    // about; nothing when no layout controller is near it.
    static void MarkLayoutForRebuild(Node* node);
    // The children of `parent` changed (Node calls this).
    static void MarkChildrenChanged(Node* parent);
    // Lays out every dirty root now. Cheap when nothing is dirty.
    static void Flush();
    // Lays out `root`'s subtree now, dirty or not.
    static void ForceRebuild(Node* root);
    static bool IsDirty();
};

// What a node reports to its parent's layout group (per axis: 0 width, 1 height).
struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

class LayoutElement : public Component {
public:
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    bool ignoreLayout = false;

    void SetMinWidth(float v) { Set(minWidth, v); }
    void SetMinHeight(float v) { Set(minHeight, v); }
    void SetPreferredWidth(float v) { Set(preferredWidth, v); }
    void SetPreferredHeight(float v) { Set(preferredHeight, v); }
    void SetFlexibleWidth(float v) { Set(flexibleWidth, v); }
    void SetFlexibleHeight(float v) { Set(flexibleHeight, v); }
    void SetIgnoreLayout(bool v);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(float& field, float v);
};

// Base of the layout groups: padding is (left, right, top, bottom).
class LayoutGroup : public Component {
public:
    glm::vec4 GetPadding() const { return mPadding; }
    void SetPadding(glm::vec4 padding);
    TextAnchor GetChildAlignment() const { return mAlignment; }
    void SetChildAlignment(TextAnchor alignment);

    // The sizes the last layout computed for this group (what its content asks for).
    LayoutSizes GetSizes(int axis) const { return mSizes[axis]; }

    void OnEnable() override;
    void OnDisable() override;

    // The two phases, per axis, called by the rebuilder.
    virtual void CalculateLayout(int axis, const std::vector<Node*>& children,
                                 const std::vector<LayoutSizes>& sizes) = 0;
    virtual void SetLayout(int axis, const std::vector<Node*>& children, const std::vector<LayoutSizes>& sizes) = 0;

protected:
    void Changed();
    float StartOffset(int axis, float requiredWithoutPadding) const;
    float PaddingOf(int axis) const { return axis == 0 ? mPadding.x + mPadding.y : mPadding.z + mPadding.w; }
    float AlignmentOf(int axis) const;
    static void SetChildAlongAxis(Node* child, int axis, float pos, float size, bool setSize);

    glm::vec4 mPadding{0.0f};
    TextAnchor mAlignment = TextAnchor::UpperLeft;
    LayoutSizes mSizes[2];
};

// Horizontal and vertical groups share the row/column arithmetic.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float GetSpacing() const { return mSpacing; }
    void SetSpacing(float spacing);
    bool childControlWidth = true, childControlHeight = true;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    void SetChildControlWidth(bool v) { SetFlag(childControlWidth, v); }
    void SetChildControlHeight(bool v) { SetFlag(childControlHeight, v); }
    void SetChildForceExpandWidth(bool v) { SetFlag(childForceExpandWidth, v); }
    void SetChildForceExpandHeight(bool v) { SetFlag(childForceExpandHeight, v); }

    void CalculateLayout(int axis, const std::vector<Node*>& children, const std::vector<LayoutSizes>& sizes) override;
    void SetLayout(int axis, const std::vector<Node*>& children, const std::vector<LayoutSizes>& sizes) override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : mVertical(vertical) {}

private:
    void SetFlag(bool& field, bool v);
    LayoutSizes ChildSizes(Node* child, const LayoutSizes& reported, int axis) const;
    bool mVertical;
    float mSpacing = 0;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    glm::vec2 GetCellSize() const { return mCellSize; }
    void SetCellSize(glm::vec2 v);
    glm::vec2 GetSpacing() const { return mSpacing; }
    void SetSpacing(glm::vec2 v);
    Corner GetStartCorner() const { return mStartCorner; }
    void SetStartCorner(Corner c);
    Axis GetStartAxis() const { return mStartAxis; }
    void SetStartAxis(Axis a);
    Constraint GetConstraint() const { return mConstraint; }
    void SetConstraint(Constraint c);
    int GetConstraintCount() const { return mConstraintCount; }
    void SetConstraintCount(int n);  // at least 1

    void CalculateLayout(int axis, const std::vector<Node*>& children, const std::vector<LayoutSizes>& sizes) override;
    void SetLayout(int axis, const std::vector<Node*>& children, const std::vector<LayoutSizes>& sizes) override;

private:
    glm::vec2 mCellSize{100.0f};
    glm::vec2 mSpacing{0.0f};
    Corner mStartCorner = Corner::UpperLeft;
    Axis mStartAxis = Axis::Horizontal;
    Constraint mConstraint = Constraint::Flexible;
    int mConstraintCount = 2;
};

class ContentSizeFitter : public Component {
public:
    enum class Fit { Unconstrained, MinSize, PreferredSize };
    Fit GetHorizontalFit() const { return mFit[0]; }
    void SetHorizontalFit(Fit f);
    Fit GetVerticalFit() const { return mFit[1]; }
    void SetVerticalFit(Fit f);
    Fit GetFit(int axis) const { return mFit[axis]; }

    void OnEnable() override;
    void OnDisable() override;

private:
    Fit mFit[2] = {Fit::Unconstrained, Fit::Unconstrained};
};

}  // namespace hearth::engine
