#include "ui/gauge_y.h"

#include <algorithm>

namespace zelvint {

void GaugeY::Initialize(float p) {
    if (gaugeSize < 0 && gauge) {
        gaugeSize = gauge->sizeDelta.y;
        localPosition = gauge->localPosition();
    }
    GaugeParent::Initialize(p);
}

void GaugeY::UpdateGauge(float p) {
    percentage = p;
    if (!gauge || gaugeSize < 0) return;
    gauge->SetSizeDelta({gauge->sizeDelta.x, gaugeSize * std::min(1.0f, p)});
    gauge->SetLocalPosition(localPosition);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::GaugeY, zelvint::GaugeParent)
