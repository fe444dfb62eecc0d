// The bot aims by the play code's own throw: in the real main scene, with the character stuck by
// its tail and by its head, the velocity the planner expects the chain to leave with is the one
// Mushroom::Jump gives it (the bones' mass-weighted mean velocity right after the throw).
#include <gtest/gtest.h>

#include "engine/physics/rigidbody2d.h"
#include "game/autoplay/throw_planner.h"
#include "game/play_math.h"
#include "tests/game/play_test_support.h"

namespace {

using engine::Vector2;
using zelvint::autoplay::StageView;
using zelvint::autoplay::ThrowPlanner;

class ThrowRules : public playtest::PlayTest {
protected:
    // Title, tap, and wait until the character holds on to something.
    void StartStuck() {
        LoadMain();
        Frames(3);
        Down({375, 700});
        Frame();
        Up({375, 700});
        Frame();
        ASSERT_TRUE(WaitConnected());
    }

    // The chain's centre-of-mass velocity right after Jump.
    Vector2 MeanBoneVelocity() {
        Vector2 p{};
        float m = 0;
        for (const auto& bone : Character()->avatar->JointArray()) {
            p = p + bone->velocity() * bone->mass();
            m += bone->mass();
        }
        return p * (1.0f / m);
    }
};

TEST_F(ThrowRules, PlannedLaunchIsTheJumpTheCharacterMakes) {
    struct Case {
        bool byHead;
        Vector2 drag;
    };
    const Case cases[] = {
        {false, {2.0f, 2.0f}},   // a strong throw, hanging by the tail
        {true, {2.0f, 2.0f}},    // the same, hanging by the head
        {true, {0.6f, 0.3f}},    // a weak one
        {false, {-9.0f, 4.0f}},  // longer than the longest drag: full strength
    };
    StartStuck();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byHead " << c.byHead << " drag " << c.drag.x << "," << c.drag.y);
        Character()->isHead = c.byHead;
        StageView view;
        ASSERT_TRUE(ThrowPlanner::Read(*Character(), 100, view));
        const Vector2 planned = ThrowPlanner::LaunchVelocity(view, c.drag);
        const auto jump = zelvint::PlayMath::JumpVector(c.drag, Game()->jumpDistanceMin, Game()->jumpDistanceMax);
        ASSERT_TRUE(jump);
        Character()->Jump(*jump);
        const Vector2 actual = MeanBoneVelocity();
        EXPECT_NEAR(planned.x, actual.x, 1e-3f);
        EXPECT_NEAR(planned.y, actual.y, 1e-3f);
        ASSERT_GT(planned.magnitude(), 0.1f);
    }
    // Too short a drag throws nothing, in the planner as in play.
    StageView view;
    ASSERT_TRUE(ThrowPlanner::Read(*Character(), 100, view));
    const Vector2 tiny{Game()->jumpDistanceMin * 0.5f, 0};
    EXPECT_FALSE(zelvint::PlayMath::JumpVector(tiny, Game()->jumpDistanceMin, Game()->jumpDistanceMax));
    EXPECT_EQ(ThrowPlanner::LaunchVelocity(view, tiny).sqrMagnitude(), 0.0f);
}

}  // namespace
