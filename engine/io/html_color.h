// The HTML colour parser: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" and the usual colour names.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace engine {

// RGBA in [0, 1]; nullopt for anything else (an empty text, a bad digit, an unknown name).
std::optional<std::array<float, 4>> ParseHtmlColor(std::string_view text);

}  // namespace engine
