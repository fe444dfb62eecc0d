// A vertical bar gauge: the bar's height is its full height times the fraction, at most 1 and
// without a lower bound.
#pragma once

#include "ui/gauge_parent.h"

namespace zelvint {

class GaugeY : public GaugeParent {
public:
    void Initialize(float percentage) override;
    void UpdateGauge(float percentage) override;
};

}  // namespace zelvint
