/*
 * Turns colour text into four floats, and the first character picks the way. After '#', every
 * digit is checked with Hex before the length decides how the digits are grouped; other text is
 * looked up in a fixed table of names. No state is kept between calls.
 */
#include "engine/io/html_color.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {
namespace {

// The value 0 to 15, or -1 for a character that is no hex digit, which is how ParseHtmlColor
// rejects bad text before it calculates.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Named {
    const char* name;
    float r, g, b, a;
};

// The colour names interface markup commonly accepts.
constexpr Named kNames[] = {
    {"red", 1, 0, 0, 1},
    {"cyan", 0, 1, 1, 1},
    {"blue", 0, 0, 1, 1},
    {"darkblue", 0, 0, 160 / 255.0f, 1},
    {"lightblue", 173 / 255.0f, 216 / 255.0f, 230 / 255.0f, 1},
    {"purple", 128 / 255.0f, 0, 128 / 255.0f, 1},
    {"yellow", 1, 1, 0, 1},
    {"lime", 0, 1, 0, 1},
    {"fuchsia", 1, 0, 1, 1},
    {"magenta", 1, 0, 1, 1},
    {"white", 1, 1, 1, 1},
    {"silver", 192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1},
    {"grey", 128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1},
    {"gray", 128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1},
    {"black", 0, 0, 0, 1},
    {"orange", 1, 165 / 255.0f, 0, 1},
    {"brown", 165 / 255.0f, 42 / 255.0f, 42 / 255.0f, 1},
    {"maroon", 128 / 255.0f, 0, 0, 1},
    {"green", 0, 128 / 255.0f, 0, 1},
    {"olive", 128 / 255.0f, 128 / 255.0f, 0, 1},
    {"navy", 0, 0, 128 / 255.0f, 1},
    {"teal", 0, 128 / 255.0f, 128 / 255.0f, 1},
    {"aqua", 0, 1, 1, 1},
    {"clear", 0, 0, 0, 0},
};

}  // namespace

std::optional<std::array<float, 4>> ParseHtmlColor(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') {
        std::string_view h = text.substr(1);
        for (char c : h)
            if (Hex(c) < 0) return std::nullopt;
        // Alpha starts at 1, so the forms with three or six digits come out opaque.
        std::array<float, 4> out{0, 0, 0, 1};
        if (h.size() == 3 || h.size() == 4) {
            // Times 17 doubles the digit: 8 becomes 136, the same as "88", and f becomes 255, so a
            // full digit gives exactly 1.
            for (size_t i = 0; i < h.size(); ++i) out[i] = static_cast<float>(Hex(h[i]) * 17) / 255.0f;
            return out;
        }
        if (h.size() == 6 || h.size() == 8) {
            for (size_t i = 0; i < h.size() / 2; ++i)
                out[i] = static_cast<float>(Hex(h[2 * i]) * 16 + Hex(h[2 * i + 1])) / 255.0f;
            return out;
        }
        return std::nullopt;
    }
    std::string lower(text);
    // The table is in lower case, so "Red" finds "red". The unsigned char matters because tolower
    // is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& n : kNames)
        if (lower == n.name) return std::array<float, 4>{n.r, n.g, n.b, n.a};
    return std::nullopt;
}

}  // namespace engine
