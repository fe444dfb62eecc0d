/*
 * Turns numbers and times into display text, converts doubles to integers with saturation, and
 * supplies easing curves. The number helpers ignore the process locale, so the same value reads
 * the same on every machine. Times are first rounded to whole milliseconds and split into units,
 * then written either as clock text or with a caller's unit suffixes. The curves are independent
 * of all this and work on a progress value meant to run from 0 to 1.
 */
#include "data/float_extensions.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <locale>
#include <numbers>

namespace zelvint {

namespace numfmt {
namespace {

// Comma groups of three and a point, whatever the process locale says.
struct GameNumpunct : std::numpunct<char> {
    char do_decimal_point() const override { return '.'; }
    char do_thousands_sep() const override { return ','; }
    // One character of value 3, not the digit: groups of three, repeated to the left, as in
    // 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

// The locale owns the facet and deletes it; being static, it is built once, at first use.
const std::locale& GameLocale() {
    static const std::locale locale(std::locale::classic(), new GameNumpunct);
    return locale;
}

// Whether |value| lies exactly halfway between two numbers of `decimals` decimals. Such a value
// is an odd multiple of 2^-(decimals+1) times 5^decimals, so the test is exact in binary.
bool IsExactMidpoint(double value, int decimals) {
    if (decimals > 60) return false;
    // 0.125 at two decimals gives 0.125 × 8 = 1, odd, so it is a midpoint; 0.375 at one decimal
    // gives 1.5 and is not.
    const double scaled = std::ldexp(std::fabs(value), decimals + 1);
    // From 2^53 on, doubles are at least 2 apart, so an odd value can no longer occur.
    if (scaled >= 9007199254740992.0 || scaled != std::floor(scaled)) return false;
    if (std::fmod(scaled, 2.0) != 1.0) return false;
    // scaled = |value| × 2^(d+1) is odd; |value| × 10^d × 2 = scaled × 5^d is odd too.
    return true;
}

}  // namespace

// Rounds exact ties away from zero: 0.125 at two decimals gives 0.13, and -0.125 gives -0.13. Ties
// are judged on the stored binary value, so 1.005, which is stored slightly lower, gives 1.00.
std::string Fixed(double value, int decimals, bool grouped) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (decimals < 0) decimals = 0;
    // Beyond this a double has no more digits to show; the text would only grow.
    if (decimals > 99) decimals = 99;
    if (value == 0) value = 0;  // no "-0"
    // The formatter breaks ties to even; nudge exact midpoints outward instead.
    if (IsExactMidpoint(value, decimals)) {
        // One step to the neighbouring double breaks the tie without changing the digits otherwise
        // shown.
        value = std::nextafter(
            value, value > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
    }
    // Only the L form consults the locale; the plain form always writes a point and no groups.
    std::string text =
        grouped ? fmt::format(GameLocale(), "{:.{}Lf}", value, decimals) : fmt::format("{:.{}f}", value, decimals);
    // A negative value that rounds to zero reads as zero.
    if (text.front() == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
    return text;
}

// The sign is not counted in the width: -5 with two digits gives -05. Longer numbers are never
// cut.
std::string Digits(int64_t value, int minDigits) {
    if (minDigits < 1) minDigits = 1;
    if (minDigits > 64) minDigits = 64;
    // Negating as unsigned keeps the smallest int64_t valid, whose magnitude does not fit in
    // int64_t.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return fmt::format("{}{:0{}}", value < 0 ? "-" : "", magnitude, minDigits);
}

std::string Grouped(int64_t value) { return fmt::format(GameLocale(), "{:L}", value); }

// Cuts toward zero. The limits are tested first because casting a double outside the target range
// is undefined.
int64_t TruncToInt64(double value) {
    if (std::isnan(value)) return 0;
    // This literal rounds to 2^63 as a double, so the test catches the first value that no longer
    // fits.
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Same rules as TruncToInt64; here both limits are exact as doubles.
int32_t TruncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Negative values and NaN give 0. The upper literal rounds to 2^64, the first value out of range.
uint64_t TruncToUInt64(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

// Works in double and narrows at the end. Powers too large for a float become infinity and those
// too small become 0, which Floor has to allow for.
float Pow10f(int64_t n) {
    if (n > 39) return std::numeric_limits<float>::infinity();
    if (n < -46) return 0.0f;
    const double p = std::pow(10.0, static_cast<double>(n));
    // 10^39 passes the first test but exceeds the float range, so it must be caught before the
    // cast.
    if (p > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    return static_cast<float>(p);
}

}  // namespace numfmt

namespace {

// A time in whole milliseconds. Float seconds rarely hold a decimal exactly (0.7 is 0.69999…),
// so the nearest millisecond is taken, as a duration clock would.
int64_t ToMilliseconds(float f) {
    if (std::isnan(f)) return 0;
    // Widening to double before multiplying keeps the float's exact value: 0.7f becomes 699.99999
    // and rounds to 700. Infinities saturate in TruncToInt64.
    return numfmt::TruncToInt64(std::round(static_cast<double>(f) * 1000.0));
}

// totalHours overlaps days and hours: 90000 seconds give 1 day and 1 hour, or 25 total hours. Use
// one or the other.
struct TimeParts {
    int64_t days;
    int64_t hours;  // 0..23 (same sign as the time)
    int64_t minutes;
    int64_t seconds;
    int64_t milliseconds;
    int64_t totalHours;
};

// Rounding comes before splitting, so 59.9996 seconds become 1 minute and 0 seconds, not 59
// seconds and 1000 milliseconds. Division cuts toward zero, so the parts of a negative time are
// zero or negative.
TimeParts Split(float f) {
    const int64_t ms = ToMilliseconds(f);
    const int64_t totalSeconds = ms / 1000;
    TimeParts parts{};
    parts.milliseconds = ms % 1000;
    parts.seconds = totalSeconds % 60;
    parts.minutes = (totalSeconds / 60) % 60;
    parts.totalHours = totalSeconds / 3600;
    parts.hours = parts.totalHours % 24;
    parts.days = parts.totalHours / 24;
    return parts;
}

std::string Join(std::string_view a, std::string_view b) {
    std::string text;
    text.reserve(a.size() + b.size());
    text.append(a);
    text.append(b);
    return text;
}

// One unit step of the unit time text: writes count with its suffix after the text so far
// ("1時間" then "1時間02分").
void AppendUnit(std::string& text, int64_t count, std::string_view suffix) {
    // An empty text marks the first unit, which is written without padding; later units get at
    // least two digits.
    text = text.empty() ? Join(std::to_string(count), suffix) : Join(text, Join(numfmt::Digits(count, 2), suffix));
}

// Goes from days down to seconds. An empty suffix removes a unit and carries its amount into the
// next: 3725 seconds give 1時間02分05秒, or 62分05秒 without an hour suffix. Zero units are skipped, but
// isFull keeps those that follow a written unit, so 3600 seconds give 1時間, or 1時間00分00秒 when full.
std::string UnitTimeText(float f, std::string_view secondsStr, std::string_view minutesStr, std::string_view hoursStr,
                         std::string_view daysStr, bool isFull, bool isTimer) {
    const TimeParts parts = Split(f);
    int64_t a = parts.days;
    int64_t b = parts.hours;
    int64_t c = parts.minutes;
    int64_t d = parts.seconds;
    // A count-down that is not full shows only its largest unit, rounded up.
    const bool firstUnitAlone = isTimer && !isFull;

    std::string text;
    if (daysStr.empty()) {
        b += a * 24;
    } else if (a > 0) {
        // The count plus one stands for the started unit: a day and a half left reads as 2 days,
        // with nothing after it.
        if (firstUnitAlone) return Join(std::to_string(a + 1), daysStr);
        text = Join(std::to_string(a), daysStr);
    }
    if (hoursStr.empty()) {
        c += b * 60;
    } else if (b > 0 || (isFull && !text.empty())) {
        if (firstUnitAlone) return Join(std::to_string(b + 1), hoursStr);
        AppendUnit(text, b, hoursStr);
    }
    if (minutesStr.empty()) {
        d += c * 60;
    } else if (c > 0 || (isFull && !text.empty())) {
        if (firstUnitAlone) return Join(std::to_string(c + 1), minutesStr);
        AppendUnit(text, c, minutesStr);
    }
    // Without a seconds suffix the remainder is dropped, and a time below the smallest written
    // unit gives an empty text.
    if (secondsStr.empty()) return text;
    // Zero seconds are still written when nothing precedes them, so 0 reads as 0秒 rather than
    // nothing.
    if (d <= 0 && !text.empty() && !isFull) return text;
    // A count-down shows the second that is running: 4.2 seconds left read as 5.
    AppendUnit(text, isTimer ? d + 1 : d, secondsStr);
    return text;
}

constexpr float kPi = std::numbers::pi_v<float>;

// Circular curves take a square root; outside 0..1 they stay at the curve's end instead of NaN.
float SafeSqrt(float x) { return std::sqrt(x > 0 ? x : 0.0f); }

}  // namespace

// Positive i floors to that many decimals, negative i to a power of ten: 1.57 with 1 gives 1.5,
// and 1234 with -2 gives 1200.
float FloatExtensions::Floor(float f, int i) {
    if (!std::isfinite(f)) return f;
    if (i == 0) return std::floor(f);
    // Scaling by the exact power of ten in both directions keeps 15 / 10 at exactly 1.5.
    const float power = numfmt::Pow10f(i > 0 ? i : -static_cast<int64_t>(i));
    const float scaled = i > 0 ? f * power : f / power;
    // An infinite power or an overflowing product ends here; the value is returned as it came.
    if (!std::isfinite(scaled)) return f;
    const float result = i > 0 ? std::floor(scaled) / power : std::floor(scaled) * power;
    // Scaling back can overflow too: -3.4e38 with i = -38 floors to -4 × 10^38, beyond the float
    // range.
    return std::isfinite(result) ? result : f;
}

std::string FloatExtensions::ToTimeString(float f) {
    const TimeParts parts = Split(f);
    std::string text = fmt::format("{}'{}\"{}", numfmt::Digits(parts.minutes, 2), numfmt::Digits(parts.seconds, 2),
                                   numfmt::Digits(parts.milliseconds, 3));
    if (parts.totalHours > 0) text = fmt::format("{}:{}", numfmt::Digits(parts.totalHours, 2), text);
    return text;
}

// Milliseconds are cut off: 5.9 gives 05. Minutes are also written when only hours are above zero,
// so 3605 gives 01:00:05 and not 01:05.
std::string FloatExtensions::ToTimerString(float f) {
    const TimeParts parts = Split(f);
    std::string text = numfmt::Digits(parts.seconds, 2);
    if (parts.minutes > 0 || parts.totalHours > 0) text = fmt::format("{}:{}", numfmt::Digits(parts.minutes, 2), text);
    if (parts.totalHours > 0) text = fmt::format("{}:{}", numfmt::Digits(parts.totalHours, 2), text);
    return text;
}

std::string FloatExtensions::ToTimeString(float f, std::string_view secondsStr, std::string_view minutesStr,
                                          std::string_view hoursStr, std::string_view daysStr, bool isFull) {
    return UnitTimeText(f, secondsStr, minutesStr, hoursStr, daysStr, isFull, false);
}

std::string FloatExtensions::ToTimerString(float f, std::string_view secondsStr, std::string_view minutesStr,
                                           std::string_view hoursStr, std::string_view daysStr, bool isFull) {
    return UnitTimeText(f, secondsStr, minutesStr, hoursStr, daysStr, isFull, true);
}

std::string FloatExtensions::ToTimeStringJ(float f, bool isFull) {
    return ToTimeString(f, "秒", "分", "時間", "日", isFull);
}

// Adds the second before splitting and then uses the elapsed-time form, so the carry reaches the
// minutes: 59.5 gives 1分00秒.
std::string FloatExtensions::ToTimerStringJ(float f) { return ToTimeStringJ(f + 1, true); }

// The In curves start slowly, and the matching Out curves mirror them as 1 - In(1 - t). The
// polynomial ones do not clamp t.
float FloatExtensions::EaseInQuadratic(float t) { return t * t; }
float FloatExtensions::EaseOutQuadratic(float t) { return -t * (t - 2); }
// Each half is a scaled copy of the In or Out curve. In the second half u runs from -1 to 0, and
// both formulas give 0.5 at the middle.
float FloatExtensions::EaseInOutQuadratic(float t) {
    if (t < 0.5f) return 2 * t * t;
    const float u = 2 * t - 2;
    return 1 - u * u / 2;
}

float FloatExtensions::EaseInCubic(float t) { return t * t * t; }
// u is negative before the end, and so is its odd power, hence the added 1: 0.5 gives 0.875.
float FloatExtensions::EaseOutCubic(float t) {
    const float u = t - 1;
    return u * u * u + 1;
}
float FloatExtensions::EaseInOutCubic(float t) {
    if (t < 0.5f) return 4 * t * t * t;
    const float u = 2 * t - 2;
    return u * u * u / 2 + 1;
}

float FloatExtensions::EaseInQuartic(float t) { return t * t * t * t; }
// An even power is positive, so it is subtracted from 1 instead: 0.5 gives 0.9375.
float FloatExtensions::EaseOutQuartic(float t) {
    const float u = t - 1;
    return 1 - u * u * u * u;
}
float FloatExtensions::EaseInOutQuartic(float t) {
    // The factor 8 brings the first half to exactly 0.5 at t = 0.5; the cubic needs 4 and the
    // quintic 16.
    if (t < 0.5f) return 8 * t * t * t * t;
    const float u = 2 * t - 2;
    return 1 - u * u * u * u / 2;
}

float FloatExtensions::EaseInQuintic(float t) { return t * t * t * t * t; }
float FloatExtensions::EaseOutQuintic(float t) {
    const float u = t - 1;
    return u * u * u * u * u + 1;
}
float FloatExtensions::EaseInOutQuintic(float t) {
    if (t < 0.5f) return 16 * t * t * t * t * t;
    const float u = 2 * t - 2;
    return u * u * u * u * u / 2 + 1;
}

float FloatExtensions::EaseInSinusoidal(float t) { return 1 - std::cos(t * kPi / 2); }
float FloatExtensions::EaseOutSinusoidal(float t) { return std::sin(t * kPi / 2); }
// Half a cosine wave, shifted and scaled to 0..1; the middle gives 0.5.
float FloatExtensions::EaseInOutSinusoidal(float t) { return -(std::cos(kPi * t) - 1) / 2; }

// A quarter circle: 0.6 gives 1 - 0.8 = 0.2. Past 1 the root stays 0 and the result 1.
float FloatExtensions::EaseInCircular(float t) { return 1 - SafeSqrt(1 - t * t); }
float FloatExtensions::EaseOutCircular(float t) {
    const float u = t - 1;
    return SafeSqrt(1 - u * u);
}
// Two quarter circles at half size that meet at 0.5: 0.3 gives 0.1 and 0.7 gives 0.9.
float FloatExtensions::EaseInOutCircular(float t) {
    if (t < 0.5f) return (1 - SafeSqrt(1 - 4 * t * t)) / 2;
    const float u = 2 * t - 2;
    return (SafeSqrt(1 - u * u) + 1) / 2;
}

}  // namespace zelvint
