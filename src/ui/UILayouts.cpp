// The four list layouts: pool size, index, extents, content size, placement and the window
// test of each. Integer division and remainder truncate; trunc converts toward zero.
#include <cmath>
#include <cstdlib>

#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/UIRect.h"
#include "ui/UILayoutHorizontal.h"
#include "ui/UILayoutHorizontalTiled.h"
#include "ui/UILayoutVertical.h"
#include "ui/UILayoutVerticalTiled.h"

namespace hearth {

using engine::UIRect;

namespace {

// Rows run down to negative y and columns run to positive x. Each layout uses one of these points
// for both content and items, as anchor and as pivot, which is what makes an item's anchored
// position comparable with CalculateCenter.
const glm::vec2 TOP_CENTRE(0.5f, 1.0f);
const glm::vec2 LEFT_MIDDLE(0.0f, 0.5f);
const glm::vec2 TOP_LEFT(0.0f, 1.0f);

int Trunc(float v) { return static_cast<int>(std::trunc(v)); }

// The scroll view's axes and the content's anchors and pivot, fixed when the layout starts.
void FixAxesAndAnchors(engine::ScrollView* scroll, UIRect* content, bool vertical, glm::vec2 anchor) {
    if (scroll) {
        scroll->horizontal = !vertical;
        scroll->vertical = vertical;
    }
    if (content) {
        content->SetAnchorMin(anchor);
        content->SetAnchorMax(anchor);
        content->SetPivot(anchor);
    }
}

// The content back at its start on one axis (the other kept), and the scroll view at rest.
void ScrollToStart(engine::ScrollView* scroll, UIRect* content, int axis) {
    if (content) {
        glm::vec2 p = content->GetAnchoredPosition();
        p[axis] = 0.0f;
        content->SetAnchoredPosition(p);
    }
    // Without the stop, leftover scroll movement could carry the content away from the start
    // again.
    if (scroll) scroll->StopMovement();
}

// ceil(view / step) + 1 rows or columns, 0 (with an error line) for a step that is not positive.
template <class L>
int Lines(L& layout, float view, float step, const char* what) {
    // Written as a negation so that NaN is refused as well as zero and negative steps. With no
    // items in the pool, the index divisions by the step are not reached.
    if (!(step > 0.0f)) {
        layout.Complain(std::string("the ") + what + " step must be positive; no items are made");
        return 0;
    }
    // The extra line covers the partly visible one at each end while scrolling: a view of 450 with
    // step 100 gives ceil(4.5) + 1 = 6, and a view of 400 gives 5.
    return static_cast<int>(std::ceil(view / step)) + 1;
}

}  // namespace

// --- UILayoutVertical ---------------------------------------------------------------------------

void UILayoutVertical::OnStart() {
    // StartBase must come first, because it sets the references behind Scroll() and Content();
    // before it both are null and FixAxesAndAnchors would skip them.
    StartBase();
    FixAxesAndAnchors(Scroll(), Content(), true, TOP_CENTRE);
}

int UILayoutVertical::CalculateChindrenCount() { return Lines(*this, ViewSize().y, Step(), "cell"); }

// Truncation absorbs a top padding smaller than one step: with step 100 and padding 10, item 2
// sits at y = -210, and trunc(-2.1) gives 2 after abs.
int UILayoutVertical::CalculateIndex(glm::vec2 pos) { return std::abs(Trunc(pos.y / Step())); }

// Half the height of the whole pool: 6 items of step 100 give 300, so an item wraps by 600.
float UILayoutVertical::CalculateExtents() { return Step() * 0.5f * static_cast<float>(ItemCount()); }

void UILayoutVertical::CalculateBounds() {
    // The last item has no gap after it, so one spacing is taken off: 20 items of 100 with spacing
    // 10 and no padding need 20 * 110 - 10 = 2190.
    if (UIRect* content = Content())
        content->SetSizeWithCurrentAnchors(1, Step() * static_cast<float>(mDataCount) +
                                                  static_cast<float>(padding.top + padding.bottom) - spacing);
}

void UILayoutVertical::ResetContent() {
    ForEachItem([&](UIRect* item, int i) {
        // Pool slot i starts as data index i. Slots at or past N are placed too, but UpdateItem
        // does not bind them.
        Place(i, item, TOP_CENTRE,
              {static_cast<float>(padding.left), -Step() * static_cast<float>(i) - static_cast<float>(padding.top)});
        UpdateItem(item, i);
    });
    ScrollToStart(Scroll(), Content(), 1);
}

void UILayoutVertical::UpdateContent() {
    const float e = CalculateExtents(), c = CalculateCenter().y, step = Step();
    // The position one step after the last item, without padding. It is exclusive: with step 100
    // and N = 20, y = -2000 would already be index 20.
    const float end = -step * static_cast<float>(mDataCount);
    ForEachItem([&](UIRect* item, int i) {
        glm::vec2 p = item->GetAnchoredPosition();
        // Distance from the window's centre to the centre of the item's cell; the item's pivot is
        // its top edge, hence the half step. In a view of 500 scrolled by 120, c is -370, so an
        // item at y = 0 has d = 320, which is past the extents of 300 for a pool of 6.
        const float d = p.y - c - step / 2.0f;
        int k = SpansOutside(d, e);
        if (k == 0) return;
        // The item is below the window and moves up. Spans are taken off until y no longer passes
        // 0, so a long jump still lands on a valid place; at k = 0 the item stays where it is.
        if (d < -e) {
            while (k > 0 && p.y + 2.0f * e * static_cast<float>(k) > 0.0f) --k;
            if (k == 0) return;
            p.y += 2.0f * e * static_cast<float>(k);
        } else {
            while (k > 0 && !(p.y - 2.0f * e * static_cast<float>(k) > end)) --k;
            if (k == 0) return;
            // Moving down, the item from the example above goes from 0 to -600, becomes index 6
            // and reaches onUpdate as 7.
            p.y -= 2.0f * e * static_cast<float>(k);
        }
        MoveItem(i, item, p);
        UpdateItem(item, CalculateIndex(p));
    });
}

void UILayoutVertical::RefreshContent() {
    const float span = Step() * static_cast<float>(ItemCount());
    ForEachItem([&](UIRect* item, int i) {
        glm::vec2 p = item->GetAnchoredPosition();
        int index = CalculateIndex(p);
        // Once N has shrunk, an active item can lie past the end. It moves back one span: with a
        // pool of 6, step 100 and N = 10, an item at -1200 (index 12) goes to -600 (index 6). An
        // index still past N is not bound.
        if (index >= mDataCount && item->GetNode()->IsActiveSelf()) {
            p.y += span;
            MoveItem(i, item, p);
            index = CalculateIndex(p);
        }
        UpdateItem(item, index);
    });
}

// --- UILayoutHorizontal -------------------------------------------------------------------------

void UILayoutHorizontal::OnStart() {
    StartBase();
    FixAxesAndAnchors(Scroll(), Content(), false, LEFT_MIDDLE);
}

int UILayoutHorizontal::CalculateChindrenCount() { return Lines(*this, ViewSize().x, Step(), "cell"); }

// Positions grow to the right, so with step 100 and left padding 10, item 2 at x = 210 gives index
// 2.
int UILayoutHorizontal::CalculateIndex(glm::vec2 pos) { return std::abs(Trunc(pos.x / Step())); }

float UILayoutHorizontal::CalculateExtents() { return Step() * 0.5f * static_cast<float>(ItemCount()); }

void UILayoutHorizontal::CalculateBounds() {
    if (UIRect* content = Content())
        content->SetSizeWithCurrentAnchors(0, Step() * static_cast<float>(mDataCount) +
                                                  static_cast<float>(padding.left + padding.right) - spacing);
}

void UILayoutHorizontal::ResetContent() {
    ForEachItem([&](UIRect* item, int i) {
        // With the left-middle anchor, padding.top shifts the row down from the content's middle
        // line, not from its top edge.
        Place(i, item, LEFT_MIDDLE,
              {Step() * static_cast<float>(i) + static_cast<float>(padding.left), -static_cast<float>(padding.top)});
        UpdateItem(item, i);
    });
    ScrollToStart(Scroll(), Content(), 0);
}

void UILayoutHorizontal::UpdateContent() {
    const float e = CalculateExtents(), c = CalculateCenter().x, step = Step();
    // Exclusive, as in the vertical layout: an item at x = end would have index N.
    const float end = step * static_cast<float>(mDataCount);
    ForEachItem([&](UIRect* item, int i) {
        glm::vec2 p = item->GetAnchoredPosition();
        // The pivot is the item's left edge, so half a step is added to reach its centre. Signs
        // are mirrored from the vertical layout: d above e means the item is to the right of the
        // window and has to move left.
        const float d = step / 2.0f + (p.x - c);
        int k = SpansOutside(d, e);
        if (k == 0) return;
        // Moving left may end exactly at x = 0, the place of index 0, but not before it.
        if (d > e) {
            while (k > 0 && !(p.x - 2.0f * e * static_cast<float>(k) >= 0.0f)) --k;
            if (k == 0) return;
            p.x -= 2.0f * e * static_cast<float>(k);
        } else {
            while (k > 0 && !(p.x + 2.0f * e * static_cast<float>(k) < end)) --k;
            if (k == 0) return;
            // An item at x = 0 in a pool of 6 with step 100 goes to 600 and becomes index 6,
            // provided 600 is below end.
            p.x += 2.0f * e * static_cast<float>(k);
        }
        MoveItem(i, item, p);
        UpdateItem(item, CalculateIndex(p));
    });
}

void UILayoutHorizontal::RefreshContent() {
    const float span = Step() * static_cast<float>(ItemCount());
    ForEachItem([&](UIRect* item, int i) {
        glm::vec2 p = item->GetAnchoredPosition();
        int index = CalculateIndex(p);
        // Items past a reduced N go back one span to the left. Inactive ones are surplus slots
        // switched off by Cull, so they stay put.
        if (index >= mDataCount && item->GetNode()->IsActiveSelf()) {
            p.x -= span;
            MoveItem(i, item, p);
            index = CalculateIndex(p);
        }
        UpdateItem(item, index);
    });
}

// --- UILayoutVerticalTiled ----------------------------------------------------------------------

void UILayoutVerticalTiled::OnStart() {
    StartBase();
    FixAxesAndAnchors(Scroll(), Content(), true, TOP_LEFT);
}

int UILayoutVerticalTiled::CalculateChindrenCount() {
    if (columnLimit < 1) {
        Complain("columnLimit must be at least 1; no items are made");
        return 0;
    }
    // The pool is built in whole rows: 3 columns in a view of 450 with row step 100 make 3 * 6 =
    // 18 items.
    return columnLimit * Lines(*this, ViewSize().y, RowStep(), "row");
}

int UILayoutVerticalTiled::CalculateIndex(glm::vec2 pos) {
    // Column plus row times columnLimit: with steps of 100 and 3 columns, (210, -300) is column 2
    // in row 3, so index 11.
    return Trunc(pos.x / ColumnStep()) + std::abs(Trunc(pos.y / RowStep())) * columnLimit;
}

float UILayoutVerticalTiled::CalculateExtents() {
    // Integer division counts full rows only: 18 items with columnLimit 4 count as 4 rows, giving
    // 200 at row step 100, where WindowExtents gives 225 for 4.5 rows.
    return columnLimit < 1 ? 0.0f : RowStep() * 0.5f * static_cast<float>(ItemCount() / columnLimit);
}

float UILayoutVerticalTiled::WindowExtents() const {
    return columnLimit < 1 ? 0.0f
                           : RowStep() * static_cast<float>(ItemCount()) * 0.5f / static_cast<float>(columnLimit);
}

float UILayoutVerticalTiled::Rows() const {
    // A partly filled last row counts as a row: N = 10 with 3 columns gives 4.
    return columnLimit < 1 ? 0.0f : std::ceil(static_cast<float>(mDataCount) / static_cast<float>(columnLimit));
}

void UILayoutVerticalTiled::CalculateBounds() {
    UIRect* content = Content();
    if (!content) return;
    // The width depends on columnLimit alone, so it stays the same for a short or empty list; only
    // the height follows N.
    content->SetSizeWithCurrentAnchors(0, ColumnStep() * static_cast<float>(columnLimit) +
                                              static_cast<float>(padding.left + padding.right) - spacing.x);
    content->SetSizeWithCurrentAnchors(1, RowStep() * Rows() + static_cast<float>(padding.top + padding.bottom) -
                                              spacing.y);
}

void UILayoutVerticalTiled::ResetContent() {
    // Guards the remainder and the division by columnLimit below.
    if (columnLimit < 1) return;
    ForEachItem([&](UIRect* item, int i) {
        // Slot 7 with 3 columns goes to column 7 % 3 = 1 and row 7 / 3 = 2.
        Place(i, item, TOP_LEFT,
              {ColumnStep() * static_cast<float>(i % columnLimit) + static_cast<float>(padding.left),
               -RowStep() * static_cast<float>(i / columnLimit) - static_cast<float>(padding.top)});
        UpdateItem(item, i);
    });
    ScrollToStart(Scroll(), Content(), 1);
}

// Forward moves need the index below N: at the new position when scrolling, at the item's
// current position when refreshing.
void UILayoutVerticalTiled::Window(bool refreshing) {
    const float e = WindowExtents(), c = CalculateCenter().y, row = RowStep();
    const float end = -row * Rows();
    ForEachItem([&](UIRect* item, int i) {
        glm::vec2 p = item->GetAnchoredPosition();
        const float d = p.y - c - row / 2.0f;
        int k = SpansOutside(d, e);
        if (k == 0) return;
        // Keeps x, so an item stays in its column when it wraps. p is captured by reference, so
        // this must not be called after p has been reassigned.
        auto at = [&](int spans) {
            return glm::vec2(p.x, p.y + (d < -e ? 2.0f : -2.0f) * e * static_cast<float>(spans));
        };
        if (d < -e) {
            while (k > 0 && at(k).y > 0.0f) --k;
        } else {
            // The y test alone would let items into the empty cells of the last row: with N = 10
            // and 3 columns, column 1 of row 3 is index 10 and is refused when scrolling. A
            // refresh may put an item there, and RefreshContent then pulls it back.
            const bool currentBelowN = CalculateIndex(p) < mDataCount;
            while (k > 0 && !(at(k).y > end && (refreshing ? currentBelowN : CalculateIndex(at(k)) < mDataCount))) --k;
        }
        if (k == 0) return;
        p = at(k);
        MoveItem(i, item, p);
        if (!refreshing) UpdateItem(item, CalculateIndex(p));
    });
}

void UILayoutVerticalTiled::UpdateContent() { Window(false); }

void UILayoutVerticalTiled::RefreshContent() {
    // The window test only moves items here; the loop below binds them once, at their final index.
    Window(true);
    const float span = 2.0f * WindowExtents();
    ForEachItem([&](UIRect* item, int i) {
        glm::vec2 p = item->GetAnchoredPosition();
        int index = CalculateIndex(p);
        // Active items past N go back up by one pool span, keeping their column.
        if (index >= mDataCount && item->GetNode()->IsActiveSelf()) {
            p.y += span;
            MoveItem(i, item, p);
            index = CalculateIndex(p);
        }
        UpdateItem(item, index);
    });
}

// --- UILayoutHorizontalTiled --------------------------------------------------------------------

void UILayoutHorizontalTiled::OnStart() {
    StartBase();
    FixAxesAndAnchors(Scroll(), Content(), false, TOP_LEFT);
}

int UILayoutHorizontalTiled::CalculateChindrenCount() {
    if (rowLimit < 1) {
        Complain("rowLimit must be at least 1; no items are made");
        return 0;
    }
    return rowLimit * Lines(*this, ViewSize().x, ColumnStep(), "column");
}

int UILayoutHorizontalTiled::CalculateIndex(glm::vec2 pos) {
    // Row plus column times rowLimit: with steps of 100 and 2 rows, (300, -100) is row 1 in column
    // 3, so index 7.
    return std::abs(Trunc(pos.y / RowStep())) + Trunc(pos.x / ColumnStep()) * rowLimit;
}

float UILayoutHorizontalTiled::CalculateExtents() {
    // Window and RefreshContent both use this value, and the integer division keeps their span at
    // a whole number of columns: 12 items in 2 rows with column step 100 give 300, a span of 600.
    return rowLimit < 1 ? 0.0f : ColumnStep() * 0.5f * static_cast<float>(ItemCount() / rowLimit);
}

float UILayoutHorizontalTiled::Columns() const {
    return rowLimit < 1 ? 0.0f : std::ceil(static_cast<float>(mDataCount) / static_cast<float>(rowLimit));
}

void UILayoutHorizontalTiled::CalculateBounds() {
    UIRect* content = Content();
    if (!content) return;
    // Here the width follows N through Columns() and the height is fixed by rowLimit.
    content->SetSizeWithCurrentAnchors(0, ColumnStep() * Columns() + static_cast<float>(padding.left + padding.right) -
                                              spacing.x);
    content->SetSizeWithCurrentAnchors(1, RowStep() * static_cast<float>(rowLimit) +
                                              static_cast<float>(padding.top + padding.bottom) - spacing.y);
}

void UILayoutHorizontalTiled::ResetContent() {
    if (rowLimit < 1) return;
    ForEachItem([&](UIRect* item, int i) {
        // The index runs down a column first: slot 5 with 2 rows goes to column 5 / 2 = 2 and row
        // 5 % 2 = 1.
        Place(i, item, TOP_LEFT,
              {ColumnStep() * static_cast<float>(i / rowLimit) + static_cast<float>(padding.left),
               -RowStep() * static_cast<float>(i % rowLimit) - static_cast<float>(padding.top)});
        UpdateItem(item, i);
    });
    ScrollToStart(Scroll(), Content(), 0);
}

// Forward moves need the index at the new position below N, when scrolling and when refreshing.
void UILayoutHorizontalTiled::Window(bool refreshing) {
    const float e = CalculateExtents(), c = CalculateCenter().x, column = ColumnStep();
    const float end = column * Columns();
    ForEachItem([&](UIRect* item, int i) {
        glm::vec2 p = item->GetAnchoredPosition();
        const float d = column / 2.0f + (p.x - c);
        int k = SpansOutside(d, e);
        if (k == 0) return;
        // Keeps y, so an item stays in its row. The direction comes from d, which is fixed before
        // p changes.
        auto at = [&](int spans) {
            return glm::vec2(p.x + (d > e ? -2.0f : 2.0f) * e * static_cast<float>(spans), p.y);
        };
        // To the right of the window, the move goes left and may not pass x = 0. To the left of
        // it, the index test also guards the last column: with N = 7 and 2 rows, row 1 of column 3
        // is index 7 and stays unused.
        if (d > e) {
            while (k > 0 && !(at(k).x >= 0.0f)) --k;
        } else {
            while (k > 0 && !(at(k).x < end && CalculateIndex(at(k)) < mDataCount)) --k;
        }
        if (k == 0) return;
        p = at(k);
        MoveItem(i, item, p);
        if (!refreshing) UpdateItem(item, CalculateIndex(p));
    });
}

void UILayoutHorizontalTiled::UpdateContent() { Window(false); }

void UILayoutHorizontalTiled::RefreshContent() {
    // Moves first without binding, so the loop below calls onUpdate at most once for an item.
    Window(true);
    const float span = 2.0f * CalculateExtents();
    ForEachItem([&](UIRect* item, int i) {
        glm::vec2 p = item->GetAnchoredPosition();
        int index = CalculateIndex(p);
        // One span back to the left for active items past N; UpdateItem skips those whose index is
        // still too high.
        if (index >= mDataCount && item->GetNode()->IsActiveSelf()) {
            p.x -= span;
            MoveItem(i, item, p);
            index = CalculateIndex(p);
        }
        UpdateItem(item, index);
    });
}

}  // namespace hearth
