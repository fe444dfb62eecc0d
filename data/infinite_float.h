// A number far beyond the float range: a float mantissa times a power of ten held in 64 bits,
// with arithmetic, comparisons and two display forms (1.5K, 1.2万).
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelvint {

// value × 10^index, always kept in normal form by ToShorten:
//   index > 0: index a multiple of 3 and 1 ≤ |value| < 1000;
//   index = 0: |value| < 1000;  index < 0: 1 ≤ |value| < 10;  zero is (0, 0).
// The float mantissa keeps about seven significant digits, so sums of numbers far apart in size
// keep only the larger one. Comparisons order non-negative numbers; across different indices the
// sign of the mantissa is not considered, so mixed-sign or negative numbers of different sizes
// can compare the wrong way. The index saturates at its ends instead of wrapping around.
class InfiniteFloat {
public:
    // One step per 10^3, and the Japanese myriad units, one step per 10^4.
    static constexpr std::array<std::string_view, 6> unit = {"", "K", "M", "B", "T", "Q"};
    static constexpr std::array<std::string_view, 13> unitC = {"",   "万", "億", "兆", "京", "垓", "秭",
                                                               "穣", "溝", "澗", "正", "載", "極"};

    constexpr InfiniteFloat() = default;
    // The part of index that is not a multiple of 3 moves into the value first.
    InfiniteFloat(float value, int64_t index);
    explicit InfiniteFloat(uint64_t v);
    template <std::unsigned_integral U>
    explicit InfiniteFloat(U v) : InfiniteFloat(static_cast<uint64_t>(v)) {}
    // A signed count would wrap into a huge unsigned one; use CreateInstance(value, 0) instead.
    template <std::signed_integral S>
    InfiniteFloat(S) = delete;

    static InfiniteFloat CreateInstance(float value, int64_t index);
    static InfiniteFloat Zero() { return {}; }
    static InfiniteFloat One() { return CreateInstance(1, 0); }

    // Brings (value, index) into normal form. Infinity and NaN become 1 with a logged warning.
    static void ToShorten(float& value, int64_t& index);
    // The double form used for double operands: 1 ≤ |value| < 1000 (or 0), index adjusted.
    static void ToShorten(double& value, int64_t& index);

    float Value() const { return value; }
    int64_t Index() const { return index; }

    void Reset() { *this = Zero(); }
    // Infinity beyond the float range.
    float ToFloat() const;
    // Wraps beyond 2^64 as unsigned arithmetic does; negative numbers give 0.
    uint64_t ToULong() const;
    InfiniteFloat Pow(int p) const;
    // The whole part for numbers below 10^6; larger numbers have no fraction left to drop.
    InfiniteFloat Floor() const;
    // The whole part as a 32-bit integer, held at the ends of the range.
    int32_t FloorToInt() const;
    static InfiniteFloat Lerp(InfiniteFloat a, InfiniteFloat b, float t);

    // "1.5K", "12.3", "1.0e18".
    std::string ToString() const;
    std::string ToString(std::span<const std::string_view> units) const;
    // Numbers whose power of ten is below minIndex are written in full ("1,234.5").
    std::string ToString(uint32_t decimalCount, int minIndex) const;
    // Like ToString, but a number written in full has no decimals ("1,235").
    std::string ToStringInt(uint32_t decimalCount, int minIndex) const;
    // "1.2万", "123.0".
    std::string ToChineseNumerals() const;
    std::string ToChineseNumerals(std::span<const std::string_view> units, std::string_view lastUnit) const;
    // "1.2万", "123".
    std::string ToChineseNumeralsInt() const;
    std::string ToChineseNumeralsInt(std::span<const std::string_view> units, std::string_view lastUnit) const;

    bool operator==(const InfiniteFloat&) const = default;

    friend InfiniteFloat operator+(InfiniteFloat a, InfiniteFloat b);
    friend InfiniteFloat operator-(InfiniteFloat a, InfiniteFloat b);
    friend InfiniteFloat operator*(InfiniteFloat a, InfiniteFloat b);
    friend InfiniteFloat operator/(InfiniteFloat a, InfiniteFloat b);

    friend InfiniteFloat operator+(InfiniteFloat a, float f);
    friend InfiniteFloat operator+(float f, InfiniteFloat a) { return a + f; }
    friend InfiniteFloat operator-(InfiniteFloat a, float f);
    friend InfiniteFloat operator-(float f, InfiniteFloat a);
    friend InfiniteFloat operator*(InfiniteFloat a, float f);
    friend InfiniteFloat operator*(float f, InfiniteFloat a) { return a * f; }
    friend InfiniteFloat operator/(InfiniteFloat a, float f);
    friend InfiniteFloat operator/(float f, InfiniteFloat a);

    friend InfiniteFloat operator*(InfiniteFloat a, double d);
    friend InfiniteFloat operator*(double d, InfiniteFloat a) { return a * d; }
    friend InfiniteFloat operator/(InfiniteFloat a, double d);
    friend InfiniteFloat operator/(double d, InfiniteFloat a);

    // Whole numbers combine as floats (a * 2 is a * 2.0f).
    template <std::integral I>
    friend InfiniteFloat operator+(InfiniteFloat a, I i) {
        return a + static_cast<float>(i);
    }
    template <std::integral I>
    friend InfiniteFloat operator+(I i, InfiniteFloat a) {
        return static_cast<float>(i) + a;
    }
    template <std::integral I>
    friend InfiniteFloat operator-(InfiniteFloat a, I i) {
        return a - static_cast<float>(i);
    }
    template <std::integral I>
    friend InfiniteFloat operator-(I i, InfiniteFloat a) {
        return static_cast<float>(i) - a;
    }
    template <std::integral I>
    friend InfiniteFloat operator*(InfiniteFloat a, I i) {
        return a * static_cast<float>(i);
    }
    template <std::integral I>
    friend InfiniteFloat operator*(I i, InfiniteFloat a) {
        return static_cast<float>(i) * a;
    }
    template <std::integral I>
    friend InfiniteFloat operator/(InfiniteFloat a, I i) {
        return a / static_cast<float>(i);
    }
    template <std::integral I>
    friend InfiniteFloat operator/(I i, InfiniteFloat a) {
        return static_cast<float>(i) / a;
    }

    InfiniteFloat& operator+=(InfiniteFloat b) { return *this = *this + b; }
    InfiniteFloat& operator-=(InfiniteFloat b) { return *this = *this - b; }
    InfiniteFloat& operator*=(InfiniteFloat b) { return *this = *this * b; }
    InfiniteFloat& operator/=(InfiniteFloat b) { return *this = *this / b; }
    InfiniteFloat& operator+=(float f) { return *this = *this + f; }
    InfiniteFloat& operator-=(float f) { return *this = *this - f; }
    InfiniteFloat& operator*=(float f) { return *this = *this * f; }
    InfiniteFloat& operator/=(float f) { return *this = *this / f; }

    friend bool operator<(InfiniteFloat a, InfiniteFloat b) { return Compare(a, b) < 0; }
    friend bool operator>(InfiniteFloat a, InfiniteFloat b) { return Compare(a, b) > 0; }
    friend bool operator<=(InfiniteFloat a, InfiniteFloat b) { return Compare(a, b) <= 0; }
    friend bool operator>=(InfiniteFloat a, InfiniteFloat b) { return Compare(a, b) >= 0; }

    // With a float: f scaled to a's power of ten and compared with a's mantissa. NaN compares
    // false every way.
    friend bool operator<(InfiniteFloat a, float f) { return a.CompareMantissa(f) == -1; }
    friend bool operator>(InfiniteFloat a, float f) { return a.CompareMantissa(f) == 1; }
    friend bool operator<=(InfiniteFloat a, float f) { return OrderedAtMost(a.CompareMantissa(f), 0); }
    friend bool operator>=(InfiniteFloat a, float f) { return OrderedAtLeast(a.CompareMantissa(f), 0); }
    friend bool operator<(float f, InfiniteFloat a) { return a > f; }
    friend bool operator>(float f, InfiniteFloat a) { return a < f; }
    friend bool operator<=(float f, InfiniteFloat a) { return a >= f; }
    friend bool operator>=(float f, InfiniteFloat a) { return a <= f; }

private:
    // −1, 0 or +1; kUnordered when a float operand is NaN.
    static constexpr int kUnordered = 2;
    static int Compare(InfiniteFloat a, InfiniteFloat b);
    int CompareMantissa(float f) const;
    static bool OrderedAtMost(int c, int limit) { return c != kUnordered && c <= limit; }
    static bool OrderedAtLeast(int c, int limit) { return c != kUnordered && c >= limit; }

    std::string FormatUnits(std::span<const std::string_view> units, bool isInt, uint32_t decimalCount,
                            int minIndex) const;
    std::string FormatChinese(int zeroIndexDecimals, std::span<const std::string_view> units, std::string_view lastUnit,
                              bool isInt) const;

    float value = 0;
    int64_t index = 0;
};

}  // namespace zelvint
