/*
 * Pins down a number stored as a float mantissa and a 64-bit power-of-ten index: its normal form,
 * arithmetic, comparisons, conversions and text. Operands are mostly built by N, which normalises
 * them; results are judged by Same, which is loose on the mantissa and strict on the index, and by
 * IsNormal, which checks the form itself. Most tests walk a table of inputs and wanted results,
 * and a log capture shows whether a replaced infinity or NaN was warned about. The last test
 * combines awkward operands and asks for normal form rather than exact values.
 */
#include "data/infinite_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "engine/io/log.h"

namespace zelvint {
// Has to stand in the number's own namespace, because GoogleTest finds it by argument-dependent
// lookup. It prints the raw mantissa and index, since ToString shortens the value and is itself
// under test.
void PrintTo(const InfiniteFloat& n, std::ostream* os) { *os << "(" << n.Value() << ", " << n.Index() << ")"; }
}  // namespace zelvint

namespace {

using engine::LogLevel;
using engine::ScopedLogCapture;
using zelvint::InfiniteFloat;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int64_t kMaxI = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinI = std::numeric_limits<int64_t>::min();

// Normalises on the way in, so a table entry need not be in stored form: N(5, 1) is held as (50,
// 0), and N(12.345f, 18) keeps its 18.
InfiniteFloat N(float v, int64_t i) { return InfiniteFloat::CreateInstance(v, i); }

// The mantissa is a float: equal to about six significant digits, the index exactly.
::testing::AssertionResult Same(const InfiniteFloat& got, float value, int64_t index) {
    // Relative for mantissas above 1, absolute below: 999.99 may be off by about 0.002, 1.5 by
    // 0.000003. The index gets no slack, so (1000, 0) does not pass for (1, 3) though both mean a
    // thousand. A NaN mantissa fails the comparison and so is never accepted.
    const float tolerance = 2e-6f * std::max(1.0f, std::fabs(value));
    if (got.Index() == index && std::fabs(got.Value() - value) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.Value() << ", " << got.Index() << "), want (" << value
                                         << ", " << index << ")";
}

// The stored form has one shape per range. Index 0 and above moves in steps of three with a
// mantissa from 1 up to 1000, so 50000 is (50, 3); below zero the index takes any value and the
// mantissa stays under 10, so 0.05 is (5, -2).
bool IsNormal(const InfiniteFloat& n) {
    const float v = std::fabs(n.Value());
    if (!std::isfinite(n.Value())) return false;
    // Zero has a single form, positive with index 0. The sign bit needs its own test because -0.0f
    // compares equal to 0.
    if (v == 0) return n.Index() == 0 && !std::signbit(n.Value());
    if (n.Index() > 0) return n.Index() % 3 == 0 && v >= 1 && v < 1000;
    if (n.Index() == 0) return v >= 1 && v < 1000;
    return v >= 1 && v < 10;
}

// An input pair and the normal form wanted for it; the index must match exactly, the value within
// the tolerance of Same.
struct Shape {
    float value;
    int64_t index;
    float wantValue;
    int64_t wantIndex;
};

// The entries sit on the edges of the form: 999 stays while 1000 moves to (1, 3), and a mantissa
// under 1 either borrows from the index, as (0.5, 3) becoming (500, 0), or goes negative, as
// (0.0005, 3) becoming (5, -1).
TEST(InfiniteFloatNormalForm, CreateInstance) {
    const std::vector<Shape> cases = {
        {1500, 0, 1.5f, 3},
        {0.05f, 0, 5, -2},
        {0, 7, 0, 0},
        {-0.0f, -4, 0, 0},
        {999, 0, 999, 0},
        {999.99f, 0, 999.99f, 0},
        {1000, 0, 1, 3},
        {1, 0, 1, 0},
        {0.5f, 0, 5, -1},
        {5, 1, 50, 0},
        {5, 2, 500, 0},
        {5, 4, 50, 3},
        {0.5f, 3, 500, 0},
        {0.0005f, 3, 5, -1},
        {12, -1, 1.2f, 0},
        {5000, -5, 5, -2},
        {99999, -2, 999.99f, 0},
        // Pushed up from a negative index past zero: 4999.95 must become (4.99995, 3).
        {499995, -2, 4.99995f, 3},
        {-1500, 0, -1.5f, 3},
        {-0.05f, 0, -5, -2},
        {-5, 4, -50, 3},
        {1, 15, 1, 15},
        {std::numeric_limits<float>::max(), 0, 340.282347f, 36},
        // Moving the remainder into FLT_MAX would overflow; the number must survive.
        {std::numeric_limits<float>::max(), 1, 3.40282347f, 39},
        {std::numeric_limits<float>::denorm_min(), 0, 1.4013f, -45},
    };
    for (const Shape& c : cases) {
        const InfiniteFloat n = N(c.value, c.index);
        EXPECT_TRUE(Same(n, c.wantValue, c.wantIndex)) << "CreateInstance(" << c.value << ", " << c.index << ")";
        // Adds what Same lets through: a result of -0 would match the wanted 0 there, but is not
        // in normal form.
        EXPECT_TRUE(IsNormal(n)) << c.value << " " << c.index;
    }
}

// The two-argument constructor normalises like CreateInstance: (1.5, 4) is 15000, hence (15, 3).
// Whole numbers lose what a float mantissa cannot hold, so 1000000001 is expected as plain 10^9.
TEST(InfiniteFloatNormalForm, Constructors) {
    EXPECT_TRUE(Same(InfiniteFloat(1.5f, 4), 15, 3));
    EXPECT_TRUE(Same(InfiniteFloat(5, -4), 5, -4));
    EXPECT_TRUE(Same(InfiniteFloat(2, -1), 2, -1));
    EXPECT_TRUE(Same(InfiniteFloat(1500, 0), 1.5f, 3));
    EXPECT_TRUE(Same(InfiniteFloat(std::numeric_limits<float>::max(), 2), 34.0282347f, 39));

    EXPECT_TRUE(Same(InfiniteFloat(uint64_t{0}), 0, 0));
    EXPECT_TRUE(Same(InfiniteFloat(uint64_t{999}), 999, 0));
    EXPECT_TRUE(Same(InfiniteFloat(uint64_t{1000000001}), 1, 9));
    EXPECT_TRUE(Same(InfiniteFloat(uint64_t{1234567890123}), 1.234567f, 12));
    EXPECT_TRUE(Same(InfiniteFloat(std::numeric_limits<uint64_t>::max()), 18.446744f, 18));
    EXPECT_TRUE(Same(InfiniteFloat(12345u), 12.345f, 3));

    EXPECT_EQ(InfiniteFloat::Zero(), InfiniteFloat());
    EXPECT_TRUE(Same(InfiniteFloat::One(), 1, 0));
    InfiniteFloat n = N(5, 9);
    n.Reset();
    EXPECT_EQ(n, InfiniteFloat::Zero());
}

// The mantissa becomes 1 while the index is kept, so infinity at index 3 turns into 1000. The sign
// is dropped as well: minus infinity gives +1.
TEST(InfiniteFloatNormalForm, InfinityAndNaNBecomeOneWithAWarning) {
    struct Case {
        float value;
        int64_t index;
        const char* warning;
        int64_t wantIndex;
    };
    const std::vector<Case> cases = {
        {kInf, 3, "float value is Infinity.", 3},
        {-kInf, 0, "float value is Infinity.", 0},
        {kNaN, 6, "float value is NaN.", 6},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so that the count of one line below proves the warning is
        // not repeated within a single creation.
        ScopedLogCapture log;
        EXPECT_TRUE(Same(N(c.value, c.index), 1, c.wantIndex));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
        EXPECT_EQ(log.lines().size(), 1u);
    }

    ScopedLogCapture log;
    double d = std::numeric_limits<double>::infinity();
    int64_t i = 0;
    // Works in place on the caller's double and index, and replaces infinity and NaN by 1 just as
    // the float path does, with warnings that name the double.
    InfiniteFloat::ToShorten(d, i);
    EXPECT_EQ(d, 1.0);
    d = std::nan("");
    InfiniteFloat::ToShorten(d, i);
    EXPECT_EQ(d, 1.0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "double value is Infinity."));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "double value is NaN."));

    // Ordinary numbers log nothing.
    log.Clear();
    (void)(N(1.5f, 3) * N(2, 3) + 7.0f);
    EXPECT_TRUE(log.lines().empty());
}

// The same form reached in double precision, hence a much tighter tolerance than Same allows:
// -12345 must come out as -12.345 at index 3 to about one part in 10^9.
TEST(InfiniteFloatNormalForm, DoubleShorten) {
    const std::vector<std::pair<double, std::pair<double, int64_t>>> cases = {
        {2000.0, {2.0, 3}},       {0.05, {5.0, -2}}, {999.0, {999.0, 0}},
        {-12345.0, {-12.345, 3}}, {0.0, {0.0, 0}},   {2.5e12, {2.5, 12}},
    };
    for (const auto& [in, want] : cases) {
        double v = in;
        int64_t i = 0;
        InfiniteFloat::ToShorten(v, i);
        EXPECT_NEAR(v, want.first, 1e-9 * std::max(1.0, std::fabs(want.first))) << in;
        EXPECT_EQ(i, want.second) << in;
    }
}

// Operands of different index have to be brought to one scale first: 1500 + 2 is 1.5 + 0.002 at
// index 3. Results must then be normalised again, downwards for 1000 - 1 = (999, 0) and upwards
// for 999 + 1 = (1, 3).
TEST(InfiniteFloatArithmetic, Numbers) {
    const InfiniteFloat k15 = N(1.5f, 3);
    EXPECT_TRUE(Same(k15 + N(2, 0), 1.502f, 3));
    EXPECT_TRUE(Same(N(2, 0) + k15, 1.502f, 3));
    EXPECT_TRUE(Same(k15 * N(2, 3), 3, 6));
    EXPECT_TRUE(Same(N(3, 6) / N(2, 3), 1.5f, 3));
    EXPECT_TRUE(Same(N(1, 3) - N(1, 0), 999, 0));
    EXPECT_TRUE(Same(N(2, 0) - k15, -1.498f, 3));
    EXPECT_TRUE(Same(k15 - k15, 0, 0));
    EXPECT_TRUE(Same(N(999, 0) + N(1, 0), 1, 3));
    EXPECT_TRUE(Same(N(5, -2) * N(5, -1), 2.5f, -2));
    // 10^600 is beyond even a double, so the indices have to be added as integers rather than the
    // numbers multiplied out.
    EXPECT_TRUE(Same(N(1, 300) * N(1, 300), 1, 600));
    // Far apart, the smaller one is below the mantissa's precision.
    EXPECT_TRUE(Same(N(1, 30) + N(1, 0), 1, 30));
    // Zero's index is 0 by convention only: it must not drag a small number to 10^0.
    EXPECT_TRUE(Same(N(5, -50) + InfiniteFloat::Zero(), 5, -50));
    EXPECT_TRUE(Same(InfiniteFloat::Zero() + N(5, -50), 5, -50));
    EXPECT_TRUE(Same(N(5, -50) - InfiniteFloat::Zero(), 5, -50));
    EXPECT_TRUE(Same(InfiniteFloat::Zero() - N(5, 3), -5, 3));

    // The compound operators in a chain, each building on the last: 1000 + 500 = 1500, doubled
    // 3000, less 1000 is 2000, halved 1000.
    InfiniteFloat n = N(1, 3);
    n += N(500, 0);
    n *= 2.0f;
    n -= 1000.0f;
    n /= N(2, 0);
    EXPECT_TRUE(Same(n, 1, 3));
}

// Plain numbers are accepted on either side, and for subtraction and division the order matters:
// 2000 - 1500 is (500, 0), and 3000 / 1500 is 2.
TEST(InfiniteFloatArithmetic, WithFloatsDoublesAndWholeNumbers) {
    const InfiniteFloat k15 = N(1.5f, 3);
    EXPECT_TRUE(Same(k15 + 2.0f, 1.502f, 3));
    EXPECT_TRUE(Same(2.0f + k15, 1.502f, 3));
    EXPECT_TRUE(Same(k15 - 500.0f, 1, 3));
    EXPECT_TRUE(Same(2000.0f - k15, 500, 0));
    EXPECT_TRUE(Same(k15 * 2.0f, 3, 3));
    EXPECT_TRUE(Same(2.0f * k15, 3, 3));
    EXPECT_TRUE(Same(k15 / 3.0f, 500, 0));
    EXPECT_TRUE(Same(3000.0f / k15, 2, 0));

    EXPECT_TRUE(Same(k15 * 2000.0, 3, 6));
    EXPECT_TRUE(Same(2000.0 * k15, 3, 6));
    EXPECT_TRUE(Same(N(3, 6) / 2000.0, 1.5f, 3));
    EXPECT_TRUE(Same(3e6 / k15, 2, 3));
    // A float cannot hold 1e300, so this holds only if the double is split into mantissa and index
    // before it is narrowed.
    EXPECT_TRUE(Same(k15 * 1e300, 1.5f, 303));

    EXPECT_TRUE(Same(k15 * 2, 3, 3));
    EXPECT_TRUE(Same(2 * k15, 3, 3));
    EXPECT_TRUE(Same(k15 + 500, 2, 3));
    EXPECT_TRUE(Same(k15 / int64_t{3}, 500, 0));

    // A float far from the other operand's size is combined as a number, not as an overflowing
    // mantissa (which would come back as 1 with a warning).
    ScopedLogCapture log;
    EXPECT_TRUE(Same(N(5, -40) + 1e30f, 1, 30));
    EXPECT_TRUE(Same(1e30f - N(5, -40), 1, 30));
    // 999 · 10^3 times 10^38 is 9.99 · 10^43, stored as (99.9, 42). Multiplying the mantissa 999
    // by 1e38f directly would already pass the largest float, about 3.4e38.
    EXPECT_TRUE(Same(N(999, 3) * 1e38f, 99.9f, 42));
    EXPECT_TRUE(Same(N(5, -40) / 1e-30f, 5, -10));
    EXPECT_TRUE(Same(1e30f / N(5, -40), 2, 69));
    // Only the index is compared, because 1e-44f is a subnormal with very few bits: it is really
    // about 9.81e-45, so the product is near 4.9 · 10^-4 and not 5 · 10^-4.
    EXPECT_EQ((N(5, 40) * 1e-44f).Index(), -4);
    EXPECT_TRUE(Same(N(5, -50) + 0.0f, 5, -50));
    EXPECT_TRUE(log.lines().empty());
}

// Division by zero follows from the rule for infinity and NaN: 7 / 0 is infinite at index 3 and so
// becomes (1, 3), while 0 / 0 is NaN at index 0 and becomes (1, 0). A zero given as a float or a
// double has to behave the same way.
TEST(InfiniteFloatArithmetic, DivisionByZeroIsOneWithAWarning) {
    ScopedLogCapture log;
    EXPECT_TRUE(Same(N(7, 3) / InfiniteFloat::Zero(), 1, 3));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "float value is Infinity."));
    EXPECT_TRUE(Same(InfiniteFloat::Zero() / InfiniteFloat::Zero(), 1, 0));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "float value is NaN."));
    EXPECT_TRUE(Same(N(7, 3) / 0.0f, 1, 3));
    EXPECT_TRUE(Same(N(7, 3) / 0.0, 1, 3));
}

TEST(InfiniteFloatArithmetic, PowFloorLerpConversions) {
    // 2^10 is 1024, hence (1.024, 3). An exponent of 0 gives 1 whatever the base here, and a
    // negative one the reciprocal: 2^-2 = 0.25 is (2.5, -1).
    EXPECT_TRUE(Same(N(2, 0).Pow(10), 1.024f, 3));
    EXPECT_TRUE(Same(N(2, 0).Pow(1), 2, 0));
    EXPECT_TRUE(Same(N(5, 9).Pow(0), 1, 0));
    EXPECT_TRUE(Same(N(2, 0).Pow(-2), 2.5f, -1));
    EXPECT_TRUE(Same(N(1, 3).Pow(100), 1, 300));
    EXPECT_TRUE(Same(N(-2, 0).Pow(3), -8, 0));
    // Huge powers finish at once instead of multiplying two billion times.
    EXPECT_TRUE(IsNormal(N(1.001f, 0).Pow(std::numeric_limits<int>::max())));
    // The lowest int is a case of its own, since its negation does not fit in an int. The result
    // is near 10^-932000, far too small for a float or double but well within the index.
    EXPECT_TRUE(IsNormal(N(1.001f, 0).Pow(std::numeric_limits<int>::min())));

    // The floor applies to the whole number, not to the mantissa: (1.2345, 3) is 1234.5 and gives
    // 1234, while (1.2345, 6) is already whole and stays. It goes towards minus infinity, so -0.05
    // becomes -1.
    EXPECT_TRUE(Same(N(12.3456f, 0).Floor(), 12, 0));
    EXPECT_TRUE(Same(N(1.2345f, 3).Floor(), 1.234f, 3));
    EXPECT_TRUE(Same(N(1.2345f, 6).Floor(), 1.2345f, 6));
    EXPECT_TRUE(Same(N(5, -2).Floor(), 0, 0));
    EXPECT_TRUE(Same(N(-5, -2).Floor(), -1, 0));

    // 1.502 has no exact float, so scaling it up must not leave 1501. Numbers outside the int32_t
    // range are held at its limits instead of wrapping.
    EXPECT_EQ(N(1.502f, 3).FloorToInt(), 1502);
    EXPECT_EQ(N(12.9f, 0).FloorToInt(), 12);
    EXPECT_EQ(N(999, 30).FloorToInt(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(N(-999, 30).FloorToInt(), std::numeric_limits<int32_t>::min());

    // Halfway from 0 to 1000 is 500; at 1 and 0 the end points themselves must come back, even
    // with indices 3 apart.
    EXPECT_TRUE(Same(InfiniteFloat::Lerp(InfiniteFloat::Zero(), N(1, 3), 0.5f), 500, 0));
    EXPECT_TRUE(Same(InfiniteFloat::Lerp(N(1, 3), N(1, 6), 1), 1, 6));
    EXPECT_TRUE(Same(InfiniteFloat::Lerp(N(1, 3), N(1, 6), 0), 1, 3));

    EXPECT_EQ(N(1.5f, 3).ToFloat(), 1500.0f);
    EXPECT_FLOAT_EQ(N(5, -2).ToFloat(), 0.05f);
    // 10^39 is past the largest float and turns into infinity with the sign kept, while 10^-60 is
    // below the smallest and becomes 0.
    EXPECT_EQ(N(1, 39).ToFloat(), kInf);
    EXPECT_EQ(N(-1, 39).ToFloat(), -kInf);
    EXPECT_EQ(N(1, -60).ToFloat(), 0.0f);

    EXPECT_EQ(N(1.5f, 3).ToULong(), 1500u);
    EXPECT_EQ(N(1.5f, 9).ToULong(), 1500000000u);
    EXPECT_EQ(N(1, 18).ToULong(), 1000000000000000000u);
    EXPECT_EQ(N(5, -2).ToULong(), 0u);
    // Negative numbers give 0 rather than a wrapped value, and fractions below 1 give 0 too.
    EXPECT_EQ(N(-5, 3).ToULong(), 0u);
    EXPECT_EQ(N(1, 21).ToULong(), 1000000000000000000u * 1000u);  // wraps as unsigned math does
    // Consistent with wrapping: 10^300 is a multiple of 2^300, so nothing remains modulo 2^64.
    EXPECT_EQ(N(1, 300).ToULong(), 0u);
    // kMaxI - 1 is the largest multiple of 3 an int64_t holds, thus the highest index in normal
    // form. Scaling by ten once per power would practically never end here.
    EXPECT_EQ(N(1, kMaxI - 1).ToULong(), 0u);
}

TEST(InfiniteFloatComparison, Numbers) {
    struct Case {
        InfiniteFloat a, b;
        int want;  // sign of a − b
    };
    const std::vector<Case> cases = {
        {N(999, 0), N(1, 3), -1},
        {N(1, 6), N(999, 3), 1},
        {N(1.5f, 3), N(1.5f, 3), 0},
        {N(2, 3), N(1.5f, 3), 1},
        {N(5, -2), N(5, -1), -1},
        {N(1, 0), N(5, -1), 1},
        // Zero against small numbers of negative index, and against negatives.
        {InfiniteFloat::Zero(), N(5, -2), -1},
        {InfiniteFloat::Zero(), N(-5, 3), 1},
        {InfiniteFloat::Zero(), InfiniteFloat::Zero(), 0},
        {N(-2, 0), N(-1, 0), -1},
        // Kept as designed: across indices the sign is not looked at, so −5000 > 1.
        {N(-5, 3), N(1, 0), 1},
    };
    // One wanted sign drives all four operators, so they cannot disagree: for equal numbers both
    // strict ones must be false and both inclusive ones true.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.want < 0) << testing::PrintToString(c.a) << " " << testing::PrintToString(c.b);
        EXPECT_EQ(c.a > c.b, c.want > 0) << testing::PrintToString(c.a) << " " << testing::PrintToString(c.b);
        EXPECT_EQ(c.a <= c.b, c.want <= 0);
        EXPECT_EQ(c.a >= c.b, c.want >= 0);
    }
}

// The float must be compared at its own scale: 10^60 cannot be turned into a finite float, and 5 ·
// 10^-44 has to be placed correctly between two subnormal floats.
TEST(InfiniteFloatComparison, WithFloats) {
    const InfiniteFloat k15 = N(1.5f, 3);
    EXPECT_TRUE(k15 > 1499.0f);
    EXPECT_TRUE(k15 < 1501.0f);
    EXPECT_TRUE(k15 >= 1500.0f);
    EXPECT_TRUE(k15 <= 1500.0f);
    EXPECT_TRUE(1499.0f < k15);
    EXPECT_TRUE(1501.0f > k15);
    EXPECT_TRUE(N(5, -2) < 0.06f);
    EXPECT_TRUE(N(5, -2) > 0.04f);
    EXPECT_TRUE(InfiniteFloat::Zero() < 1e-30f);
    EXPECT_TRUE(N(5, -44) > 1e-45f);
    EXPECT_TRUE(N(5, -44) < 1e-43f);
    EXPECT_TRUE(N(1, 60) > 1e38f);
    // As with ordinary floats, NaN makes each ordering false. That is why <= cannot be written as
    // the negation of >.
    EXPECT_FALSE(k15 < kNaN);
    EXPECT_FALSE(k15 > kNaN);
    EXPECT_FALSE(k15 <= kNaN);
    EXPECT_FALSE(k15 >= kNaN);
}

// Digits are cut by flooring, not rounding: 999.99 shows as 999.9 and never as 1000.0, and a
// negative number moves away from zero, -1.56K to -1.6K. Units end with Q at index 15; from 18 on
// an exponent is written, so (12.345, 18) reads 1.2e19. Negative indices show two decimals.
TEST(InfiniteFloatText, ShortUnits) {
    struct Case {
        InfiniteFloat n;
        std::string want;
    };
    const std::vector<Case> cases = {
        {N(1.5f, 3), "1.5K"},       {N(12.3456f, 0), "12.3"},
        {N(1, 18), "1.0e18"},       {InfiniteFloat::Zero(), "0.0"},
        {N(999.99f, 0), "999.9"},   {N(999.99f, 3), "999.9K"},
        {N(1, 6), "1.0M"},          {N(2.5f, 9), "2.5B"},
        {N(1, 12), "1.0T"},         {N(999.9f, 15), "999.9Q"},
        {N(12.345f, 18), "1.2e19"}, {N(5, -2), "5.00e-2"},
        {N(1.234f, -7), "1.23e-7"}, {N(-1.56f, 3), "-1.6K"},
        {N(-12.34f, 0), "-12.4"},   {N(1, 3000), "1.0e3000"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.n.ToString(), c.want) << testing::PrintToString(c.n);
}

// Numbers whose index is below minIndex are written out with commas, the others get a unit: 1500
// is "1K" with minIndex 3 and no decimals, but "1,500.0" with minIndex 6 and one decimal. The int
// variant drops the decimals where the number is written out and keeps them in front of a unit, as
// in "1.5K".
TEST(InfiniteFloatText, DecimalsMinIndexAndInt) {
    struct Case {
        InfiniteFloat n;
        uint32_t decimals;
        int minIndex;
        bool isInt;
        std::string want;
    };
    const std::vector<Case> cases = {
        {N(12.3456f, 0), 2, 1, false, "12.34"},
        {N(12.3456f, 0), 2, 3, false, "12.34"},
        {N(1.5f, 3), 0, 3, false, "1K"},
        {N(1.5f, 3), 1, 6, false, "1,500.0"},
        {N(1.2345f, 6), 2, 9, false, "1,234,500.00"},
        {N(1.5f, 3), 3, 3, false, "1.500K"},
        {N(999.99f, 0), 3, 3, false, "999.990"},
        {N(5, -2), 1, 3, false, "5.00e-2"},
        {N(123.4f, 0), 1, 3, true, "123"},
        {N(12.96f, 0), 1, 3, true, "13"},  // floored to 12.9, then written whole (rounded)
        {N(1.5f, 3), 1, 3, true, "1.5K"},
        {N(1.2345f, 3), 1, 6, true, "1,235"},
        {N(1.2344f, 3), 1, 6, true, "1,234"},
        {N(5, -2), 1, 3, true, "0"},
        {InfiniteFloat::Zero(), 1, 3, true, "0"},
        {N(1, 18), 1, 3, true, "1.0e18"},
        // Beyond the callers' 1..3: a negative minIndex counts as 0, a huge one falls back to units.
        {N(5, -2), 1, -5, false, "5.00e-2"},
        {N(12, 0), 1, -5, false, "12.0"},
        {N(1, 60), 1, 1000, false, "1.0e60"},
    };
    for (const Case& c : cases) {
        const std::string got =
            c.isInt ? c.n.ToStringInt(c.decimals, c.minIndex) : c.n.ToString(c.decimals, c.minIndex);
        EXPECT_EQ(got, c.want) << testing::PrintToString(c.n) << " " << c.decimals << " " << c.minIndex;
    }

    // A huge decimal count is held to what a float can show.
    EXPECT_LT(N(1.5f, 3).ToString(4000000000u, 3).size(), 30u);

    // A caller's table has one unit per three powers, starting at index 0, so "M" serves index 6.
    // Index 9 is past its end and falls back to an exponent, as index 3 does with an empty table.
    const std::array<std::string_view, 3> metric = {"", "k", "M"};
    EXPECT_EQ(N(1.5f, 6).ToString(metric), "1.5M");
    EXPECT_EQ(N(1.5f, 9).ToString(metric), "1.5e9");
    EXPECT_EQ(N(1.5f, 3).ToString(std::span<const std::string_view>{}), "1.5e3");
}

// Units here step by 10^4 while the index steps by 3, so the mantissa has to be rescaled: (12.345,
// 3) is 12345, or 1.2 of the 10^4 unit. The int and float forms differ only where no unit is
// written, as "1500" and "1500.0". Past the last unit, "+n" counts the powers of ten beyond a
// thousand of it: 1.234 · 10^53 is 1.234 · 10^(48+3+2), written with "+2".
TEST(InfiniteFloatText, JapaneseUnits) {
    struct Case {
        InfiniteFloat n;
        std::string wantInt;
        std::string wantFloat;
    };
    const std::vector<Case> cases = {
        {N(12.345f, 3), "1.2万", "1.2万"},
        {N(123, 0), "123", "123.0"},
        {N(12.35f, 0), "12", "12.3"},
        {N(1.5f, 3), "1500", "1500.0"},
        {N(999.99f, 3), "99.9万", "99.9万"},
        {N(1, 8), "1.0億", "1.0億"},
        {N(123.456f, 12), "123.4兆", "123.4兆"},
        {N(1, 48), "1.0極", "1.0極"},
        {N(999.9f, 48), "999.9極", "999.9極"},
        {N(1.234f, 51), "1234.0極", "1234.0極"},
        {N(12.34f, 51), "1.23極+1", "1.23極+1"},
        {N(123.4f, 51), "1.23極+2", "1.23極+2"},
        {N(5, -2), "0", "5.0e-2"},
        {InfiniteFloat::Zero(), "0", "0.0"},
        {N(-12.345f, 3), "-1.3万", "-1.3万"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.n.ToChineseNumeralsInt(), c.wantInt) << testing::PrintToString(c.n);
        EXPECT_EQ(c.n.ToChineseNumerals(), c.wantFloat) << testing::PrintToString(c.n);
    }
    const std::array<std::string_view, 3> short_table = {"", "万", "億"};
    EXPECT_EQ(N(1, 8).ToChineseNumeralsInt(short_table, "億"), "1.0億");
    // The last unit is passed separately from the table and carries the overflow: 10^12 is
    // 10^(8+3+1), hence "+1".
    EXPECT_EQ(N(1, 12).ToChineseNumeralsInt(short_table, "億"), "1.00億+1");
}

// Every operation on every awkward operand ends, stays in normal form and never crashes.
TEST(InfiniteFloatRobustness, AwkwardOperandsStayNormal) {
    // Signed zeros, both sides of the 1000 limit, the ends of the float range and the values that
    // are not finite.
    const std::vector<float> values = {0.0f,
                                       -0.0f,
                                       1.0f,
                                       -1.0f,
                                       0.5f,
                                       999.99994f,
                                       1000.0f,
                                       -999.5f,
                                       1e-30f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       -std::numeric_limits<float>::max(),
                                       kInf,
                                       -kInf,
                                       kNaN};
    // The extreme indices leave no room to shift the exponent: carrying a mantissa of 1000 up at
    // kMaxI, or borrowing for 0.5 at kMinI, would overflow a 64-bit index unless it is guarded. 47
    // and -47 are not multiples of 3.
    const std::vector<int64_t> indices = {0, 1, 2, -1, -2, 3, 47, -47, 4000, -4000, kMaxI, kMaxI - 1, kMinI, kMinI + 1};
    ScopedLogCapture log;  // infinities and NaN warn; that is all they do
    std::vector<InfiniteFloat> numbers;
    for (const float v : values) {
        for (const int64_t i : indices) {
            // Both ways of building are kept, which makes 15 values × 14 indices × 2 = 420
            // operands.
            numbers.push_back(N(v, i));
            numbers.push_back(InfiniteFloat(v, i));
        }
    }
    for (const InfiniteFloat& a : numbers) {
        // An assertion that ends the test, because the checks below presume an operand already in
        // normal form.
        ASSERT_TRUE(IsNormal(a)) << testing::PrintToString(a);
        EXPECT_FALSE(a.ToString().empty());
        EXPECT_FALSE(a.ToStringInt(1, 3).empty());
        EXPECT_FALSE(a.ToString(5, 2).empty());
        EXPECT_FALSE(a.ToChineseNumerals().empty());
        EXPECT_FALSE(a.ToChineseNumeralsInt().empty());
        EXPECT_TRUE(IsNormal(a.Pow(7)));
        EXPECT_TRUE(IsNormal(a.Pow(-3)));
        EXPECT_TRUE(IsNormal(a.Floor()));
        (void)a.FloorToInt();
        (void)a.ToULong();
        (void)a.ToFloat();
        // The plain operands include zero, infinity and NaN, so division by zero and the
        // replacement by 1 are met here from both sides of the operators.
        for (const float f : values) {
            EXPECT_TRUE(IsNormal(a + f)) << testing::PrintToString(a) << " " << f << " -> "
                                         << testing::PrintToString(a + f);
            EXPECT_TRUE(IsNormal(f - a)) << testing::PrintToString(a) << " " << f << " -> "
                                         << testing::PrintToString(f - a);
            EXPECT_TRUE(IsNormal(a * f)) << testing::PrintToString(a) << " " << f << " -> "
                                         << testing::PrintToString(a * f);
            EXPECT_TRUE(IsNormal(a / f)) << testing::PrintToString(a) << " " << f << " -> "
                                         << testing::PrintToString(a / f);
            EXPECT_TRUE(IsNormal(f / a)) << testing::PrintToString(a) << " " << f << " -> "
                                         << testing::PrintToString(f / a);
            EXPECT_TRUE(IsNormal(a * static_cast<double>(f))) << testing::PrintToString(a) << " " << f << " -> "
                                                              << testing::PrintToString(a * static_cast<double>(f));
            EXPECT_TRUE(IsNormal(static_cast<double>(f) / a)) << testing::PrintToString(a) << " " << f << " -> "
                                                              << testing::PrintToString(static_cast<double>(f) / a);
            (void)(a < f);
            (void)(a >= f);
        }
    }
    // Strides thin the pairs from 176400 to 140 × 210 = 29400. The step of 3 lets the first
    // operand alternate between the two ways of building.
    for (size_t x = 0; x < numbers.size(); x += 3) {
        for (size_t y = 0; y < numbers.size(); y += 2) {
            const InfiniteFloat& a = numbers[x];
            const InfiniteFloat& b = numbers[y];
            ASSERT_TRUE(IsNormal(a + b));
            ASSERT_TRUE(IsNormal(a - b));
            ASSERT_TRUE(IsNormal(a * b));
            ASSERT_TRUE(IsNormal(a / b));
            ASSERT_TRUE(IsNormal(InfiniteFloat::Lerp(a, b, 0.3f)));
            (void)(a < b);
        }
    }
    // Warnings are expected in quantity from the infinities and NaNs; a line of any other level
    // fails the test.
    for (const auto& line : log.lines()) EXPECT_EQ(line.level, LogLevel::Warning) << line.text;
}

}  // namespace
