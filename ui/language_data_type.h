// The languages the game is shown in; the number is also the index into every per-language table.
#pragma once

#include <cstdint>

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

}  // namespace zelvint
