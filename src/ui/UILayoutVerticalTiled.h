#pragma once
// A grid of columnLimit columns that scrolls vertically, filled row by row (the index runs
// across the columns of a row); items and content anchored at the top left. Canvas units.
// Owned by its node; main thread only.
#include <glm/vec2.hpp>

#include "ui/UILayout.h"

namespace hearth {

class UILayoutVerticalTiled : public UILayout {
public:
    glm::vec2 spacing{0.0f};
    float cellWidth = 100.0f;
    float cellHeight = 100.0f;
    int columnLimit = 2;

    void OnStart() override;

protected:
    int CalculateChindrenCount() override;
    int CalculateIndex(glm::vec2 pos) override;
    float CalculateExtents() override;
    void CalculateBounds() override;
    void UpdateContent() override;
    void ResetContent() override;
    void RefreshContent() override;

private:
    float RowStep() const { return cellHeight + spacing.y; }
    float ColumnStep() const { return cellWidth + spacing.x; }
    float WindowExtents() const;  // the window test's extents, in floating point
    float Rows() const;           // ceil(N / limit), in floating point
    // The window test of a scroll movement; a refresh moves without binding.
    void Window(bool refreshing);
};

}  // namespace hearth
