// The easing curves: textbook values at known points, and the identities that tie each curve
// family together (a wrong sign or constant in one formula breaks one of them).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/Ease.h"

using namespace hearth::engine;

namespace {

constexpr double PI = std::numbers::pi;

struct Point {
    Ease ease;
    double t;
    double expected;
};

TEST(EaseTest, CurvesHaveTheirTextbookValuesAtKnownPoints) {
    const Point points[] = {
        {Ease::Linear, 0.3, 0.3},
        {Ease::InSine, 0.5, 1 - std::cos(PI / 4)},
        {Ease::OutSine, 0.5, std::sin(PI / 4)},
        {Ease::InOutSine, 0.25, (1 - std::cos(PI / 4)) / 2},
        {Ease::InQuad, 0.5, 0.25},
        {Ease::OutQuad, 0.5, 0.75},
        {Ease::InOutQuad, 0.25, 0.125},
        {Ease::InOutQuad, 0.75, 0.875},
        {Ease::InCubic, 0.5, 0.125},
        {Ease::OutCubic, 0.5, 0.875},
        {Ease::InOutCubic, 0.25, 0.0625},
        {Ease::InQuart, 0.5, 0.0625},
        {Ease::OutQuart, 0.5, 0.9375},
        {Ease::InOutQuart, 0.25, 0.03125},
        {Ease::InQuint, 0.5, 0.03125},
        {Ease::OutQuint, 0.5, 0.96875},
        {Ease::InOutQuint, 0.25, 0.015625},
        {Ease::InExpo, 0.5, 0.03125},
        {Ease::OutExpo, 0.5, 0.96875},
        {Ease::InOutExpo, 0.25, 0.015625},
        {Ease::InCirc, 0.5, 1 - std::sqrt(0.75)},
        {Ease::OutCirc, 0.5, std::sqrt(0.75)},
        {Ease::InOutCirc, 0.25, (1 - std::sqrt(0.75)) / 2},
        {Ease::InBack, 0.5, 2.70158 * 0.125 - 1.70158 * 0.25},
        {Ease::OutBack, 0.5, 1 - (2.70158 * 0.125 - 1.70158 * 0.25)},
        {Ease::InOutBack, 0.25, 0.25 * (3.5949095 * 0.5 - 2.5949095) / 2},
        // sin of pi/6 and 5pi/6 at the half-way point of the 0.3 period.
        {Ease::InElastic, 0.5, -0.015625},
        {Ease::OutElastic, 0.5, 1.015625},
        {Ease::OutBounce, 1 / 2.75, 1.0},  // first landing
        {Ease::OutBounce, 0.5, 0.765625},
        {Ease::OutBounce, 2.5 / 2.75, 0.984375 + 7.5625 * std::pow(0.125 / 2.75, 2)},
        {Ease::InBounce, 0.5, 0.234375},
        {Ease::InOutBounce, 0.25, 0.1171875},
    };
    for (const Point& p : points)
        EXPECT_NEAR(EaseValue(p.ease, p.t), p.expected, 1e-7) << EaseName(p.ease) << "(" << p.t << ")";
}

TEST(EaseTest, EveryCurveRunsFromZeroToOneAndClampsItsInput) {
    for (int i = 0; i < EASE_COUNT; ++i) {
        Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(EaseValue(e, 0), 0, 1e-12) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, 1), 1, 1e-12) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, -0.5), 0, 1e-12) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, 1.5), 1, 1e-12) << EaseName(e);
    }
}

struct Family {
    Ease in, out, inOut;
    bool inOutJoinsInHalves;  // Back and Elastic use their own constants for the in-out curve
};

TEST(EaseTest, OutMirrorsInAndInOutIsPointSymmetric) {
    const Family families[] = {
        {Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
        {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
        {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
        {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
        {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, true},
        {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
        {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},
        {Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
        {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
        {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(EaseName(f.in));
        for (double t : {0.05, 0.1, 0.3, 0.45, 0.6, 0.85}) {
            EXPECT_NEAR(EaseValue(f.out, t), 1 - EaseValue(f.in, 1 - t), 1e-12) << t;
            EXPECT_NEAR(EaseValue(f.inOut, 1 - t), 1 - EaseValue(f.inOut, t), 1e-12) << t;
            if (f.inOutJoinsInHalves && t < 0.5) {
                EXPECT_NEAR(EaseValue(f.inOut, t), EaseValue(f.in, 2 * t) / 2, 1e-12) << t;
            }
        }
        EXPECT_NEAR(EaseValue(f.inOut, 0.5), 0.5, 1e-12);
    }
}

TEST(EaseTest, NamesAreTheEnumeratorNames) {
    EXPECT_STREQ(EaseName(Ease::Linear), "Linear");
    EXPECT_STREQ(EaseName(Ease::OutSine), "OutSine");
    EXPECT_STREQ(EaseName(Ease::InOutElastic), "InOutElastic");
    EXPECT_STREQ(EaseName(Ease::InOutBounce), "InOutBounce");
    for (int i = 0; i < EASE_COUNT; ++i) {
        Ease e = static_cast<Ease>(i);
        EXPECT_EQ(EaseFromName(EaseName(e)), e);
    }
    EXPECT_FALSE(EaseFromName("outSine").has_value());
    EXPECT_FALSE(EaseFromName("").has_value());
}

}  // namespace
