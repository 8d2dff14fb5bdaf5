#pragma once
// Easing curves for tweens: the standard Penner set, each mapping the fraction of a tween's
// duration that has passed (t, 0..1) to the fraction of the way from its start value to its end
// value. Every curve is 0 at t = 0 and 1 at t = 1; Back and Elastic overshoot in between.
// Pure functions, usable from any thread.
#include <optional>
#include <string_view>

namespace hearth::engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int EASE_COUNT = static_cast<int>(Ease::InOutBounce) + 1;

// The eased fraction for t (clamped to 0..1).
double EaseValue(Ease ease, double t);

// "OutSine" for Ease::OutSine; names are the enumerator names, as scripts spell them.
const char* EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace hearth::engine
