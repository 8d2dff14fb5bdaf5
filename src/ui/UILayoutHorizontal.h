#pragma once
// One row of items that scrolls horizontally; items and content anchored at the left middle.
// Step: cellWidth + spacing (canvas units). Owned by its node; main thread only.
#include "ui/UILayout.h"

namespace hearth {

class UILayoutHorizontal : public UILayout {
public:
    float spacing = 0.0f;
    float cellWidth = 100.0f;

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
    float Step() const { return cellWidth + spacing; }
};

}  // namespace hearth
