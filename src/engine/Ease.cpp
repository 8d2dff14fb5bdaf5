#include "engine/Ease.h"

#include <cmath>
#include <numbers>

namespace hearth::engine {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double BACK = 1.70158;                 // overshoot of about 10%
constexpr double BACK_IN_OUT = BACK * 1.525;     // the same overshoot over each half
constexpr double ELASTIC = 2 * PI / 3;           // period 0.3
constexpr double ELASTIC_IN_OUT = 2 * PI / 4.5;  // period 0.45
constexpr double BOUNCE = 7.5625;
constexpr double BOUNCE_SPAN = 2.75;

constexpr const char* NAMES[EASE_COUNT] = {
    "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",  "InOutCubic", "InQuart",    "OutQuart",     "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
    "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",       "OutCirc",    "InOutCirc", "InBack",      "OutBack",
    "InOutBack", "InElastic",  "OutElastic", "InOutElastic", "InBounce",   "OutBounce", "InOutBounce",
};

double OutBounce(double t) {
    if (t < 1 / BOUNCE_SPAN) return BOUNCE * t * t;
    if (t < 2 / BOUNCE_SPAN) {
        t -= 1.5 / BOUNCE_SPAN;
        return BOUNCE * t * t + 0.75;
    }
    if (t < 2.5 / BOUNCE_SPAN) {
        t -= 2.25 / BOUNCE_SPAN;
        return BOUNCE * t * t + 0.9375;
    }
    t -= 2.625 / BOUNCE_SPAN;
    return BOUNCE * t * t + 0.984375;
}

// In, out and in-out of the power curves t^n.
double InPow(double t, int n) { return std::pow(t, n); }
double OutPow(double t, int n) { return 1 - std::pow(1 - t, n); }
double InOutPow(double t, int n) {
    return t < 0.5 ? std::pow(2.0, n - 1) * std::pow(t, n) : 1 - std::pow(-2 * t + 2, n) / 2;
}

}  // namespace

double EaseValue(Ease ease, double t) {
    if (!(t > 0)) t = 0;  // NaN reads as the start
    if (t > 1) t = 1;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * PI / 2);
    case Ease::OutSine: return std::sin(t * PI / 2);
    case Ease::InOutSine: return -(std::cos(PI * t) - 1) / 2;
    case Ease::InQuad: return InPow(t, 2);
    case Ease::OutQuad: return OutPow(t, 2);
    case Ease::InOutQuad: return InOutPow(t, 2);
    case Ease::InCubic: return InPow(t, 3);
    case Ease::OutCubic: return OutPow(t, 3);
    case Ease::InOutCubic: return InOutPow(t, 3);
    case Ease::InQuart: return InPow(t, 4);
    case Ease::OutQuart: return OutPow(t, 4);
    case Ease::InOutQuart: return InOutPow(t, 4);
    case Ease::InQuint: return InPow(t, 5);
    case Ease::OutQuint: return OutPow(t, 5);
    case Ease::InOutQuint: return InOutPow(t, 5);
    // The exponential curves never reach their ends by themselves: pin them.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0, -10 * t);
    case Ease::InOutExpo:
        if (t == 0 || t == 1) return t;
        return t < 0.5 ? std::pow(2.0, 20 * t - 10) / 2 : (2 - std::pow(2.0, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
        return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InBack: return (BACK + 1) * t * t * t - BACK * t * t;
    case Ease::OutBack: return 1 + (BACK + 1) * std::pow(t - 1, 3) + BACK * std::pow(t - 1, 2);
    case Ease::InOutBack:
        return t < 0.5 ? (std::pow(2 * t, 2) * ((BACK_IN_OUT + 1) * 2 * t - BACK_IN_OUT)) / 2
                       : (std::pow(2 * t - 2, 2) * ((BACK_IN_OUT + 1) * (2 * t - 2) + BACK_IN_OUT) + 2) / 2;
    case Ease::InElastic:
        if (t == 0 || t == 1) return t;
        return -std::pow(2.0, 10 * t - 10) * std::sin((10 * t - 10.75) * ELASTIC);
    case Ease::OutElastic:
        if (t == 0 || t == 1) return t;
        return std::pow(2.0, -10 * t) * std::sin((10 * t - 0.75) * ELASTIC) + 1;
    case Ease::InOutElastic:
        if (t == 0 || t == 1) return t;
        return t < 0.5 ? -(std::pow(2.0, 20 * t - 10) * std::sin((20 * t - 11.125) * ELASTIC_IN_OUT)) / 2
                       : (std::pow(2.0, -20 * t + 10) * std::sin((20 * t - 11.125) * ELASTIC_IN_OUT)) / 2 + 1;
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

const char* EaseName(Ease ease) {
    int i = static_cast<int>(ease);
    return i >= 0 && i < EASE_COUNT ? NAMES[i] : "Linear";
}

std::optional<Ease> EaseFromName(std::string_view name) {
    for (int i = 0; i < EASE_COUNT; ++i)
        if (name == NAMES[i]) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace hearth::engine
