/*
 * Measures a bar's full height once and then redraws it as a share of that height.
 */
#include "ui/gauge_y.h"

#include "engine/core/reflection.h"

#include <algorithm>

namespace zelvint {

void GaugeY::Initialize(float p) {
    // The negative start value marks "not measured yet"; measuring again later would take a partly
    // filled bar as full.
    if (gaugeSize < 0 && gauge) {
        gaugeSize = gauge->sizeDelta.y;
        localPosition = gauge->anchoredPosition;
    }
    GaugeParent::Initialize(p);
}

void GaugeY::UpdateGauge(float p) {
    percentage = p;
    if (!gauge || gaugeSize < 0) return;
    gauge->SetSizeDelta({gauge->sizeDelta.x, gaugeSize * std::min(1.0f, p)});
    gauge->SetAnchoredPosition({localPosition.x, localPosition.y});
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::GaugeY, zelvint::GaugeParent)
