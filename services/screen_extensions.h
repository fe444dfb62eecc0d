// The screen shape test the layout code shares.
#pragma once

namespace zelvint {

class ScreenExtensions {
public:
    // Long side over short side above this: a screen taller (or wider) than 16:9 with margin.
    static constexpr float NarrowAspect = 1.7888889f;

    // True for an unusually tall (or, held sideways, wide) screen such as 9:19.5.
    static bool IsNarrowScreen();
    static bool IsNarrowScreen(float width, float height);
};

}  // namespace zelvint
