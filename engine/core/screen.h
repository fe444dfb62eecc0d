// The screen the game draws to: size in pixels, safe area, orientation, density.
// The platform layer sets it (window size, headless surface); tests may set it too.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

// How the device is held, as its motion sensor reports it (a desktop has none: Unknown).
enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6
};

// width() and height() are the resolution the game renders at: the display's size unless
// SetResolution asked for less. The step asked for is kept as a fraction of the display, so a
// resized window keeps it.
class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    // The display (window or headless surface) in pixels, whatever resolution the game asked for.
    static int nativeWidth() { return nativeWidth_; }
    static int nativeHeight() { return nativeHeight_; }
    static bool fullScreen() { return fullScreen_; }
    // Renders at w × h (at least 1 × 1, at most the display); the picture is scaled to the display.
    static void SetResolution(int w, int h, bool fullScreen);
    // Back to the display's own resolution.
    static void ResetResolution();
    static float dpi() { return dpi_; }
    // The part of the screen no notch, rounded corner or home bar covers (pixels, bottom-left
    // origin): the whole screen unless the platform or a test gave one.
    static Rect safeArea();
    static ScreenOrientation orientation() { return orientation_; }
    static void SetOrientation(ScreenOrientation o) { orientation_ = o; }
    static DeviceOrientation deviceOrientation() { return deviceOrientation_; }
    static void SetDeviceOrientation(DeviceOrientation o) { deviceOrientation_ = o; }

    // Platform side: the display's size. A change of the resolution notifies the listeners.
    static void SetSize(int w, int h);
    static void SetDpi(float dpi) { dpi_ = dpi; }
    static void SetSafeArea(Rect r) {
        safeArea_ = r;
        hasSafeArea_ = true;
        hasInsets_ = false;
    }
    // Insets in pixels from each edge, kept as the screen is resized (a phone's notch and home bar).
    static void SetSafeAreaInsets(float top, float bottom, float left, float right);
    static void ClearSafeArea() { hasSafeArea_ = hasInsets_ = false; }
    static int AddResolutionListener(std::function<void(int, int)> fn);
    static void RemoveResolutionListener(int id);

private:
    static inline int width_ = 750;
    static inline int height_ = 1334;
    static inline int nativeWidth_ = 750;
    static inline int nativeHeight_ = 1334;
    static inline float scaleX_ = 1, scaleY_ = 1;  // resolution ÷ display
    static inline bool fullScreen_ = true;
    static inline DeviceOrientation deviceOrientation_ = DeviceOrientation::Unknown;
    static void Apply(int w, int h);
    static inline float dpi_ = 326;
    static inline Rect safeArea_{};
    static inline bool hasSafeArea_ = false;
    static inline bool hasInsets_ = false;
    static inline float insets_[4] = {0, 0, 0, 0};  // top, bottom, left, right
    static inline ScreenOrientation orientation_ = ScreenOrientation::Portrait;
};

}  // namespace engine
