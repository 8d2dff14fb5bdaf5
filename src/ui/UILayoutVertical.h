#pragma once
// One column of items that scrolls vertically; items and content anchored at the top centre.
// Step: cellHeight + spacing (canvas units). Owned by its node; main thread only.
#include "ui/UILayout.h"

namespace hearth {

class UILayoutVertical : public UILayout {
public:
    float spacing = 0.0f;
    float cellHeight = 100.0f;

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
    float Step() const { return cellHeight + spacing; }
};

}  // namespace hearth
