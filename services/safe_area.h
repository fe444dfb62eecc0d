// Fits an interface rectangle to the screen's safe area (clear of notches, rounded corners and
// the home bar): its anchors become the safe area's share of the screen. Put what must stay
// reachable and readable under it. The fit is made when created and again whenever the screen or
// its safe area changes (a rotated phone, a resized window).
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace zelvint {

class SafeArea : public engine::Behaviour {
public:
    void Awake() override;
    void Update() override;

    // The anchors (minimum, maximum) that fit a safe area onto a screen of the given size.
    static void AnchorsFor(engine::Rect safeArea, float screenWidth, float screenHeight, engine::Vector2& anchorMin,
                           engine::Vector2& anchorMax);

private:
    void Apply();
    engine::Rect applied_{};
    int width_ = 0, height_ = 0;
};

}  // namespace zelvint
