/*
 * Checks that a panel's size is its size at the moment the scaler was added, multiplied by the
 * scaler's width and height factors. The fixture builds the panel and sets its size before the
 * component is added, because that is when the base size is taken. The tests then change the
 * factors by hand or through an animation clip, run frames and read the size back from the rect.
 */
#include "ui/dialog_size_scaler.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "tests/localization/ui_world_test.h"

using namespace zelvint;

namespace {

class DialogSizeScalerTest : public uitest::UiWorldTest {
protected:
    engine::RectTransform* Panel(engine::Vector2 size) {
        NewObject("Holder");
        auto* go = engine::GameObject::Create("Panel", nullptr, true);
        auto* rect = static_cast<engine::RectTransform*>(go->transform());
        rect->SetSizeDelta(size);
        return rect;
    }
};

TEST_F(DialogSizeScalerTest, ScalesTheSizeItHadWhenCreated) {
    engine::RectTransform* rect = Panel({400, 300});
    auto* scaler = rect->gameObject()->AddComponent<DialogSizeScaler>();
    EXPECT_EQ(scaler->sizeDelta.x, 400);
    scaler->width = 0.5f;
    scaler->height = 2.0f;
    Frame();
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 200);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 600);
    Frame();
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 200) << "the factors apply to the first size, not compound";
}

// An animation driving width and height shows in the frame it was sampled in.
TEST_F(DialogSizeScalerTest, FollowsAnAnimatedFactorInTheSameFrame) {
    WriteFile("Animations/Grow.controller", R"({"layers": [{"states": [{"name": "Grow", "clip": {
        "curves": [{"path": "", "type": "DialogSizeScaler", "property": "width", "keys": [[0, 0], [1, 1]]},
                   {"path": "", "type": "DialogSizeScaler", "property": "height", "keys": [[0, 1], [1, 1]]}]}}]}]})");
    engine::RectTransform* rect = Panel({600, 100});
    auto* scaler = rect->gameObject()->AddComponent<DialogSizeScaler>();
    auto* animator = rect->gameObject()->AddComponent<engine::Animator>();
    animator->SetController(engine::Resources::Load<engine::AnimatorController>("Animations/Grow"));
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_GT(scaler->width, 0.3f);
    EXPECT_LT(scaler->width, 0.7f);
    // The width curve runs from 0 to 1 over its keys, so it is caught partway, while height stays
    // at 1 and leaves 100 as it was. Comparing with the factor's current value would show a lag of
    // one frame.
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 600 * scaler->width);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 100);
}

}  // namespace
