// The screen the game draws to: size in pixels, safe area, orientation, density.
// The platform layer sets it (window size, headless surface); tests may set it too.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    static float dpi() { return dpi_; }
    static Rect safeArea() { return hasSafeArea_ ? safeArea_ : Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)}; }
    static ScreenOrientation orientation() { return orientation_; }
    static void SetOrientation(ScreenOrientation o) { orientation_ = o; }

    // Platform side. A size change notifies the listeners (interface layout, screen adaptation).
    static void SetSize(int w, int h);
    static void SetDpi(float dpi) { dpi_ = dpi; }
    static void SetSafeArea(Rect r) { safeArea_ = r; hasSafeArea_ = true; }
    static void ClearSafeArea() { hasSafeArea_ = false; }
    static int AddResolutionListener(std::function<void(int, int)> fn);
    static void RemoveResolutionListener(int id);

private:
    static inline int width_ = 750;
    static inline int height_ = 1334;
    static inline float dpi_ = 326;
    static inline Rect safeArea_{};
    static inline bool hasSafeArea_ = false;
    static inline ScreenOrientation orientation_ = ScreenOrientation::Portrait;
};

}  // namespace engine
