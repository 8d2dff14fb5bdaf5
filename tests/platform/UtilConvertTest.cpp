// Util's conversions, random numbers, string insertion and wall-clock time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Util.h"

namespace hearth {
namespace {

TEST(UtilConvertTest, IntRoundsTiesToEven) {
    struct Case {
        double in;
        std::int32_t out;
    };
    const std::vector<Case> cases = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {-0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {2.5001, 3},
        {7.0, 7},
        {2147483647.4, 2147483647},
        {-2147483648.5, -2147483648},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::Int(c.in), c.out) << c.in;
    EXPECT_EQ(Util::Long(2.5), 2);
    EXPECT_EQ(Util::Long(-3.5), -4);
    EXPECT_EQ(Util::Long(1e15 + 0.5), 1000000000000000LL);
}

TEST(UtilConvertTest, NumericTexts) {
    struct Case {
        const char* in;
        std::int64_t out;
    };
    const std::vector<Case> cases = {
        {"42", 42}, {" -7 ", -7}, {"+5", 5}, {"2.5", 2}, {"3.5", 4}, {"1e2", 100}, {"\t0\r\n", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Util::Int(c.in), c.out) << c.in;
        EXPECT_EQ(Util::Long(c.in), c.out) << c.in;
    }
    // Integers written as such convert exactly, beyond what a double holds.
    EXPECT_EQ(Util::Long("9007199254740993"), 9007199254740993LL);
    EXPECT_EQ(Util::Long("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FLOAT_EQ(Util::Float("0.125"), 0.12f);
    EXPECT_FLOAT_EQ(Util::Float(" 3 "), 3.0f);
}

TEST(UtilConvertTest, ConversionFailuresThrowInsteadOfGivingAWrongNumber) {
    for (const char* text : {"abc", "", "   ", "12abc", "nan", "inf", "+-1", "1,5", "0x10"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Util::Int(text), std::invalid_argument);
        EXPECT_THROW(Util::Long(text), std::invalid_argument);
        EXPECT_THROW(Util::Float(text), std::invalid_argument);
    }
    EXPECT_THROW(Util::Int("2147483648"), std::out_of_range);
    EXPECT_THROW(Util::Int(2147483647.5), std::out_of_range);  // rounds to 2^31
    EXPECT_THROW(Util::Int(std::int64_t{1} << 40), std::out_of_range);
    EXPECT_THROW(Util::Int(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(Util::Long(9.3e18), std::out_of_range);
    EXPECT_THROW(Util::Long("9223372036854775808"), std::out_of_range);
    EXPECT_THROW(Util::Long(std::numeric_limits<std::uint64_t>::max()), std::out_of_range);
    EXPECT_THROW(Util::Float(1e39), std::out_of_range);
    EXPECT_EQ(Util::Int(true), 1);
    EXPECT_EQ(Util::Long(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int64_t>::max());
}

TEST(UtilConvertTest, FloatRoundsToTwoDecimalsTiesToEven) {
    struct Case {
        double in;
        float out;
    };
    const std::vector<Case> cases = {
        {2.5, 2.5f},      {3.14159, 3.14f}, {0.125, 0.12f}, {0.375, 0.38f},
        {-0.125, -0.12f}, {1.005, 1.0f},  // as a float 1.005 is 1.00499999..., below the tie
        {2.675, 2.67f},   {10.0, 10.0f},    {0.001, 0.0f},  {123456.789, 123456.79f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Util::Float(c.in), c.out) << c.in;
    EXPECT_FLOAT_EQ(Util::Float(7), 7.0f);
}

TEST(UtilConvertTest, RandomRanges) {
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(Util::RandomInt(3, 4), 3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Util::RandomInt(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Util::RandomInt(5, 5), 5);
    EXPECT_EQ(Util::RandomInt(9, 2), 9);
    bool varied = false;
    for (int i = 0; i < 1000; ++i) {
        float v = Util::Random(1.0f, 2.0f);
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 2.0f);
        varied |= v != Util::Random(1.0f, 2.0f);
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(Util::Random(3.0f, 3.0f), 3.0f);
    float wide = Util::Random(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isfinite(wide));
}

TEST(UtilConvertTest, StrInsertBeforeCharacterIndex) {
    struct Case {
        int index;
        const char* value;
        const char* insert;
        const char* out;
    };
    const std::vector<Case> cases = {
        {0, "abc", "X", "Xabc"},   {3, "abc", "X", "abcX"},   {1, "abc", "XY", "aXYbc"}, {0, "", "x", "x"},
        {1, "日本", "-", "日-本"}, {2, "日本", "!", "日本!"}, {2, "aé b", "_", "aé_ b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Util::StrInsert(c.index, c.value, c.insert), c.out) << c.index << " " << c.value;
    EXPECT_THROW(Util::StrInsert(-1, "abc", "X"), std::out_of_range);
    EXPECT_THROW(Util::StrInsert(4, "abc", "X"), std::out_of_range);
    EXPECT_THROW(Util::StrInsert(3, "日本", "X"), std::out_of_range);
}

TEST(UtilConvertTest, GetTimeIsUtcMillisecondsInAnyTimeZone) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
        std::int64_t now = Util::GetTime();
        std::int64_t after = (static_cast<std::int64_t>(std::time(nullptr)) + 1) * 1000;
        EXPECT_GE(now, before);
        EXPECT_LT(now, after);
        EXPECT_NEAR(Util::GetTimestamp(), static_cast<double>(now), 1000.0);
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace hearth
