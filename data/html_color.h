// HTML colour strings: #RGB, #RGBA, #RRGGBB, #RRGGBBAA and the common colour names.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/math.h"

namespace zelvint {

std::optional<engine::Color> ParseHtmlColor(std::string_view text);

}  // namespace zelvint
