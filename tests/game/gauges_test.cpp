/*
 * Drives the horizontal and vertical gauges on a bar of known size built by a shared fixture.
 * Initialize measures the full length, then each fraction resizes the bar along one axis while
 * Percentage returns the value as given. GaugeX holds its bar between empty and full; GaugeY only
 * stops it at full.
 */
#include <gtest/gtest.h>

#include "../core/core_test_support.h"
#include "ui/gauge_x.h"
#include "ui/gauge_y.h"

namespace zelvint {
namespace {

class Gauges : public coretest::WorldTest {
protected:
    template <class G>
    G* Make(engine::Vector2 size) {
        auto* root = NewObject("Gauge");
        auto* barObject = engine::GameObject::Create("Bar", root->transform(), true);
        auto* bar = static_cast<engine::RectTransform*>(barObject->transform());
        bar->SetSizeDelta(size);
        bar->SetAnchoredPosition({10, 4});
        auto* g = root->AddComponent<G>();
        // Assigned after AddComponent, so a test must call Initialize afterwards for the bar to be
        // measured.
        g->gauge = bar;
        return g;
    }
};

TEST_F(Gauges, HorizontalBarClampsWhileThePercentageKeepsTheValue) {
    auto* g = Make<GaugeX>({200, 20});
    g->Initialize(0.25f);
    EXPECT_FLOAT_EQ(g->gaugeSize, 200);
    EXPECT_FLOAT_EQ(g->gauge->sizeDelta.x, 50);
    g->UpdateGauge(1.5f);
    EXPECT_FLOAT_EQ(g->gauge->sizeDelta.x, 200);
    EXPECT_FLOAT_EQ(g->Percentage(), 1.5f);
    g->UpdateGauge(-1);
    EXPECT_FLOAT_EQ(g->gauge->sizeDelta.x, 0);
    EXPECT_FLOAT_EQ(g->gauge->sizeDelta.y, 20);
    EXPECT_EQ(g->gauge->anchoredPosition, (engine::Vector2{10, 4}));
    // Measured once: a second Initialize keeps the full width.
    g->Initialize(1);
    // The bar was 0 wide when Initialize ran again, so measuring anew would give 0.
    EXPECT_FLOAT_EQ(g->gaugeSize, 200);
}

TEST_F(Gauges, VerticalBarHasNoLowerBound) {
    auto* g = Make<GaugeY>({20, 100});
    g->Initialize(2);
    EXPECT_FLOAT_EQ(g->gauge->sizeDelta.y, 100);
    // Below zero the value passes straight through: -0.5 * 100 = -50.
    g->UpdateGauge(-0.5f);
    EXPECT_FLOAT_EQ(g->gauge->sizeDelta.y, -50);
    EXPECT_FLOAT_EQ(g->Percentage(), -0.5f);
}

TEST_F(Gauges, AnimationEndsOnTheTargetAndIsInstantWhenHidden) {
    auto* g = Make<GaugeX>({100, 10});
    g->Initialize(0);
    g->GaugeAnimation(1, 0.5f);
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(g->Percentage(), 1);
    EXPECT_FLOAT_EQ(g->gauge->sizeDelta.x, 100);
    g->gameObject()->SetActive(false);
    // No Frame follows, so a hidden gauge must jump to the second argument, 0.2, within the call.
    g->GaugeAnimation(0.5f, 0.2f, 1);
    EXPECT_FLOAT_EQ(g->Percentage(), 0.2f);
}

}  // namespace
}  // namespace zelvint
