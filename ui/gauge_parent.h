// Bar gauges: a rectangle whose width (GaugeX) or height (GaugeY) shows a fraction.
#pragma once

#include "engine/core/engine.h"

namespace zelvint {

class GaugeParent : public engine::Behaviour {
public:
    engine::Ref<engine::RectTransform> gauge;
    float gaugeSize = -1;
    float percentage = 0;
    // The bar's anchored position when it was measured; every update puts it back there.
    engine::Vector3 localPosition{};

    float Percentage() const { return percentage; }

    virtual void Initialize(float percentage);
    virtual void UpdateGauge(float percentage) = 0;

    // Animates from the value last shown (or from `from`) to `to` over `duration` seconds of
    // smoothed game time; shows `to` at once when the gauge is not in an active hierarchy.
    void GaugeAnimation(float toParcentage, float duration);
    void GaugeAnimation(float fromPercentage, float toParcentage, float duration);

protected:
    void StopAnimation();
    engine::RoutineHandle animation;
};

}  // namespace zelvint
