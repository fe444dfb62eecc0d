/*
 * Moves a bar gauge to a new fraction, either at once or through a coroutine; both routes draw
 * through the subclass's UpdateGauge. One handle holds the running coroutine, and Initialize or a
 * new coroutine stops the old one first, so two never pull at the same bar.
 */
#include "ui/gauge_parent.h"

#include "engine/core/reflection.h"

namespace zelvint {

namespace {

engine::Routine SmoothLerp(GaugeParent* self, float from, float to, float duration) {
    float t = 0;
    self->UpdateGauge(from);
    for (;;) {
        co_await engine::WaitForNextFrame();
        // From 0.2 to 0.6 over 2 seconds, 0.5 seconds of accumulated time gives t = 0.25 and shows
        // 0.3.
        t += engine::Time::smoothDeltaTime() / duration;
        if (t >= 1) break;
        self->UpdateGauge(from + (to - from) * t);
    }
    // The loop leaves without drawing once t reaches 1, so the exact end value is set here and
    // never overshot.
    self->UpdateGauge(to);
}

}  // namespace

void GaugeParent::Initialize(float p) {
    StopAnimation();
    UpdateGauge(p);
}

void GaugeParent::StopAnimation() {
    if (animation) StopCoroutine(animation);
    animation = nullptr;
}

void GaugeParent::GaugeAnimation(float toParcentage, float duration) {
    GaugeAnimation(percentage, toParcentage, duration);
}

void GaugeParent::GaugeAnimation(float fromPercentage, float toParcentage, float duration) {
    if (!gameObject()->activeInHierarchy()) {
        UpdateGauge(toParcentage);
        return;
    }
    StopAnimation();
    // SmoothLerp divides by the duration, so zero or less must not reach it.
    if (duration <= 0) {
        UpdateGauge(toParcentage);
        return;
    }
    animation = StartCoroutine(SmoothLerp(this, fromPercentage, toParcentage, duration));
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::GaugeParent, engine::Behaviour,
                .Field("gauge", &zelvint::GaugeParent::gauge).Field("gaugeSize", &zelvint::GaugeParent::gaugeSize))
