// Colour constants.
#pragma once

#include "engine/core/math.h"

namespace zelvint {

struct ColorExtensions {
    // White minus black: transparent white, the end of a white fade-out.
    static constexpr engine::Color invisibleWhite{1, 1, 1, 0};
};

}  // namespace zelvint
