#pragma once
// Inner margins of a UI rect in whole canvas units: left, right, top, bottom. A plain value:
// copied on assignment, and Lua reads a copy.
namespace hearth::engine {

struct Padding {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    bool operator==(const Padding&) const = default;
};

}  // namespace hearth::engine
