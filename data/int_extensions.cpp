/*
 * Turns integers into display text and picks out single decimal digits, using nothing but the
 * arguments. The numeral conversion walks the number from the units digit upwards and puts each
 * piece in front of the text so far. The metric form reuses the comma-grouped text, so its decimal
 * is cut off, not rounded.
 */
#include "data/int_extensions.h"

#include <array>
#include <string_view>

#include "data/float_extensions.h"
#include "foundation/random.h"

namespace zelvint {

namespace {

constexpr std::array<std::string_view, 10> kDigits = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
constexpr std::array<std::string_view, 4> kPositions = {"", "十", "百", "千"};
// 64-bit values stop below 10^19, so 京 (10^16) is the largest group needed.
constexpr std::array<std::string_view, 5> kGroups = {"", "万", "億", "兆", "京"};
constexpr std::array<std::string_view, 9> kMetricPrefixes = {"", "k", "M", "G", "T", "P", "E", "Z", "Y"};

}  // namespace

int IntExtensions::RandomPlusMinus() { return RandomPlusMinus(engine::Random::Shared()); }

int IntExtensions::PickUp(int64_t value, int i) {
    if (i <= 0) return 0;
    // Negating after the cast to unsigned keeps the lowest int64_t value defined, since its
    // magnitude does not fit the signed type.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Stops once nothing is left, so a huge i costs no extra steps: for 507, i = 3 gives 5 and i =
    // 4 gives 0.
    for (int k = 1; k < i && magnitude != 0; ++k) magnitude /= 10;
    return static_cast<int>(magnitude % 10);
}

std::string IntExtensions::ToStringWithDigitCommas(int64_t value) { return numfmt::Grouped(value); }

std::string IntExtensions::ToTimeString(int64_t value) {
    return numfmt::Digits(value / 60, 2) + ":" + numfmt::Digits(value % 60, 2);
}

std::string IntExtensions::ToChineseNumerals(int32_t number) { return ToChineseNumerals(static_cast<int64_t>(number)); }

std::string IntExtensions::ToChineseNumerals(int64_t number) {
    if (number < 0) return std::to_string(number);
    if (number == 0) return "〇";
    std::string result;
    uint64_t rest = static_cast<uint64_t>(number);
    for (int i = 0; rest != 0; ++i, rest /= 10) {
        const auto digit = static_cast<size_t>(rest % 10);
        std::string front;
        if (i % 4 != 0) {
            // 十, not 一十: a leading one inside a group is silent.
            if (digit != 0) front = std::string(digit == 1 ? "" : kDigits[digit]) + std::string(kPositions[i % 4]);
        } else {
            // The group unit is written only when its four digits are not all zero: 100000000 is
            // 一億, with no 万 between.
            if (rest % 10000 != 0) front = kGroups[static_cast<size_t>(i / 4)];
            front = std::string(kDigits[digit]) + front;
        }
        result.insert(0, front);
    }
    return result;
}

std::string IntExtensions::ToMetricPrefix(int64_t value, int decimalPoint) {
    (void)decimalPoint;
    const std::string s = numfmt::Grouped(value);
    if (s.size() < 4) return s;
    const size_t comma = s.find(',');
    // "-999" is four characters with no group to shorten.
    if (comma == std::string::npos || comma + 1 >= s.size()) return s;
    // Keeps one digit after the first comma: "12,999" becomes "12.9" and, with one comma counted,
    // "12.9k".
    std::string head = s.substr(0, comma + 2);
    head[comma] = '.';
    size_t commas = 0;
    for (const char c : s) commas += c == ',' ? 1 : 0;
    if (commas >= kMetricPrefixes.size()) commas = kMetricPrefixes.size() - 1;
    return head + std::string(kMetricPrefixes[commas]);
}

}  // namespace zelvint
