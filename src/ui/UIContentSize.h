#pragma once
// Sizes a container rect (targetRect) to the summed size of the child rects registered with it:
// Caculate sets its height to the sum of the heights of the active children plus heigthOffset
// (at least firstHight when elideFirst is on) and, when elideWidth is on, its width to the sum
// of their widths plus widthOffset. Resetting zeroes both offsets and points targetRect back at
// the rect it held when first active (startRect). A missing targetRect at first activation logs
// "Parent Is Null". Units: canvas units. Owned by its node; main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace hearth::engine {
class UIRect;
}

namespace hearth {

class UIContentSize : public engine::Component {
public:
    engine::WeakRef<engine::UIRect> targetRect;
    std::vector<engine::WeakRef<engine::UIRect>> childRect;
    float heigthOffset = 0.0f;
    float widthOffset = 0.0f;
    bool elideWidth = false;
    float firstHight = 0.0f;
    bool elideFirst = false;
    engine::WeakRef<engine::UIRect> startRect;

    void AddRect(engine::UIRect* rect);
    void Caculate();
    void Resetting();

    void OnStart() override;
};

}  // namespace hearth
