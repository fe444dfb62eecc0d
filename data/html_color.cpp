/*
 * Turns colour text into a colour by one of two paths, picked by the first character: a table
 * lookup of the lower-cased name, or hex digits after '#'. Both build 8-bit channels for ToColor,
 * and text that fits neither gives nullopt.
 */
#include "data/html_color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace zelvint {
namespace {

// The -1 for a non-digit lets ParseHtmlColor reject bad text before any arithmetic uses it.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Named {
    std::string_view name;
    uint8_t r, g, b, a;
};
constexpr std::array<Named, 22> kNames{{
    {"red", 255, 0, 0, 255},       {"cyan", 0, 255, 255, 255},     {"blue", 0, 0, 255, 255},
    {"darkblue", 0, 0, 160, 255},  {"lightblue", 173, 216, 230, 255}, {"purple", 128, 0, 128, 255},
    {"yellow", 255, 255, 0, 255},  {"lime", 0, 255, 0, 255},       {"fuchsia", 255, 0, 255, 255},
    {"white", 255, 255, 255, 255}, {"silver", 192, 192, 192, 255}, {"grey", 128, 128, 128, 255},
    {"black", 0, 0, 0, 255},       {"orange", 255, 165, 0, 255},   {"brown", 165, 42, 42, 255},
    {"maroon", 128, 0, 0, 255},    {"green", 0, 128, 0, 255},      {"olive", 128, 128, 0, 255},
    {"navy", 0, 0, 128, 255},      {"teal", 0, 128, 128, 255},     {"aqua", 0, 255, 255, 255},
    {"magenta", 255, 0, 255, 255},
}};

}  // namespace

std::optional<engine::Color> ParseHtmlColor(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] != '#') {
        std::string lower(text);
        // Taking unsigned char matters: tolower is undefined for negative values other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const Named& n : kNames)
            if (n.name == lower) return engine::Color32{n.r, n.g, n.b, n.a}.ToColor();
        return std::nullopt;
    }
    std::string_view h = text.substr(1);
    // A lone "#" passes this check, since all_of is true on an empty range; the switch rejects its
    // length.
    if (!std::all_of(h.begin(), h.end(), [](char c) { return Hex(c) >= 0; })) return std::nullopt;
    engine::Color32 c{0, 0, 0, 255};
    // Times 17 doubles the digit: 8 becomes 136, the same as "88".
    auto one = [&](size_t i) { return static_cast<uint8_t>(Hex(h[i]) * 17); };
    auto two = [&](size_t i) { return static_cast<uint8_t>(Hex(h[i]) * 16 + Hex(h[i + 1])); };
    // The longer forms set alpha, then fall through for the rest; otherwise alpha stays 255.
    // "#0f08" gives 0, 255, 0, 136.
    switch (h.size()) {
        case 4: c.a = one(3); [[fallthrough]];
        case 3: c.r = one(0); c.g = one(1); c.b = one(2); break;
        case 8: c.a = two(6); [[fallthrough]];
        case 6: c.r = two(0); c.g = two(2); c.b = two(4); break;
        default: return std::nullopt;
    }
    return c.ToColor();
}

}  // namespace zelvint
