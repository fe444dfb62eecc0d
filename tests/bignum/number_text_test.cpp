/*
 * Pins the exact texts and values that number formatting, clamped conversions, Japanese numerals,
 * clock texts and easing curves must produce. Most tests walk a table of inputs and expected
 * results, streaming the input into the failure message so that a broken row can be found. The
 * rows favour boundaries: rounding ties, zero, negatives, the ends of the integer types,
 * infinities and NaN. The tests keep no fixture state; the one thing shared is the engine's random
 * generator, which the sign test seeds itself before drawing from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "data/float_extensions.h"
#include "data/int_extensions.h"
#include "foundation/random.h"

namespace {

using zelvint::FloatExtensions;
using zelvint::IntExtensions;
namespace numfmt = zelvint::numfmt;

TEST(NumberFormat, FixedRoundsMidpointsAwayFromZeroAndGroups) {
    struct Case {
        double value;
        int decimals;
        bool grouped;
        const char* want;
    };
    // 2.5 and 0.125 are exact in binary, so they are true ties and go away from zero, where
    // round-half-to-even would give 2 and 0.12. A value that rounds to zero loses its sign (-0.4
    // gives "0"), negative decimals count as none, and infinities and NaN become words without
    // grouping or decimals.
    const std::vector<Case> cases = {
        {2.5, 0, false, "3"},
        {-2.5, 0, false, "-3"},
        {3.5, 0, false, "4"},
        {0.125, 2, false, "0.13"},
        {1.005, 2, false, "1.00"},  // 1.005 is 1.00499… in binary, not a midpoint
        {1234.5, 0, true, "1,235"},
        {1234567.891, 2, true, "1,234,567.89"},
        {-1234567.0, 0, true, "-1,234,567"},
        {999.0, 1, true, "999.0"},
        {-0.4, 0, false, "0"},
        {0.0, 2, false, "0.00"},
        {12.3, -3, false, "12"},
        {std::numeric_limits<double>::infinity(), 1, true, "Infinity"},
        {-std::numeric_limits<double>::infinity(), 1, true, "-Infinity"},
        {std::nan(""), 1, true, "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(numfmt::Fixed(c.value, c.decimals, c.grouped), c.want) << c.value;

    // The width is a minimum number of digits: the minus sign is not counted in it, and longer
    // numbers are not cut.
    EXPECT_EQ(numfmt::Digits(5, 2), "05");
    EXPECT_EQ(numfmt::Digits(-5, 2), "-05");
    EXPECT_EQ(numfmt::Digits(123, 2), "123");
    EXPECT_EQ(numfmt::Digits(7, 3), "007");
    // The smallest int64 has no positive counterpart, so code that negates before formatting would
    // overflow here.
    EXPECT_EQ(numfmt::Digits(std::numeric_limits<int64_t>::min(), 2), "-9223372036854775808");
}

// Casting an out-of-range or NaN double to an integer is undefined behaviour in C++, so these
// helpers must clamp to the nearest limit and turn NaN into 0.
TEST(NumberFormat, ConversionsStayInRange) {
    EXPECT_EQ(numfmt::TruncToInt32(std::nan("")), 0);
    EXPECT_EQ(numfmt::TruncToInt32(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(numfmt::TruncToInt32(-1e20), std::numeric_limits<int32_t>::min());
    // Cut toward zero; a floor would give -3.
    EXPECT_EQ(numfmt::TruncToInt32(-2.9), -2);
    EXPECT_EQ(numfmt::TruncToInt64(1e30), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(numfmt::TruncToUInt64(-5.0), 0u);
    EXPECT_EQ(numfmt::TruncToUInt64(1e30), std::numeric_limits<uint64_t>::max());
}

TEST(IntExtensions, JapaneseNumerals) {
    // Digits are read in groups of four, each followed by 万, 億, 兆 or 京. A one is dropped before 十,
    // 百 and 千 but kept before the group units, so 10 is 十 while 10000 is 一万. Zeros leave no
    // placeholder (1005 is 千五), an empty group loses its unit too (100000000 is 一億), and negatives
    // fall back to plain digits.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "〇"},
        {-5, "-5"},
        {1, "一"},
        {9, "九"},
        {10, "十"},
        {11, "十一"},
        {20, "二十"},
        {110, "百十"},
        {999, "九百九十九"},
        {1005, "千五"},
        {9999, "九千九百九十九"},
        {10000, "一万"},
        {10001, "一万一"},
        {100000, "十万"},
        {110000, "十一万"},
        {12345, "一万二千三百四十五"},
        {100000000, "一億"},
        {100010000, "一億一万"},
        {1000000000000, "一兆"},
        {10000000000000000, "一京"},
        {std::numeric_limits<int64_t>::max(), "九百二十二京三千三百七十二兆三百六十八億五千四百七十七万五千八百七"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& [n, want] : cases) EXPECT_EQ(IntExtensions::ToChineseNumerals(n), want) << n;
    EXPECT_EQ(IntExtensions::ToChineseNumerals(int32_t{12345}), "一万二千三百四十五");
    // 2147483647 splits into 21, 4748 and 3647, giving the 億, 万 and unit groups.
    EXPECT_EQ(IntExtensions::ToChineseNumerals(std::numeric_limits<int32_t>::max()),
              "二十一億四千七百四十八万三千六百四十七");
}

TEST(IntExtensions, DigitsCommasMetricAndClock) {
    // Positions count from 1 at the ones digit, so position 3 of 12345 is 3. Positions outside the
    // number give 0, and the sign is ignored, even for the smallest int64, whose 19th digit is 9.
    const std::vector<std::tuple<int64_t, int, int>> picks = {
        {12345, 1, 5}, {12345, 3, 3}, {12345, 5, 1},
        {12345, 6, 0}, {12345, 0, 0}, {12345, -2, 0},
        {-123, 1, 3},  {7, 1000, 0},  {std::numeric_limits<int64_t>::min(), 19, 9},
    };
    for (const auto& [value, i, want] : picks) EXPECT_EQ(IntExtensions::PickUp(value, i), want) << value << " " << i;

    const std::vector<std::pair<int64_t, std::string>> commas = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-1234567, "-1,234,567"}, {1234567890123, "1,234,567,890,123"}};
    for (const auto& [n, want] : commas) EXPECT_EQ(IntExtensions::ToStringWithDigitCommas(n), want);

    // The decimal is cut, not rounded: 1999 gives 1.9k, and 999999 stays 999.9k instead of
    // becoming 1000.0k. Below 1000 there is neither prefix nor decimal.
    const std::vector<std::pair<int64_t, std::string>> metric = {
        {12345678, "12.3M"},
        {999, "999"},
        {0, "0"},
        {1000, "1.0k"},
        {1999, "1.9k"},
        {999999, "999.9k"},
        {1000000000, "1.0G"},
        {-999, "-999"},
        {-1000, "-1.0k"},
        {std::numeric_limits<int64_t>::max(), "9.2E"},
    };
    for (const auto& [n, want] : metric) {
        EXPECT_EQ(IntExtensions::ToMetricPrefix(n, 1), want) << n;
        // For these values a second argument of 3 must give the same text as 1.
        EXPECT_EQ(IntExtensions::ToMetricPrefix(n, 3), want) << n;
    }

    EXPECT_EQ(IntExtensions::ToTimeString(125), "02:05");
    EXPECT_EQ(IntExtensions::ToTimeString(0), "00:00");
    EXPECT_EQ(IntExtensions::ToTimeString(59), "00:59");
    // Minutes run past 59 because this form has no hours.
    EXPECT_EQ(IntExtensions::ToTimeString(6000), "100:00");
}

// A predictable generator: draws count up from 0, modulo n, so the sign chosen for each draw can
// be checked exactly.
struct CountingRandom {
    int calls = 0;
    int Next(int n) { return calls++ % n; }
};

TEST(IntExtensions, RandomPlusMinusGivesBothSigns) {
    CountingRandom random;
    EXPECT_EQ(IntExtensions::RandomPlusMinus(random), -1);
    EXPECT_EQ(IntExtensions::RandomPlusMinus(random), 1);

    // A fixed seed makes the counts below repeatable from run to run.
    engine::Random::SeedShared(7);
    std::vector<int> first;
    int plus = 0;
    for (int k = 0; k < 400; ++k) {
        const int sign = IntExtensions::RandomPlusMinus();
        ASSERT_TRUE(sign == 1 || sign == -1);
        plus += sign == 1 ? 1 : 0;
        first.push_back(sign);
    }
    // A fair sign gives about 200 pluses in 400 draws with a standard deviation of 10, so these
    // bounds lie five deviations out.
    EXPECT_GT(plus, 150);
    EXPECT_LT(plus, 250);
    // Reseeding rewinds the shared generator, so the same 400 signs must come back in order. Any
    // other draw from it between the seed and the loop would shift the sequence.
    engine::Random::SeedShared(7);
    for (const int sign : first) EXPECT_EQ(IntExtensions::RandomPlusMinus(), sign);
}

TEST(FloatExtensions, Floor) {
    // The second value is the number of decimals kept; -1 floors to tens. Negatives go down, so
    // -1.55 becomes -1.6. Scaling 1e38 by 100, or anything by 10 to the 60th, leaves the float
    // range, yet the input must come back unchanged. 0.7f lies just below 0.7, and a floor done
    // naively in double would return 0.6.
    const std::vector<std::tuple<float, int, float>> cases = {
        {1.2345f, 2, 1.23f},  {1.5f, 0, 1.0f},   {-1.5f, 0, -2.0f}, {-1.55f, 1, -1.6f}, {12.96f, 1, 12.9f},
        {123.4f, -1, 120.0f}, {1e38f, 2, 1e38f}, {1.5f, 60, 1.5f},  {0.7f, 1, 0.7f},
    };
    for (const auto& [f, i, want] : cases) EXPECT_FLOAT_EQ(FloatExtensions::Floor(f, i), want) << f << " " << i;
    // NaN compares unequal to itself, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(FloatExtensions::Floor(std::nanf(""), 1)));
}

TEST(FloatExtensions, ClockTexts) {
    // The timer form drops fractions and shows minutes and hours only once they are reached; hours
    // are not folded into days, so 90000 s reads 25:00:00.
    EXPECT_EQ(FloatExtensions::ToTimerString(59.5f), "59");
    EXPECT_EQ(FloatExtensions::ToTimerString(61), "01:01");
    EXPECT_EQ(FloatExtensions::ToTimerString(5), "05");
    EXPECT_EQ(FloatExtensions::ToTimerString(3725), "01:02:05");
    EXPECT_EQ(FloatExtensions::ToTimerString(3600), "01:00:00");
    EXPECT_EQ(FloatExtensions::ToTimerString(90000), "25:00:00");

    EXPECT_EQ(FloatExtensions::ToTimeString(65.25f), "01'05\"250");
    // 0.7f is slightly less than 0.7, so cutting its exact milliseconds would show 699.
    EXPECT_EQ(FloatExtensions::ToTimeString(0.7f), "00'00\"700");
    EXPECT_EQ(FloatExtensions::ToTimeString(3725.5f), "01:02'05\"500");
    EXPECT_EQ(FloatExtensions::ToTimeString(0), "00'00\"000");

    // Never a crash or a runaway text for values no clock holds.
    for (const float f : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::nanf(""), std::numeric_limits<float>::max(), -1.5f}) {
        // Only the length is checked; the wording for such values is left open.
        EXPECT_LT(FloatExtensions::ToTimeString(f).size(), 64u);
        EXPECT_LT(FloatExtensions::ToTimerString(f).size(), 64u);
        EXPECT_LT(FloatExtensions::ToTimeStringJ(f, true).size(), 128u);
        EXPECT_LT(FloatExtensions::ToTimerString(f, "s", "m", "h", "d", false).size(), 64u);
    }
}

TEST(FloatExtensions, UnitTimeTexts) {
    struct Case {
        float f;
        bool isFull;
        const char* want;
    };
    // Without isFull, zero units are left out (3605 s is 1時間05秒); with it, every unit below the
    // largest one reached is kept. The largest is unpadded, the others take two digits, and zero
    // still shows 0秒.
    const std::vector<Case> japanese = {
        {3725, false, "1時間02分05秒"},
        {3600, false, "1時間"},
        {3600, true, "1時間00分00秒"},
        {3605, false, "1時間05秒"},
        {90061, false, "1日01時間01分01秒"},
        {86400, false, "1日"},
        {86400, true, "1日00時間00分00秒"},
        {59, false, "59秒"},
        {0, false, "0秒"},
        {0, true, "0秒"},
        {125, false, "2分05秒"},
    };
    for (const Case& c : japanese) EXPECT_EQ(FloatExtensions::ToTimeStringJ(c.f, c.isFull), c.want) << c.f;

    // An empty suffix folds its unit into the next smaller one.
    EXPECT_EQ(FloatExtensions::ToTimeString(3725, "s", "m", "", "", false), "62m05s");
    // With no day suffix, the day in 90061 s becomes 24 more hours, giving 25.
    EXPECT_EQ(FloatExtensions::ToTimeString(90061, "秒", "分", "時間", "", false), "25時間01分01秒");
    EXPECT_EQ(FloatExtensions::ToTimeString(3725, "", "", "", "", false), "");
    // Seconds have no smaller unit to fold into, so the 5 s disappear.
    EXPECT_EQ(FloatExtensions::ToTimeString(3725, "", "m", "h", "d", false), "1h02m");

    // The count-down form rounds up.
    const std::vector<Case> timer = {
        {7500, false, "3時間"},                                                     // 2 h 5 min left
        {30, false, "31秒"},           {125, false, "3分"}, {93600, false, "2日"},  // 1 day 2 h
        {7500, true, "2時間05分01秒"}, {0, false, "1秒"},
    };
    // A whole second counts up too: 30 gives 31秒 and 0 gives 1秒. The short form shows only the
    // largest unit, rounded up, so 7500 s (2 h 5 min) reads 3時間, while the full form adds just the
    // one second.
    for (const Case& c : timer) {
        EXPECT_EQ(FloatExtensions::ToTimerString(c.f, "秒", "分", "時間", "日", c.isFull), c.want) << c.f;
    }
    EXPECT_EQ(FloatExtensions::ToTimerStringJ(3725), "1時間02分06秒");
    // The added second carries over: 59 becomes 60, shown as one minute.
    EXPECT_EQ(FloatExtensions::ToTimerStringJ(59), "1分00秒");
}

TEST(FloatExtensions, EasingCurves) {
    struct Curve {
        const char* name;
        std::function<float(float)> f;
        float atHalf;
        bool inOut;
    };
    // Each midpoint follows from the formula: a power n gives 0.5^n for In and one minus that for
    // Out, so cubic has 0.125 and 0.875. Circular In is 1 - sqrt(1 - 0.25).
    const std::vector<Curve> curves = {
        {"InQuadratic", FloatExtensions::EaseInQuadratic, 0.25f, false},
        {"OutQuadratic", FloatExtensions::EaseOutQuadratic, 0.75f, false},
        {"InOutQuadratic", FloatExtensions::EaseInOutQuadratic, 0.5f, true},
        {"InCubic", FloatExtensions::EaseInCubic, 0.125f, false},
        {"OutCubic", FloatExtensions::EaseOutCubic, 0.875f, false},
        {"InOutCubic", FloatExtensions::EaseInOutCubic, 0.5f, true},
        {"InQuartic", FloatExtensions::EaseInQuartic, 0.0625f, false},
        {"OutQuartic", FloatExtensions::EaseOutQuartic, 0.9375f, false},
        {"InOutQuartic", FloatExtensions::EaseInOutQuartic, 0.5f, true},
        {"InQuintic", FloatExtensions::EaseInQuintic, 0.03125f, false},
        {"OutQuintic", FloatExtensions::EaseOutQuintic, 0.96875f, false},
        {"InOutQuintic", FloatExtensions::EaseInOutQuintic, 0.5f, true},
        {"InSinusoidal", FloatExtensions::EaseInSinusoidal, 1 - std::sqrt(0.5f), false},
        {"OutSinusoidal", FloatExtensions::EaseOutSinusoidal, std::sqrt(0.5f), false},
        {"InOutSinusoidal", FloatExtensions::EaseInOutSinusoidal, 0.5f, true},
        {"InCircular", FloatExtensions::EaseInCircular, 1 - std::sqrt(0.75f), false},
        {"OutCircular", FloatExtensions::EaseOutCircular, std::sqrt(0.75f), false},
        {"InOutCircular", FloatExtensions::EaseInOutCircular, 0.5f, true},
    };
    for (const Curve& c : curves) {
        EXPECT_NEAR(c.f(0), 0, 1e-6f) << c.name;
        EXPECT_NEAR(c.f(1), 1, 1e-6f) << c.name;
        EXPECT_NEAR(c.f(0.5f), c.atHalf, 1e-6f) << c.name;
        // Walks the curve in hundredths to show that it never falls, allowing 1e-6 for float
        // rounding.
        float previous = c.f(0);
        for (int k = 1; k <= 100; ++k) {
            const float t = k / 100.0f;
            const float y = c.f(t);
            EXPECT_GE(y, previous - 1e-6f) << c.name << " at " << t;
            previous = y;
            // InOut forms mirror at the middle.
            if (c.inOut) {
                EXPECT_NEAR(y + c.f(1 - t), 1, 1e-5f) << c.name << " at " << t;
            }
        }
        // Outside 0 to 1 only the absence of NaN is required. The circular curves are the ones at
        // risk: at 1.5 the root of 1 - t² would be taken of a negative number.
        EXPECT_FALSE(std::isnan(c.f(1.5f))) << c.name;
        EXPECT_FALSE(std::isnan(c.f(-0.5f))) << c.name;
    }
    // The InOut forms are the In form squeezed into the first half.
    EXPECT_NEAR(FloatExtensions::EaseInOutQuadratic(0.25f), 0.125f, 1e-6f);
    // Half of the In curve at twice the time: 0.5 cubed is 0.125, halved 0.0625.
    EXPECT_NEAR(FloatExtensions::EaseInOutCubic(0.25f), 0.0625f, 1e-6f);
    EXPECT_NEAR(FloatExtensions::EaseInOutCircular(0.25f), (1 - std::sqrt(0.75f)) / 2, 1e-6f);
}

}  // namespace
