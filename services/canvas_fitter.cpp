#include "services/canvas_fitter.h"

#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "services/screen_extensions.h"

namespace zelvint {

void CanvasFitter::Awake() {
    if (canvasScaler) sceneMatch_ = canvasScaler->matchWidthOrHeight;
    Fit();
}

void CanvasFitter::Update() {
    if (engine::Screen::width() != width_ || engine::Screen::height() != height_) Fit();
}

void CanvasFitter::Fit() {
    width_ = engine::Screen::width();
    height_ = engine::Screen::height();
    if (!canvasScaler) return;
    // A phone is narrow only upright; a wide desktop window keeps the scene's match, or the
    // interface would be sized by the window's width and run off its top and bottom.
    const bool narrowPortrait = ScreenExtensions::IsNarrowScreen() && height_ > width_;
    canvasScaler->matchWidthOrHeight = narrowPortrait ? 0.0f : sceneMatch_;
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::CanvasFitter, engine::Behaviour, .Field("canvasScaler", &zelvint::CanvasFitter::canvasScaler))
