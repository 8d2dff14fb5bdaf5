#pragma once
// A grid of rowLimit rows that scrolls horizontally, filled column by column (the index runs
// down the rows of a column); items and content anchored at the top left. Canvas units.
// Owned by its node; main thread only.
#include <glm/vec2.hpp>

#include "ui/UILayout.h"

namespace hearth {

class UILayoutHorizontalTiled : public UILayout {
public:
    glm::vec2 spacing{0.0f};
    float cellWidth = 100.0f;
    float cellHeight = 100.0f;
    int rowLimit = 2;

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
    float Columns() const;  // ceil(N / limit), in floating point
    void Window(bool refreshing);
};

}  // namespace hearth
