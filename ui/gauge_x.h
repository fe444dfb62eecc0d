// A horizontal bar gauge: the bar's width is its full width times the fraction, clamped to [0, 1].
#pragma once

#include "ui/gauge_parent.h"

namespace zelvint {

class GaugeX : public GaugeParent {
public:
    void Initialize(float percentage) override;
    void UpdateGauge(float percentage) override;
};

}  // namespace zelvint
