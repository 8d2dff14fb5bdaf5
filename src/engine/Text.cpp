/*
 * Maps text anchors to their names and back through one table indexed by the enumerator's value.
 */
#include "engine/Text.h"

namespace hearth::engine {

namespace {
// Must keep TextAnchor's order: LowerLeft is 6 and reads entry 6.
constexpr const char* ANCHOR_NAMES[] = {
    "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight",
};
}  // namespace

const char* TextAnchorName(TextAnchor anchor) { return ANCHOR_NAMES[static_cast<int>(anchor)]; }

std::optional<TextAnchor> TextAnchorFromName(std::string_view name) {
    for (int i = 0; i < 9; ++i)
        if (name == ANCHOR_NAMES[i]) return static_cast<TextAnchor>(i);
    return std::nullopt;
}

}  // namespace hearth::engine
