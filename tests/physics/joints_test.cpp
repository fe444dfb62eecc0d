// Joints: weld, hinge, spring and distance; what they hold, their angles, and their lifetime.
#include <cmath>

#include "tests/physics/physics_test_support.h"

namespace phystest {
namespace {

// Checks what weld, hinge, spring and distance joints hold, how their angles are signed, and what
// happens when a joint or a connected body goes away. A typical test places the bodies first, then
// adds the joint and connects it, because the joint takes its reference angle, rest length and
// connected anchor from the poses at that time. It then steps the physics and compares positions
// and angles with that starting state. Joint angles count as connected body minus own body, so a
// clockwise turn of the joint's owner raises them.
class JointTest : public PhysicsTest {
protected:
    // The pose of b in a's frame: (x, y, angle in degrees).
    static Vector3 Relative(GameObject* a, GameObject* b) {
        // Measured in a's frame, the result does not change when both bodies move together, so it
        // shows slip in the weld alone.
        const Vector3 p = a->transform()->InverseTransformPoint(b->transform()->position());
        return {p.x, p.y, RB(b)->rotation() - RB(a)->rotation()};
    }
};

TEST_F(JointTest, FixedJointHoldsTheBodiesWhereTheyWereWhenMade) {
    enum class To { DynamicBody, StaticBody, World };
    for (To to : {To::DynamicBody, To::StaticBody, To::World}) {
        SCOPED_TRACE(static_cast<int>(to));
        engine::Engine::ResetWorld();
        GameObject* a = Crate("A", {0.3f, 2}, {0.4f, 0.4f});
        a->transform()->SetEulerAngles({0, 0, 25});
        GameObject* b = Crate("B", {1.0f, 2.4f}, {0.6f, 0.3f},
                              to == To::StaticBody ? RigidbodyType2D::Static : RigidbodyType2D::Dynamic);
        b->transform()->SetEulerAngles({0, 0, -40});
        // This step comes before the weld, so the crates have their tilt and A is already falling
        // at about 0.2 units/s. The weld must take the poses of this moment and stop that motion
        // where the other side is fixed.
        Steps(1);
        auto* weld = a->AddComponent<FixedJoint2D>();
        weld->SetAnchor({0.2f, 0.1f});
        if (to != To::World) weld->SetConnectedBody(RB(b));
        const Vector3 before = Relative(b, a);
        const Vector2 start = Pos(a);
        // Connected minus own: B at -40 and A at 25 give -65. The world counts as angle 0, which
        // gives -25.
        EXPECT_NEAR(weld->referenceAngle(), to == To::World ? -25.0f : -65.0f, 1e-3f);

        Steps(100);  // two seconds under gravity
        if (to == To::DynamicBody) {
            EXPECT_LT(Pos(b).y, -5.0f);  // the pair fell together
            const Vector3 after = Relative(b, a);
            EXPECT_NEAR(after.x, before.x, 0.01f);
            EXPECT_NEAR(after.y, before.y, 0.01f);
            EXPECT_NEAR(after.z, before.z, 0.5f);
        } else {
            EXPECT_NEAR(Vector2::Distance(Pos(a), start), 0.0f, 0.01f);  // hangs where it was
            EXPECT_NEAR(RB(a)->rotation(), 25.0f, 0.5f);
        }
    }
}

TEST_F(JointTest, FixedJointMadeInAContactCallbackSticksWhereItTouched) {
    // The way the mushroom sticks: weld the touching bone to the touched body at the contact.
    GameObject* wall = Crate("Wall", {0, 0}, {1, 4}, RigidbodyType2D::Kinematic);
    GameObject* bone = Ball("bone_kinoko_0", {2, 1}, 0.2f);
    RB(bone)->SetGravityScale(0);
    RB(bone)->SetVelocity({-5, 0});
    auto* rec = bone->AddComponent<Recorder>();
    // Tells the loop that the weld exists, and would turn false again if the joint were destroyed.
    Ref<FixedJoint2D> stuck;
    rec->onEnter = [&](const Collision2D& c) {
        auto* j = bone->AddComponent<FixedJoint2D>();
        // The contact point is in world space while the anchor is in the bone's own frame, so it
        // has to be converted with the pose the bone has now.
        j->SetAnchor(RB(bone)->GetPoint(c.GetContact(0).point));
        j->SetConnectedBody(c.rigidbody);
        stuck = j;
    };
    // The bone's centre stops at 0.5 + 0.2 = 0.7. From x 2 at 5 units/s that is 1.3 units, or
    // about 13 steps.
    for (int i = 0; i < 50 && !stuck; ++i) StepOnce();
    ASSERT_TRUE(stuck);
    const Vector2 at = Pos(bone);
    EXPECT_NEAR(at.x, 0.7f, 0.05f);  // on the wall's face
    RB(bone)->SetGravityScale(1);
    RB(wall)->SetVelocity({0, 1});  // the wall carries it
    Steps(50);
    EXPECT_NEAR(Pos(bone).x, at.x, 0.02f);
    // The wall stood at y 0 when at was read, so at.y is also the bone's height above the wall's
    // centre and must stay the same while both rise.
    EXPECT_NEAR(Pos(bone).y - Pos(wall).y, at.y, 0.02f);
}

TEST_F(JointTest, HingeAngleIsConnectedMinusOwnAndStopsAtItsLimits) {
    // An arm pivoting on its left end at the origin; gravity swings it down, clockwise.
    GameObject* pivot = Body("Pivot", {0, 0}, RigidbodyType2D::Static);
    GameObject* arm = Crate("Arm", {1, 0}, {2, 0.2f});
    auto* hinge = arm->AddComponent<HingeJoint2D>();
    hinge->SetAnchor({-1, 0});
    hinge->SetConnectedBody(RB(pivot));
    // The arm's centre (1, 0) plus the anchor (-1, 0) is the origin, which is also the pivot's
    // position, so the connected anchor comes out at zero.
    EXPECT_NEAR(hinge->connectedAnchor().x, 0.0f, 1e-5f);
    EXPECT_NEAR(hinge->jointAngle(), 0.0f, 1e-4f);

    Steps(10);
    EXPECT_LT(RB(arm)->rotation(), -1.0f);
    EXPECT_NEAR(hinge->jointAngle(), -RB(arm)->rotation(), 1e-3f);  // a turn of our body lowers it
    EXPECT_GT(hinge->jointSpeed(), 0.0f);
    EXPECT_EQ(hinge->limitState(), JointLimitState2D::Inactive);

    hinge->SetUseLimits(true);
    hinge->SetLimits({-30, 30});
    // The arm is put back to level and at rest before the limits are tested. Rotation and position
    // are set together so that its left end lands on the pin again; one without the other would
    // start with the hinge pulled apart.
    RB(arm)->SetAngularVelocity(0);
    RB(arm)->SetVelocity({0, 0});
    RB(arm)->SetRotation(0);
    RB(arm)->SetPosition({1, 0});
    Steps(150);
    // Gravity turns the arm clockwise to -30 degrees, which reads as +30 on the joint, so hanging
    // down means the upper limit.
    EXPECT_NEAR(hinge->jointAngle(), 30.0f, 2.0f);
    EXPECT_EQ(hinge->limitState(), JointLimitState2D::UpperLimit);
    // The pin held: the arm's left end is still at the origin.
    EXPECT_NEAR(RB(arm)->GetRelativePoint({-1, 0}).magnitude(), 0.0f, 0.01f);

    // With gravity turned upwards the arm swings to +30 degrees, the joint reads -30, and the same
    // hinge must report its lower limit.
    Physics2D::SetGravity({0, 9.81f});
    Steps(150);
    EXPECT_NEAR(hinge->jointAngle(), -30.0f, 2.0f);
    EXPECT_EQ(hinge->limitState(), JointLimitState2D::LowerLimit);
}

TEST_F(JointTest, HingeReferenceAngleIsCapturedWhenMade) {
    GameObject* base = Body("Base", {0, 0}, RigidbodyType2D::Static);
    base->transform()->SetEulerAngles({0, 0, 10});
    GameObject* arm = Crate("Arm", {0, 1}, {0.2f, 2});
    arm->transform()->SetEulerAngles({0, 0, 40});
    RB(arm)->SetGravityScale(0);
    auto* hinge = arm->AddComponent<HingeJoint2D>();
    hinge->SetConnectedBody(RB(base));
    // Connected 10 minus own 40 is -30. The joint angle is measured from this, so it starts at 0
    // although the bodies are not aligned.
    EXPECT_NEAR(hinge->referenceAngle(), -30.0f, 1e-3f);
    EXPECT_NEAR(hinge->jointAngle(), 0.0f, 1e-3f);
    RB(arm)->SetAngularVelocity(-90);  // clockwise: the angle rises
    // Half a second at 90 degrees/s turns the arm from 40 to -5. Connected minus own is then 15,
    // and 15 - (-30) = 45.
    Steps(25);
    EXPECT_NEAR(hinge->jointAngle(), 45.0f, 2.0f);
}

TEST_F(JointTest, HingeMotorDrivesTheAngleSpeed) {
    GameObject* base = Body("Base", {0, 0}, RigidbodyType2D::Static);
    GameObject* wheel = Ball("Wheel", {0, 0}, 0.5f);
    RB(wheel)->SetGravityScale(0);
    auto* hinge = wheel->AddComponent<HingeJoint2D>();
    hinge->SetConnectedBody(RB(base));
    hinge->SetUseMotor(true);
    hinge->SetMotor({90, 1000});
    Steps(30);
    EXPECT_NEAR(hinge->jointSpeed(), 90.0f, 1.0f);
    // The motor's speed is that of the joint angle, so with a fixed base the wheel itself turns
    // the other way.
    EXPECT_NEAR(RB(wheel)->angularVelocity(), -90.0f, 1.0f);
}

TEST_F(JointTest, SpringPullsBackTowardsItsRestLengthAndDistanceJointBindsOnlyWhenTaut) {
    Physics2D::SetGravity({0, 0});
    GameObject* anchor = Body("Anchor", {0, 0}, RigidbodyType2D::Static);
    GameObject* ball = Ball("Ball", {1, 0}, 0.1f);
    auto* spring = ball->AddComponent<SpringJoint2D>();
    spring->SetConnectedBody(RB(anchor));
    spring->SetFrequency(2);
    spring->SetDampingRatio(1);
    EXPECT_NEAR(spring->distance(), 1.0f, 1e-4f);  // taken from where the bodies were
    // Stretches the spring to twice its rest length. With a damping ratio of 1 it returns without
    // swinging on, so two seconds are ample to settle at 1.
    RB(ball)->SetPosition({2, 0});
    Steps(100);
    EXPECT_NEAR(Vector2::Distance(Pos(ball), {0, 0}), 1.0f, 0.05f);

    GameObject* rope = Ball("Rope", {0, 3}, 0.1f);
    auto* dj = rope->AddComponent<DistanceJoint2D>();
    // With this flag the distance is an upper bound only. A rigid distance of 3 would keep the
    // ball from coming closer in the slack part.
    dj->SetMaxDistanceOnly(true);
    dj->SetConnectedBody(RB(anchor));
    EXPECT_NEAR(dj->distance(), 3.0f, 1e-4f);
    RB(rope)->SetVelocity({0, -2});  // slack: comes closer freely
    Steps(25);
    EXPECT_NEAR(Pos(rope).y, 2.0f, 0.05f);
    RB(rope)->SetVelocity({0, 8});  // taut: cannot go past 3
    // Unbound, 8 units/s for half a second would take the ball from y 2 to 6. It reaches the bound
    // after one unit and must stay there.
    Steps(25);
    EXPECT_NEAR(Vector2::Distance(Pos(rope), {0, 0}), 3.0f, 0.02f);
}

TEST_F(JointTest, JointTakenAwayInsideACollisionCallbackNoLongerHoldsInTheNextStep) {
    enum class How { DestroyNow, DestroyAtFrameEnd, Disable };
    for (How how : {How::DestroyNow, How::DestroyAtFrameEnd, How::Disable}) {
        SCOPED_TRACE(static_cast<int>(how));
        engine::Engine::ResetWorld();
        GameObject* hook = Body("Hook", {0, 3}, RigidbodyType2D::Static);
        GameObject* crate = Crate("Crate", {0, 2}, {1, 1});
        auto* weld = crate->AddComponent<FixedJoint2D>();
        weld->SetConnectedBody(RB(hook));
        Ball("Ball", {0, 2.9f}, 0.2f);
        auto* rec = crate->AddComponent<Recorder>();
        // Minus one stands for not cut yet; it ends the loop below and shows that the callback
        // ran.
        long long cutAt = -1;
        rec->onEnter = [&](const Collision2D&) {
            cutAt = Physics2D::stepCount();
            switch (how) {
                case How::DestroyNow: engine::DestroyImmediate(weld); break;
                // Even though the object's destruction is put off here, the joint must have let go
                // by the next step, as in the other two cases.
                case How::DestroyAtFrameEnd: engine::Destroy(weld); break;
                case How::Disable: weld->SetEnabled(false); break;
            }
        };
        for (int i = 0; i < 100 && cutAt < 0; ++i) StepOnce();
        ASSERT_GE(cutAt, 0);
        // One step of gravity alone gives about -0.2 units/s, so the limit of -0.1 is passed at
        // once if the weld is gone and not if it still holds.
        Steps(1);
        EXPECT_LT(RB(crate)->velocity().y, -0.1f);  // falling freely from the very next step
        Steps(30);
        EXPECT_LT(Pos(crate).y, 1.0f);
    }
}

TEST_F(JointTest, DeactivatedObjectsLoseTheirBodiesAndJointsAndGetThemBack) {
    GameObject* rig = NewObject("Rig");
    GameObject* pivot = Body("Pivot", {0, 0}, RigidbodyType2D::Static, rig->transform());
    GameObject* bob = Ball("Bob", {1.5f, 0}, 0.2f);
    bob->transform()->SetParent(rig->transform());
    auto* hinge = bob->AddComponent<HingeJoint2D>();
    hinge->SetAnchor({-1.5f, 0});
    hinge->SetConnectedBody(RB(pivot));
    Steps(10);
    // Read while the bob is swinging, so that the velocity found after reactivation can be told
    // from a body started afresh at rest.
    const Vector2 velocity = RB(bob)->velocity();
    const size_t bodies = W().bodyCount();

    rig->SetActive(false);
    EXPECT_EQ(W().bodyCount(), bodies - 2);
    // The first count is the engine's own, the second is Box2D's. Both must drop to zero, or one
    // side would keep a joint that the other has forgotten.
    EXPECT_EQ(W().jointCount(), 0u);
    EXPECT_EQ(W().world().GetJointCount(), 0);
    Steps(20);  // nothing of it is simulated meanwhile

    rig->SetActive(true);
    EXPECT_TRUE(hinge->isHolding());
    EXPECT_NEAR(RB(bob)->velocity().x, velocity.x, 1e-4f);  // it carries on as it was
    EXPECT_NEAR(RB(bob)->velocity().y, velocity.y, 1e-4f);
    Steps(60);
    EXPECT_NEAR(Vector2::Distance(Pos(bob), {0, 0}), 1.5f, 0.02f);  // still on its hinge
    EXPECT_GT(Vector2::Distance(Pos(bob), {1.5f, 0}), 0.3f);        // and swinging
}

TEST_F(JointTest, DestroyedConnectedBodyLeavesTheJointHoldingToTheWorldWhereItWas) {
    GameObject* anchor = Body("Anchor", {0, 0}, RigidbodyType2D::Kinematic);
    GameObject* bob = Ball("Bob", {1, 0}, 0.2f);
    auto* hinge = bob->AddComponent<HingeJoint2D>();
    // The bob's centre (1, 0) plus this anchor is the origin, so the hinge acts as an arm of
    // length 1 around the anchor body.
    hinge->SetAnchor({-1, 0});  // swings around the anchor body's origin
    hinge->SetConnectedBody(RB(anchor));
    RB(anchor)->SetVelocity({1, 0});
    Steps(50);  // the anchor moved one unit along, dragging the bob
    // Read before the anchor is destroyed. By now it is one unit from where the joint was made, so
    // the last check can tell the place at destruction from the first one.
    const Vector2 pin = Pos(anchor);
    EXPECT_NEAR(pin.x, 1.0f, 0.01f);
    engine::DestroyImmediate(anchor);
    Steps(60);
    EXPECT_TRUE(hinge->isHolding());
    EXPECT_NEAR(Vector2::Distance(Pos(bob), pin), 1.0f, 0.02f);
}

TEST_F(JointTest, JointWithoutABodyWarnsOnceAndHoldsNothing) {
    // Capturing starts before the joint is added, so a warning counts whether it comes then or
    // during the steps. Three steps show that it is not repeated.
    engine::ScopedLogCapture log;
    GameObject* lone = NewObject("Lone");
    auto* j = lone->AddComponent<HingeJoint2D>();
    Steps(3);
    EXPECT_FALSE(j->isHolding());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(Logged(log, LogLevel::Warning, "Lone"));
}

}  // namespace
}  // namespace phystest
