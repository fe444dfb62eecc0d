/*
 * Polls the screen each frame and refits the rectangle's anchors only when the size or safe area
 * differs from what the last fit stored.
 */
#include "services/safe_area.h"

#include "engine/core/reflection.h"
#include "engine/core/screen.h"

namespace zelvint {

void SafeArea::AnchorsFor(engine::Rect s, float w, float h, engine::Vector2& anchorMin, engine::Vector2& anchorMax) {
    // Written as a negated test so that a NaN size also fills the parent instead of reaching the
    // division.
    if (!(w > 0) || !(h > 0)) {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        return;
    }
    // A safe area at y 100, 1800 high, on a screen 2000 high gives y anchors of 0.05 and 0.95.
    anchorMin = {s.x / w, s.y / h};
    anchorMax = {(s.x + s.width) / w, (s.y + s.height) / h};
}

void SafeArea::Apply() {
    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    if (!rt) return;
    applied_ = engine::Screen::safeArea();
    width_ = engine::Screen::width();
    height_ = engine::Screen::height();
    AnchorsFor(applied_, static_cast<float>(width_), static_cast<float>(height_), rt->anchorMin, rt->anchorMax);
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
}

void SafeArea::Awake() { Apply(); }

void SafeArea::Update() {
    if (engine::Screen::width() != width_ || engine::Screen::height() != height_ ||
        !(engine::Screen::safeArea() == applied_))
        Apply();
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::SafeArea, engine::Behaviour)
