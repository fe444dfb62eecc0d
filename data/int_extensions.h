// Integer helpers for the interface: digit picking, grouped and metric texts, clock texts and
// Japanese numerals.
#pragma once

#include <cstdint>
#include <string>

namespace zelvint {

class IntExtensions {
public:
    // −1 or +1 with equal chance, from the game's shared generator.
    static int RandomPlusMinus();
    // The same from a given generator (anything with Next(n) giving 0..n−1).
    template <class Random>
    static int RandomPlusMinus(Random& random) {
        return random.Next(2) == 0 ? -1 : 1;
    }

    // The i-th decimal digit from the right (i = 1 is the units digit) of |value|; 0 for i ≤ 0
    // and beyond the number's length.
    static int PickUp(int64_t value, int i);
    // "1,234,567".
    static std::string ToStringWithDigitCommas(int64_t value);
    // Seconds as "MM:SS" (125 is "02:05"); minutes are not capped at 59.
    static std::string ToTimeString(int64_t value);
    // Japanese numerals: 12345 is 一万二千三百四十五, 0 is 〇, a negative number its plain digits.
    static std::string ToChineseNumerals(int32_t number);
    static std::string ToChineseNumerals(int64_t number);
    // Three significant groups shortened to one decimal and an SI prefix: 12345678 is "12.3M";
    // below 1,000 the number itself. decimalPoint is accepted and does not change the text.
    static std::string ToMetricPrefix(int64_t value, int decimalPoint = 1);
};

}  // namespace zelvint
