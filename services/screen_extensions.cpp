/*
 * Judges a screen by its long side over its short side, so turning it changes nothing.
 */
#include "services/screen_extensions.h"

#include "engine/core/screen.h"

namespace zelvint {

bool ScreenExtensions::IsNarrowScreen() {
    return IsNarrowScreen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
}

bool ScreenExtensions::IsNarrowScreen(float w, float h) {
    if (!(w > 0) || !(h > 0)) return false;
    // 1080 by 2340 gives 2.17 and passes; 1080 by 1920 gives 1.78 and does not.
    return (h > w ? h / w : w / h) > NarrowAspect;
}

}  // namespace zelvint
