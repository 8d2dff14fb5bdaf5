#pragma once
// What the preload view shows: a status label and a progress of 0..1 that fills the bar; a
// negative progress means there is no progress to show (label alone, empty bar). Plain value
// type, sent by value as the body of "UpdateProgress".
#include <string>

namespace hearth {

class PreloadViewData {
public:
    std::string label;
    float progress = 0.0f;

    PreloadViewData() = default;
    PreloadViewData(std::string label, float progress) : label(std::move(label)), progress(progress) {}
};

}  // namespace hearth
