/*
 * Computes sizes and positions for trees of UI nodes and keeps track of which trees need it again.
 * Setters and enable or disable hooks mark a node; the rebuilder climbs to the topmost controlling
 * node and queues it once, and Flush later rebuilds each queued root. A rebuild runs the
 * horizontal axis to its end before the vertical one. On each axis sizes are gathered from the
 * leaves up, then rects are set from the root down, so a group's CalculateLayout must run before
 * its SetLayout. Marks made during a rebuild are ignored.
 */
#include "engine/Layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth::engine {
namespace {

// Set while rects are being written. Marks that arrive meanwhile are dropped, so the layout's own
// writes cannot queue another rebuild.
bool gRebuilding = false;
// Roots waiting for Flush, without duplicates. The references are weak because a node may be
// destroyed before its turn.
std::vector<WeakRef<Node>> gDirty;

// Finds the first active and enabled component that is a T or derives from it, or null. With two
// groups on one node only the first takes part in layout.
template <class T>
T* EnabledOn(const Node* node) {
    for (auto& c : node->GetComponents())
        if (c->IsActiveAndEnabled())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

bool HasGroup(const Node* n) { return EnabledOn<LayoutGroup>(n) != nullptr; }
// A fitter can make its node a rebuild root, but only a group lets the search for a root go on to
// the node holding it.
bool HasController(const Node* n) { return HasGroup(n) || EnabledOn<ContentSizeFitter>(n) != nullptr; }

bool Ignored(const Node* n) {
    LayoutElement* e = EnabledOn<LayoutElement>(n);
    return e && e->ignoreLayout;
}

// Children a group arranges, in sibling order. Calc and Set each build this list anew and match it
// to sizes by index, so the rules for membership must not differ between them.
std::vector<Node*> LayoutChildren(const Node* node) {
    std::vector<Node*> out;
    for (std::size_t i = 0; i < node->GetChildCount(); ++i) {
        Node* c = node->GetChild(i);
        if (c->IsActiveInHierarchy() && !c->IsDestroyed() && c->GetRect() && !Ignored(c)) out.push_back(c);
    }
    return out;
}

float RectSize(const Node* n, int axis) {
    UIRect* r = n->GetRect();
    return r ? r->GetRect().Size()[axis] : 0.0f;
}

// One rebuild of a root's subtree: sizes bottom-up, then sizes and places top-down, per axis.
class Pass {
public:
    explicit Pass(int axis) : mAxis(axis) {}

    // Works from the leaves up, because a group needs its children's sizes to work out its own.
    // Each result is also stored in mSizes for Set.
    LayoutSizes Calc(Node* node) {
        LayoutSizes sizes;
        std::vector<Node*> children = LayoutChildren(node);
        std::vector<LayoutSizes> childSizes;
        childSizes.reserve(children.size());
        for (Node* c : children) childSizes.push_back(Calc(c));
        for (std::size_t i = 0; i < node->GetChildCount(); ++i) {  // left-out children lay out their own content
            Node* c = node->GetChild(i);
            if (c->IsActiveInHierarchy() && std::find(children.begin(), children.end(), c) == children.end()) Calc(c);
        }
        if (LayoutGroup* group = EnabledOn<LayoutGroup>(node)) {
            group->CalculateLayout(mAxis, children, childSizes);
            sizes = group->GetSizes(mAxis);
        }
        if (LayoutElement* e = EnabledOn<LayoutElement>(node)) {
            float mn = mAxis == 0 ? e->minWidth : e->minHeight;
            float pf = mAxis == 0 ? e->preferredWidth : e->preferredHeight;
            float fx = mAxis == 0 ? e->flexibleWidth : e->flexibleHeight;
            // A negative value means the element leaves that figure alone; zero or more replaces
            // what the group reported.
            if (mn >= 0) sizes.min = mn;
            if (pf >= 0) sizes.preferred = pf;
            if (fx >= 0) sizes.flexible = fx;
        }
        // An element may ask for less than its minimum: preferred 80 with minimum 100 becomes 100.
        sizes.preferred = std::max(sizes.preferred, sizes.min);
        mSizes[node] = sizes;
        return sizes;
    }

    void Set(Node* node) {
        if (!node->IsActiveInHierarchy()) return;
        // The fitter goes first because the group below divides up the node's current rect size.
        // The other way round, the children would be laid out for the old size.
        if (auto* fitter = EnabledOn<ContentSizeFitter>(node); fitter && node->GetRect()) {
            auto fit = fitter->GetFit(mAxis);
            const LayoutSizes& s = mSizes[node];
            if (fit != ContentSizeFitter::Fit::Unconstrained)
                node->GetRect()->SetSizeWithCurrentAnchors(mAxis, fit == ContentSizeFitter::Fit::MinSize ? s.min
                                                                                                         : s.preferred);
        }
        if (LayoutGroup* group = EnabledOn<LayoutGroup>(node)) {
            std::vector<Node*> children = LayoutChildren(node);
            std::vector<LayoutSizes> childSizes;
            for (Node* c : children) childSizes.push_back(mSizes[c]);
            group->SetLayout(mAxis, children, childSizes);
        }
        // Recursion comes after this node's group has sized its children, so nested groups see
        // their final space. Children left out of the group are visited too.
        for (std::size_t i = 0; i < node->GetChildCount(); ++i) Set(node->GetChild(i));
    }

private:
    int mAxis;
    std::unordered_map<const Node*, LayoutSizes> mSizes;
};

void Rebuild(Node* root) {
    if (!root->IsActiveInHierarchy()) return;
    gRebuilding = true;
    // The axes cannot be interleaved: a grid's height depends on how many columns fit the width
    // that the first round has set. Each axis gets a new Pass, so no horizontal size is read as a
    // vertical one.
    for (int axis = 0; axis < 2; ++axis) {
        Pass pass(axis);
        pass.Calc(root);
        pass.Set(root);
    }
    gRebuilding = false;
}

}  // namespace

// --- rebuilder -------------------------------------------------------------------------------

void LayoutRebuilder::MarkLayoutForRebuild(Node* node) {
    if (gRebuilding || !node || node->IsDestroyed()) return;
    // Ends up as the highest controller on the chain. For a plain node in group B, itself in group
    // A, the climb passes B and settles on A. If no controller is met, nothing is queued.
    Node* root = nullptr;
    for (Node* n = node; n; n = n->GetParent()) {
        if (HasController(n)) root = n;
        Node* p = n->GetParent();
        if (!p || !HasGroup(p)) break;  // the chain goes on only through parent groups
    }
    if (!root) return;
    for (auto& ref : gDirty)
        if (ref.Get() == root) return;
    gDirty.emplace_back(root);
}

void LayoutRebuilder::MarkChildrenChanged(Node* parent) { MarkLayoutForRebuild(parent); }

bool LayoutRebuilder::IsDirty() { return !gDirty.empty(); }

void LayoutRebuilder::Flush() {
    if (gDirty.empty() || gRebuilding) return;
    std::vector<WeakRef<Node>> roots;
    // Emptying the queue first gives later marks a clean list. A root that is gone or inactive by
    // now is dropped, not kept for another flush.
    roots.swap(gDirty);
    for (auto& ref : roots)
        if (Node* n = ref.Get()) Rebuild(n);
}

// Rebuilds at once from exactly this node, without climbing to a higher controller. A mark already
// queued stays queued, and a call made during a rebuild does nothing.
void LayoutRebuilder::ForceRebuild(Node* root) {
    if (root && !gRebuilding) Rebuild(root);
}

// --- components ------------------------------------------------------------------------------

void LayoutElement::Set(float& field, float v) {
    if (field == v) return;
    field = v;
    LayoutRebuilder::MarkLayoutForRebuild(GetNode());
}
void LayoutElement::SetIgnoreLayout(bool v) {
    if (ignoreLayout == v) return;
    ignoreLayout = v;
    // The parent is marked because it is the parent's list of arranged children that changes.
    if (Node* n = GetNode()) LayoutRebuilder::MarkLayoutForRebuild(n->GetParent());
}
void LayoutElement::OnEnable() { LayoutRebuilder::MarkLayoutForRebuild(GetNode()); }
void LayoutElement::OnDisable() {
    if (Node* n = GetNode()) LayoutRebuilder::MarkLayoutForRebuild(n->GetParent());
}

void LayoutGroup::Changed() { LayoutRebuilder::MarkLayoutForRebuild(GetNode()); }
void LayoutGroup::OnEnable() { Changed(); }
// Starts at the parent, whose group may have to measure this node anew. Nothing here moves this
// group's children back from where it last placed them.
void LayoutGroup::OnDisable() {
    if (Node* n = GetNode()) LayoutRebuilder::MarkLayoutForRebuild(n->GetParent());
}
void LayoutGroup::SetPadding(glm::vec4 padding) {
    if (padding == mPadding) return;
    mPadding = padding;
    Changed();
}
void LayoutGroup::SetChildAlignment(TextAnchor alignment) {
    if (alignment == mAlignment) return;
    mAlignment = alignment;
    Changed();
}

// Reads the anchor as a 3 by 3 table in row order and returns 0, 0.5 or 1. Value 5 is column 2,
// row 1: 1.0 horizontally and 0.5 vertically. The enum's order must keep to this.
float LayoutGroup::AlignmentOf(int axis) const {
    int a = static_cast<int>(mAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Distance from the starting edge to the content. With size 200, content 100 and padding 10 on
// both sides, the surplus is 80, so centred content starts at 10 + 40 = 50. The surplus is
// negative when content does not fit, which shifts a centred block back past the padding.
float LayoutGroup::StartOffset(int axis, float requiredWithoutPadding) const {
    float required = requiredWithoutPadding + PaddingOf(axis);
    float surplus = RectSize(GetNode(), axis) - required;
    return (axis == 0 ? mPadding.x : mPadding.z) + surplus * AlignmentOf(axis);
}

// Places a child by its distance from the parent's left or top edge. Both anchors go to the top
// left corner, and since y points up, vertical positions are negative. With pos 10, size 40 and
// pivot 0.5 the anchored position is 30 in x and -30 in y. When setSize is false, size must still
// be the child's real size, as the pivot offset depends on it.
void LayoutGroup::SetChildAlongAxis(Node* child, int axis, float pos, float size, bool setSize) {
    UIRect* r = child->GetRect();
    if (!r) return;
    r->SetAnchorMin({0.0f, 1.0f});
    r->SetAnchorMax({0.0f, 1.0f});
    if (setSize) {
        glm::vec2 sd = r->GetSizeDelta();
        sd[axis] = size;
        r->SetSizeDelta(sd);
    }
    glm::vec2 p = r->GetAnchoredPosition();
    glm::vec2 pivot = r->GetPivot();
    p[axis] = axis == 0 ? pos + size * pivot.x : -pos - size * (1.0f - pivot.y);
    r->SetAnchoredPosition(p);
}

void HorizontalOrVerticalLayoutGroup::SetSpacing(float spacing) {
    if (spacing == mSpacing) return;
    mSpacing = spacing;
    Changed();
}
void HorizontalOrVerticalLayoutGroup::SetFlag(bool& field, bool v) {
    if (field == v) return;
    field = v;
    Changed();
}

// A child whose size the group does not control counts with its current rect size as both minimum
// and preferred, so it cannot be squeezed. Forced expansion gives it a flexible share of at least
// 1.
LayoutSizes HorizontalOrVerticalLayoutGroup::ChildSizes(Node* child, const LayoutSizes& reported, int axis) const {
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    LayoutSizes s;
    if (control) {
        s = reported;
        s.preferred = std::max(s.preferred, s.min);
    } else {
        s.min = s.preferred = RectSize(child, axis);
    }
    if (expand) s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

void HorizontalOrVerticalLayoutGroup::CalculateLayout(int axis, const std::vector<Node*>& children,
                                                      const std::vector<LayoutSizes>& sizes) {
    float pad = PaddingOf(axis);
    // True on the axis across the stacking direction, such as the width of a vertical group. There
    // the largest child counts; along the stack the children add up.
    bool alongOther = mVertical != (axis == 1);
    LayoutSizes total{pad, pad, 0.0f};
    for (std::size_t i = 0; i < children.size(); ++i) {
        LayoutSizes s = ChildSizes(children[i], sizes[i], axis);
        if (alongOther) {
            total.min = std::max(s.min + pad, total.min);
            total.preferred = std::max(s.preferred + pad, total.preferred);
            total.flexible = std::max(s.flexible, total.flexible);
        } else {
            total.min += s.min + mSpacing;
            total.preferred += s.preferred + mSpacing;
            total.flexible += s.flexible;
        }
    }
    // The loop adds spacing after each child, one too many. Preferred sizes 30 and 50 with spacing
    // 5 and padding 10 give 10 + 35 + 55 - 5 = 95. An empty group is just its padding.
    if (!alongOther && !children.empty()) {
        total.min -= mSpacing;
        total.preferred -= mSpacing;
    }
    total.preferred = std::max(total.min, total.preferred);
    mSizes[axis] = total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis, const std::vector<Node*>& children,
                                                const std::vector<LayoutSizes>& sizes) {
    float size = RectSize(GetNode(), axis);
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool alongOther = mVertical != (axis == 1);
    float pad = PaddingOf(axis);
    if (alongOther) {
        float inner = size - pad;
        for (std::size_t i = 0; i < children.size(); ++i) {
            LayoutSizes s = ChildSizes(children[i], sizes[i], axis);
            // A flexible child fills the inner space, others stop at their preferred size, and
            // neither goes below its minimum. With size 100 and padding 20, preferred 50 gives 50,
            // or 80 if flexible. The inner max keeps the upper bound from falling below the lower
            // one, which std::clamp requires.
            float required = std::clamp(inner, s.min, std::max(s.min, s.flexible > 0 ? size : s.preferred));
            float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(children[i], axis, start, required, true);
            } else {
                float own = RectSize(children[i], axis);
                SetChildAlongAxis(children[i], axis, start + (required - own) * AlignmentOf(axis), own, false);
            }
        }
        return;
    }
    // These totals were stored by CalculateLayout for the same axis earlier in the pass.
    const LayoutSizes& total = mSizes[axis];
    float pos = axis == 0 ? mPadding.x : mPadding.z;
    float perFlexible = 0;
    float surplus = size - total.preferred;
    // Space beyond the preferred total goes to flexible children by share: 60 spare with shares 1
    // and 2 adds 20 and 40. With no flexible child the whole block is aligned instead; padding is
    // taken off because StartOffset adds it again.
    if (surplus > 0) {
        if (total.flexible == 0)
            pos = StartOffset(axis, total.preferred - pad);
        else
            perFlexible = surplus / total.flexible;
    }
    float lerp = 0;
    // Between minimum and preferred, all children grow by the same fraction. Totals of 60 and 100
    // in a size of 80 give 0.5, so a child with 20 and 40 gets 30. Below the minimum the fraction
    // is 0 and the children overrun. Equal totals would divide by zero.
    if (total.min != total.preferred) lerp = std::clamp((size - total.min) / (total.preferred - total.min), 0.0f, 1.0f);
    for (std::size_t i = 0; i < children.size(); ++i) {
        LayoutSizes s = ChildSizes(children[i], sizes[i], axis);
        float childSize = s.min + (s.preferred - s.min) * lerp + s.flexible * perFlexible;
        if (control) {
            SetChildAlongAxis(children[i], axis, pos, childSize, true);
        } else {
            float own = RectSize(children[i], axis);
            // The child keeps its own size and is aligned within its slot; the next position still
            // advances by the slot, not by the child.
            SetChildAlongAxis(children[i], axis, pos + (childSize - own) * AlignmentOf(axis), own, false);
        }
        pos += childSize + mSpacing;
    }
}

void GridLayoutGroup::SetCellSize(glm::vec2 v) {
    if (v == mCellSize) return;
    mCellSize = v;
    Changed();
}
void GridLayoutGroup::SetSpacing(glm::vec2 v) {
    if (v == mSpacing) return;
    mSpacing = v;
    Changed();
}
void GridLayoutGroup::SetStartCorner(Corner c) {
    if (c == mStartCorner) return;
    mStartCorner = c;
    Changed();
}
void GridLayoutGroup::SetStartAxis(Axis a) {
    if (a == mStartAxis) return;
    mStartAxis = a;
    Changed();
}
void GridLayoutGroup::SetConstraint(Constraint c) {
    if (c == mConstraint) return;
    mConstraint = c;
    Changed();
}
void GridLayoutGroup::SetConstraintCount(int n) {
    // The count is used as a divisor and as a number of cells, so it is at least 1.
    n = std::max(1, n);
    if (n == mConstraintCount) return;
    mConstraintCount = n;
    Changed();
}

// Children's own sizes are ignored; only their number and the cell size matter.
void GridLayoutGroup::CalculateLayout(int axis, const std::vector<Node*>& children, const std::vector<LayoutSizes>&) {
    int n = static_cast<int>(children.size());
    auto ceilDiv = [](int a, int b) { return b > 0 ? (a + b - 1) / b : a; };
    float pad = PaddingOf(axis);
    if (axis == 0) {
        int minCols = 1, prefCols = 1;
        if (mConstraint == Constraint::FixedColumnCount) {
            minCols = prefCols = mConstraintCount;
        } else if (mConstraint == Constraint::FixedRowCount) {
            minCols = prefCols = std::max(1, ceilDiv(n, mConstraintCount));
        } else {
            // With no fixed count the grid prefers a roughly square shape, so 10 children ask for
            // 4 columns, while the minimum stays at one.
            prefCols = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
        }
        mSizes[0] = {pad + (mCellSize.x + mSpacing.x) * minCols - mSpacing.x,
                     pad + (mCellSize.x + mSpacing.x) * prefCols - mSpacing.x, 0.0f};
        return;
    }
    int rows = 1;
    if (mConstraint == Constraint::FixedColumnCount) {
        rows = ceilDiv(n, mConstraintCount);
    } else if (mConstraint == Constraint::FixedRowCount) {
        rows = mConstraintCount;
    } else {
        // This width was set by the horizontal round. Width 340, padding 20, cell 100 and spacing
        // 10 give 330 / 110 = 3 columns; the small addend keeps an exact fit from losing a column
        // to rounding.
        float width = RectSize(GetNode(), 0);
        int cols = mCellSize.x + mSpacing.x <= 0
                       ? std::max(1, n)
                       : std::max(1, static_cast<int>(std::floor((width - PaddingOf(0) + mSpacing.x + 0.001f) /
                                                                 (mCellSize.x + mSpacing.x))));
        rows = ceilDiv(n, cols);
    }
    rows = std::max(rows, n > 0 ? 1 : 0);
    // With no rows there is no trailing spacing to take off, so the height is the padding alone.
    float h = pad + (mCellSize.y + mSpacing.y) * rows - (rows > 0 ? mSpacing.y : 0.0f);
    mSizes[1] = {h, h, 0.0f};
}

void GridLayoutGroup::SetLayout(int axis, const std::vector<Node*>& children, const std::vector<LayoutSizes>&) {
    int n = static_cast<int>(children.size());
    // The clamps below use n as an upper bound with 1 as the lower, which is invalid for an empty
    // grid.
    if (n == 0) return;
    auto ceilDiv = [](int a, int b) { return b > 0 ? (a + b - 1) / b : a; };
    float w = RectSize(GetNode(), 0), h = RectSize(GetNode(), 1);
    int cellsX = 1, cellsY = 1;
    auto fit = [](float space, float pad, float cell, float spacing, int n) {
        if (cell + spacing <= 0) return std::max(1, n);
        return std::max(1, static_cast<int>(std::floor((space - pad + spacing + 0.001f) / (cell + spacing))));
    };
    if (mConstraint == Constraint::FixedColumnCount) {
        cellsX = mConstraintCount;
        cellsY = ceilDiv(n, cellsX);
    } else if (mConstraint == Constraint::FixedRowCount) {
        cellsY = mConstraintCount;
        cellsX = ceilDiv(n, cellsY);
    } else {
        cellsX = fit(w, PaddingOf(0), mCellSize.x, mSpacing.x, n);
        cellsY = fit(h, PaddingOf(1), mCellSize.y, mSpacing.y, n);
    }
    int primary, actualX, actualY;
    if (mStartAxis == Axis::Horizontal) {
        primary = cellsX;
        // Counts only the cells in use, so that alignment works on the real block: 2 children in a
        // 3-column grid are centred as 2 cells.
        actualX = std::clamp(cellsX, 1, n);
        actualY = std::clamp(cellsY, 1, ceilDiv(n, primary));
    } else {
        primary = cellsY;
        actualY = std::clamp(cellsY, 1, n);
        actualX = std::clamp(cellsX, 1, ceilDiv(n, primary));
    }
    glm::vec2 required(actualX * mCellSize.x + (actualX - 1) * mSpacing.x,
                       actualY * mCellSize.y + (actualY - 1) * mSpacing.y);
    float start = StartOffset(axis, required[axis]);
    // The corner value is read as two bits: the remainder mirrors columns, the quotient mirrors
    // rows. In a block 3 wide and 2 high, child 4 sits at column 1, row 1; mirroring both ways
    // puts it at column 1, row 0.
    int cornerX = static_cast<int>(mStartCorner) % 2, cornerY = static_cast<int>(mStartCorner) / 2;
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (mStartAxis == Axis::Horizontal) {
            px = i % primary;
            py = i / primary;
        } else {
            py = i % primary;
            px = i / primary;
        }
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        int index = axis == 0 ? px : py;
        SetChildAlongAxis(children[i], axis, start + (mCellSize[axis] + mSpacing[axis]) * index, mCellSize[axis], true);
    }
}

// Index 0 is the horizontal fit and 1 the vertical, matching the axis numbers the pass uses.
void ContentSizeFitter::SetHorizontalFit(Fit f) {
    if (f == mFit[0]) return;
    mFit[0] = f;
    LayoutRebuilder::MarkLayoutForRebuild(GetNode());
}
void ContentSizeFitter::SetVerticalFit(Fit f) {
    if (f == mFit[1]) return;
    mFit[1] = f;
    LayoutRebuilder::MarkLayoutForRebuild(GetNode());
}
void ContentSizeFitter::OnEnable() { LayoutRebuilder::MarkLayoutForRebuild(GetNode()); }
void ContentSizeFitter::OnDisable() {
    // The rect keeps the size the fitter last gave it unless a group around it sets another.
    if (Node* n = GetNode()) LayoutRebuilder::MarkLayoutForRebuild(n->GetParent());
}

}  // namespace hearth::engine
