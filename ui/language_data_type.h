// The languages the game is shown in; the number is also the index into every per-language table.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelvint {

enum class LanguageDataType : int32_t {
    Japan = 0,
    English = 1,
    ChinaCn = 2,  // Simplified Chinese
    ChinaTw = 3,  // Traditional Chinese
    Count = 4,
};

constexpr int ToIndex(LanguageDataType type) { return static_cast<int>(type); }
constexpr bool IsValid(LanguageDataType type) {
    return ToIndex(type) >= 0 && ToIndex(type) < ToIndex(LanguageDataType::Count);
}
// The member's name ("Japan", "ChinaTw"), as it reaches the support mail; "" for no language.
constexpr std::string_view ToString(LanguageDataType type) {
    switch (type) {
        case LanguageDataType::Japan: return "Japan";
        case LanguageDataType::English: return "English";
        case LanguageDataType::ChinaCn: return "ChinaCn";
        case LanguageDataType::ChinaTw: return "ChinaTw";
        case LanguageDataType::Count: break;
    }
    return "";
}

}  // namespace zelvint
