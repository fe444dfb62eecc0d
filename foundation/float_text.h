// The shortest text that reads back as the same float, as std::to_chars writes it. The browser
// build's C++ library (emscripten 3.1.6) has no floating-point to_chars: there the shortest %g
// precision that reads back the same is searched instead.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace zelvint {

inline std::to_chars_result FloatToChars(char* first, char* last, float value) {
#ifdef __EMSCRIPTEN__
    for (int precision = 1; precision <= 9; ++precision) {
        const int n = std::snprintf(first, static_cast<size_t>(last - first), "%.*g", precision, value);
        if (n < 0 || n >= last - first) return {last, std::errc::value_too_large};
        if (precision == 9 || std::strtof(first, nullptr) == value || value != value) return {first + n, std::errc()};
    }
    return {last, std::errc::value_too_large};
#else
    return std::to_chars(first, last, value);
#endif
}

}  // namespace zelvint
