// Float helpers for the interface: flooring to decimals, time texts and the easing curves.
// Also the number-text primitives shared by IntExtensions and InfiniteFloat, so every number the
// game shows uses one grouping (comma), one decimal mark (point) and one rounding rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvint {

namespace numfmt {

// value with exactly `decimals` digits after the point, optionally with comma group separators.
// Exact midpoints round away from zero ("{0:N0}" of 2.5 is "3"), as players expect of a score.
// Infinity and NaN give "Infinity", "-Infinity" and "NaN".
std::string Fixed(double value, int decimals, bool grouped);
// An integer with at least minDigits digits, the sign in front ("{0:D2}" of -5 is "-05").
std::string Digits(int64_t value, int minDigits);
// An integer with comma group separators ("{0:#,0}").
std::string Grouped(int64_t value);

// Float to integer conversions that never leave the range: NaN gives 0, values beyond the
// range give the nearest end.
int64_t TruncToInt64(double value);
int32_t TruncToInt32(double value);
uint64_t TruncToUInt64(double value);

// 10^n as a float (0 or infinity beyond the float range), the way the game's float math scales.
float Pow10f(int64_t n);

}  // namespace numfmt

class FloatExtensions {
public:
    // f floored to i decimals: floor(f × 10^i) × 10^(−i). f itself when the scaled value leaves
    // the float range (it then has no digits to drop at that position).
    static float Floor(float f, int i);

    // "MM'SS\"mmm", with "HH:" in front when there are hours.
    static std::string ToTimeString(float f);
    // "SS", "MM:SS" when there are minutes or hours, "HH:MM:SS" when there are hours.
    static std::string ToTimerString(float f);

    // Time text with unit suffixes ("1時間02分05秒"); an empty suffix folds that unit into the
    // next smaller one.
    static std::string ToTimeString(float f, std::string_view secondsStr, std::string_view minutesStr,
                                    std::string_view hoursStr, std::string_view daysStr, bool isFull);
    // The count-down form: rounds up, so 2 hours 5 minutes left read "3時間".
    static std::string ToTimerString(float f, std::string_view secondsStr, std::string_view minutesStr,
                                     std::string_view hoursStr, std::string_view daysStr, bool isFull);

    static std::string ToTimeStringJ(float f, bool isFull);
    static std::string ToTimerStringJ(float f);

    // Easing curves on t in 0..1; each InOut form mirrors at t = 0.5.
    static float EaseInQuadratic(float t);
    static float EaseOutQuadratic(float t);
    static float EaseInOutQuadratic(float t);
    static float EaseInCubic(float t);
    static float EaseOutCubic(float t);
    static float EaseInOutCubic(float t);
    static float EaseInQuartic(float t);
    static float EaseOutQuartic(float t);
    static float EaseInOutQuartic(float t);
    static float EaseInQuintic(float t);
    static float EaseOutQuintic(float t);
    static float EaseInOutQuintic(float t);
    static float EaseInSinusoidal(float t);
    static float EaseOutSinusoidal(float t);
    static float EaseInOutSinusoidal(float t);
    static float EaseInCircular(float t);
    static float EaseOutCircular(float t);
    static float EaseInOutCircular(float t);
};

}  // namespace zelvint
