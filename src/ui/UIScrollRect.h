#pragma once
// The engine's scroll view with one more operation: a jump to a normalized position on one axis.
// Owned by its node; main thread only.
#include <cstdint>

#include "engine/ScrollView.h"

namespace hearth {

class UIScrollRect : public engine::ScrollView {
public:
    // Sets the normalized position (0..1) on `axis` (0 horizontal, 1 vertical), then measures
    // the content again. Another axis logs an error and changes nothing.
    void SetPosition(float value, std::int32_t axis);
};

}  // namespace hearth
