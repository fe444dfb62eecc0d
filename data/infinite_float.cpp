#include "data/infinite_float.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "data/float_extensions.h"
#include "engine/io/log.h"

namespace zelvint {

namespace {

constexpr int64_t kMaxIndex = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinIndex = std::numeric_limits<int64_t>::min();
// More decimals than a float mantissa holds only lengthen the text.
constexpr uint32_t kMaxDecimals = 20;

// Index arithmetic saturates: a number pushed past the last power of ten stays the largest (or
// smallest) one instead of wrapping around to the other end. The top is a multiple of 3 so a
// saturated number is still in normal form.
constexpr int64_t kTopIndex = kMaxIndex - 1;
static_assert(kTopIndex % 3 == 0);

int64_t Clamp(int64_t r) { return r > kTopIndex ? kTopIndex : r; }
int64_t SatAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kTopIndex : kMinIndex;
    return Clamp(r);
}
int64_t SatSub(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? kTopIndex : kMinIndex;
    return Clamp(r);
}
int64_t SatNeg(int64_t a) { return a == kMinIndex ? kTopIndex : Clamp(-a); }

double Pow10d(int64_t n) {
    if (n > 400) return std::numeric_limits<double>::infinity();
    if (n < -400) return 0.0;
    return std::pow(10.0, static_cast<double>(n));
}

// Moves index mod 3 into the value (index ≥ 1 only). A value that would leave the float range
// takes one 1000-step back first, which is the same number.
void MoveRemainderIntoValue(float& value, int64_t& index) {
    if (index < 1) return;
    const int64_t r = index % 3;
    if (r == 0) return;
    const float scaled = value * numfmt::Pow10f(r);
    if (std::isinf(scaled)) {
        value /= numfmt::Pow10f(3 - r);
        index = SatAdd(index, 3 - r);
    } else {
        value = scaled;
        index -= r;
    }
}

// f × 10^power. Downward it divides by the power, which is exact up to 10^10, so 1500 at
// index 3 is exactly 1.5.
float Scaled(float f, int64_t power) {
    if (f == 0) return 0;
    if (power < 0) return f / numfmt::Pow10f(power == kMinIndex ? kMaxIndex : -power);
    return f * numfmt::Pow10f(power);
}

// Whether a float result kept its digits: not infinite, and not sunk below the normal range
// while both inputs were nonzero.
bool KeptDigits(float result, float x, float y) {
    if (std::isinf(result) || std::isnan(result)) return false;
    if (x == 0 || y == 0) return true;
    return std::isnormal(result);
}

uint32_t ClampDecimals(uint32_t d) { return d > kMaxDecimals ? kMaxDecimals : d; }

}  // namespace

InfiniteFloat::InfiniteFloat(float v, int64_t i) {
    const int64_t rem = i % 3;
    value = v * numfmt::Pow10f(rem);
    // A near-limit value moved up can overflow; move the remainder the other way instead.
    if (std::isinf(value) && std::isfinite(v)) {
        value = v * numfmt::Pow10f(rem - 3);
        index = SatSub(i, rem - 3);
    } else {
        index = i - rem;
    }
    ToShorten(value, index);
}

InfiniteFloat::InfiniteFloat(uint64_t v) {
    int64_t i = 0;
    while (v >= 1000000001ULL) {
        v /= 1000;
        i += 3;
    }
    value = static_cast<float>(v);
    index = i;
    ToShorten(value, index);
}

InfiniteFloat InfiniteFloat::CreateInstance(float v, int64_t i) {
    ToShorten(v, i);
    InfiniteFloat result;
    result.value = v;
    result.index = i;
    return result;
}

void InfiniteFloat::ToShorten(float& value, int64_t& index) {
    if (std::isinf(value)) {
        engine::Log::Warning("float value is Infinity.");
        value = 1;
    } else if (std::isnan(value)) {
        engine::Log::Warning("float value is NaN.");
        value = 1;
    }
    MoveRemainderIntoValue(value, index);
    // Negative numbers take the same steps mirrored; negation is exact, so work on |value|.
    const bool negative = value < 0;
    float m = std::fabs(value);
    if (m > 0) {
        while (m >= 1000) {
            m /= 1000;
            index = SatAdd(index, 3);
        }
        while (index <= -1 && m >= 10) {
            m /= 10;
            ++index;
        }
        while (m < 1 && index >= 1) {
            m *= 1000;
            index -= 3;
        }
        while (m < 1 && index <= 0) {
            m *= 10;
            index = SatSub(index, 1);
        }
    }
    value = negative ? -m : m;
    if (value == 0) {
        value = 0;  // also turns −0 into 0
        index = 0;
        return;
    }
    MoveRemainderIntoValue(value, index);
    // A negative index pushed up past zero by the 1000-steps above leaves 1 or 2 behind, and
    // moving them into the value can reach 1000 again ((5, −2) × 99999 is 4999.95).
    while (std::fabs(value) >= 1000) {
        value /= 1000;
        index = SatAdd(index, 3);
    }
}

void InfiniteFloat::ToShorten(double& value, int64_t& index) {
    if (std::isinf(value)) {
        engine::Log::Warning("double value is Infinity.");
        value = 1;
    } else if (std::isnan(value)) {
        engine::Log::Warning("double value is NaN.");
        value = 1;
    }
    const bool negative = value < 0;
    double m = std::fabs(value);
    if (m > 0) {
        while (m >= 1000) {
            m /= 1000;
            index = SatAdd(index, 3);
        }
        while (m < 1) {
            m *= 10;
            index = SatSub(index, 1);
        }
    }
    value = negative ? -m : m;
}

float InfiniteFloat::ToFloat() const {
    if (value == 0) return 0;
    const double full = static_cast<double>(value) * Pow10d(index);
    if (std::fabs(full) > std::numeric_limits<float>::max()) {
        return full > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(full);
}

uint64_t InfiniteFloat::ToULong() const {
    if (index <= 6) return numfmt::TruncToUInt64(value * numfmt::Pow10f(index));
    uint64_t result = numfmt::TruncToUInt64(value * 1e6f);
    // 10^64 is a multiple of 2^64: further factors of ten leave 0.
    const int64_t steps = index - 6 > 64 ? 64 : index - 6;
    for (int64_t k = 0; k < steps; ++k) result *= 10;
    return result;
}

InfiniteFloat InfiniteFloat::Pow(int p) const {
    if (p == 0) return One();
    // By squaring, so a large power costs a few dozen products instead of p of them.
    int64_t n = p < 0 ? -static_cast<int64_t>(p) : p;
    InfiniteFloat base = *this;
    InfiniteFloat result = One();
    bool first = true;
    while (n > 0) {
        if (n & 1) {
            result = first ? base : result * base;
            first = false;
        }
        n >>= 1;
        if (n > 0) base = base * base;
    }
    return p < 0 ? One() / result : result;
}

InfiniteFloat InfiniteFloat::Floor() const {
    if (index > 5) return *this;
    return CreateInstance(std::floor(value * numfmt::Pow10f(index)), 0);
}

int32_t InfiniteFloat::FloorToInt() const {
    const InfiniteFloat floored = Floor();
    return numfmt::TruncToInt32(floored.value * numfmt::Pow10f(floored.index));
}

InfiniteFloat InfiniteFloat::Lerp(InfiniteFloat a, InfiniteFloat b, float t) { return a + (b - a) * t; }

// ---- arithmetic ----

InfiniteFloat operator+(InfiniteFloat a, InfiniteFloat b) {
    // Zero stands at index 0 only by convention; it must not pull a small number up to 10^0.
    if (a.value == 0) return b;
    if (b.value == 0) return a;
    if (a.index > b.index)
        return InfiniteFloat::CreateInstance(a.value + Scaled(b.value, SatSub(b.index, a.index)), a.index);
    if (b.index > a.index)
        return InfiniteFloat::CreateInstance(Scaled(a.value, SatSub(a.index, b.index)) + b.value, b.index);
    return InfiniteFloat::CreateInstance(a.value + b.value, a.index);
}

InfiniteFloat operator-(InfiniteFloat a, InfiniteFloat b) {
    if (b.value == 0) return a;
    if (a.value == 0) return InfiniteFloat::CreateInstance(-b.value, b.index);
    if (a.index > b.index)
        return InfiniteFloat::CreateInstance(a.value - Scaled(b.value, SatSub(b.index, a.index)), a.index);
    if (b.index > a.index)
        return InfiniteFloat::CreateInstance(Scaled(a.value, SatSub(a.index, b.index)) - b.value, b.index);
    return InfiniteFloat::CreateInstance(a.value - b.value, a.index);
}

InfiniteFloat operator*(InfiniteFloat a, InfiniteFloat b) {
    return InfiniteFloat::CreateInstance(a.value * b.value, SatAdd(a.index, b.index));
}

InfiniteFloat operator/(InfiniteFloat a, InfiniteFloat b) {
    return InfiniteFloat::CreateInstance(a.value / b.value, SatSub(a.index, b.index));
}

// A float operand is scaled to the other's power of ten. When that leaves the float range (a
// huge f next to a tiny number), it is brought into normal form first and combined as a number.

InfiniteFloat operator+(InfiniteFloat a, float f) {
    const float scaled = Scaled(f, SatNeg(a.index));
    if (std::isfinite(f) && !std::isfinite(scaled)) return a + InfiniteFloat::CreateInstance(f, 0);
    return InfiniteFloat::CreateInstance(a.value + scaled, a.index);
}

InfiniteFloat operator-(InfiniteFloat a, float f) {
    const float scaled = Scaled(f, SatNeg(a.index));
    if (std::isfinite(f) && !std::isfinite(scaled)) return a - InfiniteFloat::CreateInstance(f, 0);
    return InfiniteFloat::CreateInstance(a.value - scaled, a.index);
}

InfiniteFloat operator-(float f, InfiniteFloat a) {
    const float scaled = Scaled(f, SatNeg(a.index));
    if (std::isfinite(f) && !std::isfinite(scaled)) return InfiniteFloat::CreateInstance(f, 0) - a;
    return InfiniteFloat::CreateInstance(scaled - a.value, a.index);
}

InfiniteFloat operator*(InfiniteFloat a, float f) {
    const float product = a.value * f;
    if (std::isfinite(f) && !KeptDigits(product, a.value, f)) return a * InfiniteFloat::CreateInstance(f, 0);
    return InfiniteFloat::CreateInstance(product, a.index);
}

InfiniteFloat operator/(InfiniteFloat a, float f) {
    const float quotient = a.value / f;
    // f = 0 stays a division by zero (infinity, replaced by 1 with a warning).
    if (f != 0 && std::isfinite(f) && !KeptDigits(quotient, a.value, f)) return a / InfiniteFloat::CreateInstance(f, 0);
    return InfiniteFloat::CreateInstance(quotient, a.index);
}

InfiniteFloat operator/(float f, InfiniteFloat a) {
    const float quotient = f / a.value;
    if (a.value != 0 && std::isfinite(f) && !KeptDigits(quotient, f, a.value)) {
        return InfiniteFloat::CreateInstance(f, 0) / a;
    }
    return InfiniteFloat::CreateInstance(quotient, SatNeg(a.index));
}

InfiniteFloat operator*(InfiniteFloat a, double d) {
    int64_t di = 0;
    InfiniteFloat::ToShorten(d, di);
    return InfiniteFloat::CreateInstance(static_cast<float>(a.value * d), SatAdd(a.index, di));
}

InfiniteFloat operator/(InfiniteFloat a, double d) {
    int64_t di = 0;
    InfiniteFloat::ToShorten(d, di);
    return InfiniteFloat::CreateInstance(static_cast<float>(a.value / d), SatSub(a.index, di));
}

InfiniteFloat operator/(double d, InfiniteFloat a) {
    int64_t di = 0;
    InfiniteFloat::ToShorten(d, di);
    return InfiniteFloat::CreateInstance(static_cast<float>(d / a.value), SatSub(di, a.index));
}

// ---- comparisons ----

int InfiniteFloat::Compare(InfiniteFloat a, InfiniteFloat b) {
    // Zero's index says nothing about its size, so against zero only the mantissas count.
    if (a.index != b.index && a.value != 0 && b.value != 0) return a.index > b.index ? 1 : -1;
    return a.value > b.value ? 1 : (a.value < b.value ? -1 : 0);
}

int InfiniteFloat::CompareMantissa(float f) const {
    if (std::isnan(f)) return kUnordered;
    const float scaled = Scaled(f, SatNeg(index));
    if (std::isfinite(f) && !std::isfinite(scaled)) return Compare(*this, CreateInstance(f, 0));
    return value > scaled ? 1 : (value < scaled ? -1 : 0);
}

// ---- text ----

std::string InfiniteFloat::ToString() const { return FormatUnits(unit, false, 1, 3); }

std::string InfiniteFloat::ToString(std::span<const std::string_view> units) const {
    return FormatUnits(units, false, 1, 3);
}

std::string InfiniteFloat::ToString(uint32_t decimalCount, int minIndex) const {
    return FormatUnits(unit, false, decimalCount, minIndex);
}

std::string InfiniteFloat::ToStringInt(uint32_t decimalCount, int minIndex) const {
    return FormatUnits(unit, true, decimalCount, minIndex);
}

std::string InfiniteFloat::ToChineseNumerals() const { return FormatChinese(1, unitC, unitC.back(), false); }

std::string InfiniteFloat::ToChineseNumerals(std::span<const std::string_view> units, std::string_view lastUnit) const {
    return FormatChinese(1, units, lastUnit, false);
}

std::string InfiniteFloat::ToChineseNumeralsInt() const { return FormatChinese(0, unitC, unitC.back(), true); }

std::string InfiniteFloat::ToChineseNumeralsInt(std::span<const std::string_view> units,
                                                std::string_view lastUnit) const {
    return FormatChinese(0, units, lastUnit, true);
}

std::string InfiniteFloat::FormatUnits(std::span<const std::string_view> units, bool isInt, uint32_t decimalCount,
                                       int minIndex) const {
    const auto decimals = static_cast<int>(ClampDecimals(decimalCount));
    // A negative minIndex would index the table below its start; 0 already writes every
    // number from 1 upward with a unit.
    if (minIndex < 0) minIndex = 0;
    float s = value;
    int64_t e = index;
    while (std::fabs(s) >= 10) {
        s /= 10;
        e = SatAdd(e, 1);
    }
    if (e < minIndex) {
        if (index < 0) {
            if (isInt) return "0";
            return fmt::format("{}e{}", numfmt::Fixed(FloatExtensions::Floor(value, 2), 2, false), index);
        }
        const float full = value * numfmt::Pow10f(index);
        // Only a minIndex far above the 1..3 callers use gets here with a number beyond floats.
        if (std::isfinite(full)) {
            if (isInt) return numfmt::Fixed(FloatExtensions::Floor(full, 1), 0, true);
            return numfmt::Fixed(FloatExtensions::Floor(full, decimals), decimals, true);
        }
    }
    const int64_t u = index / 3;
    if (u >= 0 && static_cast<uint64_t>(u) < units.size()) {
        return numfmt::Fixed(FloatExtensions::Floor(value, decimals), decimals, true) +
               std::string(units[static_cast<size_t>(u)]);
    }
    return fmt::format("{}e{}", numfmt::Fixed(FloatExtensions::Floor(s, decimals), decimals, true), e);
}

std::string InfiniteFloat::FormatChinese(int zeroIndexDecimals, std::span<const std::string_view> units,
                                         std::string_view lastUnit, bool isInt) const {
    if (index >= 1) {
        float s = value;
        int64_t e = index;
        while (std::fabs(s) >= 10) {
            s /= 10;
            e = SatAdd(e, 1);
        }
        const int64_t u = e / 4;
        const int64_t r = e % 4;
        if (static_cast<uint64_t>(u) < units.size()) {
            const float t = std::floor(s * numfmt::Pow10f(r) * 10) / 10;
            if (u == 0) return numfmt::Fixed(t, zeroIndexDecimals, false);
            return numfmt::Fixed(t, 1, false) + std::string(units[static_cast<size_t>(u)]);
        }
        // Beyond the table: how many powers of ten past the largest one it can write.
        const int64_t beyond = SatSub(e, 4 * static_cast<int64_t>(units.size()) - 1);
        return fmt::format("{}{}+{}", numfmt::Fixed(FloatExtensions::Floor(s, 2), 2, false), lastUnit, beyond);
    }
    if (index == 0) return numfmt::Fixed(FloatExtensions::Floor(value, 1), zeroIndexDecimals, false);
    if (isInt) return numfmt::Fixed(0, zeroIndexDecimals, false);
    // A small number in scientific form; the largest unit's name does not belong on it.
    return fmt::format("{}e{}", numfmt::Fixed(FloatExtensions::Floor(value, 1), 1, false), index);
}

}  // namespace zelvint
