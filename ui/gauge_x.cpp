/*
 * Measures a bar's full width once and then redraws it as a share of that width.
 */
#include "ui/gauge_x.h"

#include "engine/core/reflection.h"

#include <algorithm>

namespace zelvint {

void GaugeX::Initialize(float p) {
    // gaugeSize starts at -1, so only the first Initialize measures; a later one would take the
    // shortened bar for the full width.
    if (gaugeSize < 0 && gauge) {
        gaugeSize = gauge->sizeDelta.x;
        localPosition = gauge->anchoredPosition;
    }
    GaugeParent::Initialize(p);
}

void GaugeX::UpdateGauge(float p) {
    percentage = p;
    if (!gauge || gaugeSize < 0) return;
    gauge->SetSizeDelta({gaugeSize * std::clamp(p, 0.0f, 1.0f), gauge->sizeDelta.y});
    gauge->SetAnchoredPosition({localPosition.x, localPosition.y});
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::GaugeX, zelvint::GaugeParent)
