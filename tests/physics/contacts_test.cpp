// Contacts and triggers: what is heard, by whom, in which order, and what callbacks may do.
#include <cmath>

#include "tests/physics/physics_test_support.h"

namespace phystest {
namespace {

// Checks which callbacks a contact or a trigger overlap gives to each side, on which step and with
// what data. The tests build a small scene with the fixture's helpers and step the physics by
// hand; apart from the layer test, they hang Recorder components on the objects and compare what
// was logged with the step count. Where a test needs the contact data itself, or changes the scene
// during delivery, it sets onEnter before stepping. Tests that loop over cases call ResetWorld at
// the top of each pass, so one case does not meet the objects of the one before.
class ContactTest : public PhysicsTest {};

TEST_F(ContactTest, EnterOnceThenStayEveryStepThenExit) {
    GameObject* ground = Ground();
    GameObject* ball = Ball("Ball", {0, 0.55f});
    auto* rb = ball->AddComponent<Recorder>();
    auto* rg = ground->AddComponent<Recorder>();

    // The ball's underside starts 0.05 above the ground, a gap that free fall closes in about five
    // steps, so the enter falls inside this run and leaves around fifteen steps for stays.
    Steps(20);
    ASSERT_EQ(rb->Count("enter Ground"), 1);
    const long long entered = rb->log.front().step;
    // Stay on every later step, none on the step of the enter.
    ASSERT_EQ(rb->Count("stay Ground"), static_cast<int>(Physics2D::stepCount() - entered));
    // Entry 0 is the enter, so entry i has to carry step entered + i. With the enter at step 5,
    // the stays must sit at 6, 7, 8 and so on; the count above could not tell a skipped step from
    // a doubled one.
    for (size_t i = 1; i < rb->log.size(); ++i) EXPECT_EQ(rb->log[i].step, entered + static_cast<long long>(i));

    RB(ball)->SetPosition({0, 5});  // lifted clear
    StepOnce();
    EXPECT_EQ(rb->Count("exit Ground"), 1);
    EXPECT_EQ(rb->log.back().step, Physics2D::stepCount());
    // From y 5 the ball drops well under a unit in this time, so no new contact can begin.
    // Sequence folds the repeated stays into one word, which is why the result has just three.
    Steps(5);
    EXPECT_EQ(rb->Sequence(), "enter stay exit");
    EXPECT_EQ(rg->Sequence(), "enter stay exit");  // both sides hear it
    EXPECT_EQ(rg->Count("enter Ball"), 1);
    EXPECT_EQ(rg->Count("exit Ball"), 1);
}

TEST_F(ContactTest, NoStayForASleepingPairUntilItWakes) {
    Ground();
    // Placed exactly touching (radius 0.5, ground at y 0), so the ball has no fall to settle from
    // and can go to sleep early.
    GameObject* ball = Ball("Ball", {0, 0.5f});
    auto* rec = ball->AddComponent<Recorder>();
    Steps(100);  // 2 s: at rest for well over the 0.5 s it takes to fall asleep
    ASSERT_TRUE(RB(ball)->IsSleeping());
    const int stays = rec->Count("stay");
    // Ten steps asleep must leave the count untouched. Waking then brings one stay for the one
    // step, and no exit, because falling asleep is not the same as parting.
    Steps(10);
    EXPECT_EQ(rec->Count("stay"), stays);
    RB(ball)->WakeUp();
    StepOnce();
    EXPECT_EQ(rec->Count("stay"), stays + 1);
    EXPECT_EQ(rec->Count("exit"), 0);
}

TEST_F(ContactTest, ABehaviourAddedDuringAContactHearsItsStays) {
    Ground();
    GameObject* ball = Ball("Ball", {0, 0.5f});
    Steps(5);  // touching, with nobody listening
    // The enter has already gone by when this component arrives. It must still be picked up as a
    // listener of the running contact, so listeners cannot be fixed once at the enter.
    auto* late = ball->AddComponent<Recorder>();
    StepOnce();
    EXPECT_EQ(late->Count("stay Ground"), 1);
    GameObject* holder = NewObject("Holder");
    auto* elsewhere = holder->AddComponent<Recorder>();
    // The touching pair outlives its listener. The next step must neither call the destroyed
    // component nor pass the stay to the recorder on the unrelated holder.
    engine::DestroyImmediate(late);
    StepOnce();  // a component removed and another added elsewhere: nothing stale
    EXPECT_EQ(elsewhere->Count("stay"), 0);
}

TEST_F(ContactTest, TriggerHearsEnterStayAndExitOnlyWhenTheBodyLeaves) {
    struct Case {
        const char* name;
        float gravityScale;  // 1: falls through the sensor; 0: stays inside it
        int exits;
    };
    for (const Case& tc : {Case{"passes", 1, 1}, Case{"stays", 0, 0}}) {
        SCOPED_TRACE(tc.name);
        engine::Engine::ResetWorld();
        GameObject* zone = NewObject("Zone");
        auto* box = zone->AddComponent<BoxCollider2D>();
        box->SetSize({4, 1});
        box->SetIsTrigger(true);
        auto* rz = zone->AddComponent<Recorder>();
        // The ball is created already inside the zone, which spans y -0.5 to 0.5, so the enter has
        // to come from an overlap and not from crossing an edge.
        GameObject* ball = Ball("bone_kinoko_0", {0, 0.2f}, 0.2f);
        RB(ball)->SetGravityScale(tc.gravityScale);
        auto* rb = ball->AddComponent<Recorder>();

        // With gravity the ball is clear once its centre is below -0.7, after 0.9 units or about
        // 22 steps, so 60 steps show both the stays and the exit. Without gravity it never moves,
        // and an exit would be wrong.
        Steps(60);
        EXPECT_EQ(rz->Count("tenter bone_kinoko_0"), 1);
        EXPECT_EQ(rz->Count("texit bone_kinoko_0"), tc.exits);
        EXPECT_EQ(rb->Count("tenter Zone"), 1);
        EXPECT_EQ(rb->Count("texit Zone"), tc.exits);
        EXPECT_GT(rz->Count("tstay"), 0);
        EXPECT_EQ(rz->Sequence(), tc.exits ? "tenter tstay texit" : "tenter tstay");
        EXPECT_EQ(rz->Count("enter"), 0);  // no collision callbacks for a trigger
        if (tc.exits) {
            EXPECT_LT(Pos(ball).y, -2.0f);  // a sensor does not hold anything up
        }
    }
}

TEST_F(ContactTest, FirstContactPointLiesOnBothShapes) {
    struct Case {
        const char* name;
        bool boxFalling;  // a rotated box instead of a ball
        bool ontoBall;    // onto a static ball instead of flat ground
    };
    for (const Case& tc : {Case{"ball on ground", false, false}, Case{"tilted box on ground", true, false},
                           Case{"ball on ball", false, true}, Case{"tilted box on ball", true, true}}) {
        SCOPED_TRACE(tc.name);
        engine::Engine::ResetWorld();
        GameObject* below = tc.ontoBall ? NewObject("Below") : Ground("Below");
        // The static ball's centre is 0.3 to the side of the falling shape, so they meet on a
        // slant and a point computed only for vertical contacts would miss the outlines.
        if (tc.ontoBall) {
            below->transform()->SetPosition({0.3f, -1, 0});
            below->AddComponent<CircleCollider2D>()->SetRadius(1);
        }
        GameObject* falling =
            tc.boxFalling ? Crate("Falling", {0, 1.5f}, {0.6f, 0.6f}) : Ball("Falling", {0, 1.5f}, 0.3f);
        if (tc.boxFalling) falling->transform()->SetEulerAngles({0, 0, 30});
        auto* rec = falling->AddComponent<Recorder>();
        Vector2 point{};
        // The point is copied out during the callback and compared after the step, so the test
        // does not keep the Collision2D beyond the call.
        rec->onEnter = [&](const Collision2D& c) { point = c.GetContact(0).point; };
        // Stops at the first enter, because later steps would roll or tip the shape away from the
        // recorded point. The limit of 100 steps keeps a missing contact from looping for good.
        for (int i = 0; i < 100 && rec->Count("enter") == 0; ++i) StepOnce();
        ASSERT_EQ(rec->Count("enter"), 1);
        EXPECT_GE(rec->enterContacts, 1);

        // Distance from the point to each shape's outline, at the poses after the step; Box2D
        // keeps polygons a 0.01 skin apart and lets shapes sink by its slop.
        constexpr float kTol = 0.03f;
        if (tc.ontoBall)
            EXPECT_NEAR(Vector2::Distance(point, {0.3f, -1}), 1.0f, kTol);
        else
            EXPECT_NEAR(point.y, 0.0f, kTol);
        const Transform* t = falling->transform();
        // Going into the falling shape's own frame takes out its position and the 30 degree tilt,
        // so the box can be measured along its own axes.
        const Vector3 local = t->InverseTransformPoint({point.x, point.y, 0});
        if (tc.boxFalling) {
            // The larger coordinate decides which face is nearest, and 0.3 is half the box's side.
            // A local point (0.1, -0.3) gives 0.3 - 0.3 = 0, on the outline; a positive result
            // lies outside, a negative one inside.
            const float outside = std::max(std::fabs(local.x), std::fabs(local.y)) - 0.3f;
            EXPECT_NEAR(outside, 0.0f, kTol);
        } else {
            EXPECT_NEAR(Vector2(local.x, local.y).magnitude(), 0.3f, kTol);
        }
    }
}

TEST_F(ContactTest, CollisionNamesTheIncomingSideAndTheImpact) {
    GameObject* ground = Ground();
    GameObject* ball = Ball("Ball", {0, 2.5f});
    auto* rec = ball->AddComponent<Recorder>();
    auto* rg = ground->AddComponent<Recorder>();
    const Collider2D* groundCollider = ground->GetComponent<Collider2D>();
    const Collider2D* ballCollider = ball->GetComponent<Collider2D>();
    // Ends the loop and also proves that the expectations in the callback ran; without it a
    // contact that never came would pass unnoticed.
    bool checked = false;
    rec->onEnter = [&](const Collision2D& c) {
        EXPECT_EQ(c.collider, groundCollider);
        EXPECT_EQ(c.otherCollider, ballCollider);
        EXPECT_EQ(c.rigidbody, nullptr);
        EXPECT_EQ(c.otherRigidbody, RB(ball));
        EXPECT_EQ(c.gameObject, ground);
        EXPECT_EQ(c.transform, ground->transform());
        checked = true;
    };
    for (int i = 0; i < 100 && !checked; ++i) StepOnce();
    ASSERT_TRUE(checked);
    // Dropped 2 units: about 6.3 units/s on impact, seen from each side.
    EXPECT_GT(rec->enterRelative.y, 5.0f);
    // The relative velocity is the other side's minus the listener's own. For the ball that is 0 -
    // (-6.3), so positive, and for the ground the same number with the sign turned.
    EXPECT_NEAR(rec->enterRelative.y, -rg->enterRelative.y, 1e-4f);
    EXPECT_NEAR(rec->enterNormal.y, 1.0f, 1e-3f);  // from the ground towards the ball
    EXPECT_NEAR(rg->enterNormal.y, -1.0f, 1e-3f);
}

TEST_F(ContactTest, CompoundBodyCollidersBelongToTheParentBodyAndBothHear) {
    // Both orders of creation must end the same: a collider made under an existing body joins it,
    // and a body made later must take over a collider that had none.
    for (bool bodyFirst : {true, false}) {
        SCOPED_TRACE(bodyFirst ? "body made first" : "collider made first");
        engine::Engine::ResetWorld();
        Ground();
        GameObject* parent = NewObject("Bone");
        parent->transform()->SetPosition({0, 2, 0});
        GameObject* child = NewObject("Shape", parent->transform());
        child->transform()->SetLocalPosition({0.5f, 0, 0});
        auto* childRec = child->AddComponent<Recorder>();
        Rigidbody2D* body = nullptr;
        if (bodyFirst) body = parent->AddComponent<Rigidbody2D>();
        auto* circle = child->AddComponent<CircleCollider2D>();
        circle->SetRadius(0.25f);
        if (!bodyFirst) body = parent->AddComponent<Rigidbody2D>();
        // The parent has the body but no collider, the child a collider but no body. Each has its
        // own recorder, since both objects must hear the one contact.
        auto* parentRec = parent->AddComponent<Recorder>();

        EXPECT_EQ(circle->attachedRigidbody(), body);
        Steps(60);
        EXPECT_LT(Pos(parent).y, 1.0f);  // the collider's body fell
        EXPECT_EQ(childRec->Count("enter Ground"), 1);
        EXPECT_EQ(parentRec->Count("enter Ground"), 1);
        // The child rides on the body: rest on its circle, half a unit from the body's origin.
        EXPECT_NEAR(Vector2::Distance(Pos(child), Pos(parent)), 0.5f, 1e-4f);
        EXPECT_NEAR(circle->bounds().yMin(), 0.0f, 0.02f);
    }
}

TEST_F(ContactTest, ExitIsHeardAtOnceWhenATouchingColliderGoesAway) {
    GameObject* zone = NewObject("Fire");
    auto* box = zone->AddComponent<BoxCollider2D>();
    box->SetSize({4, 4});
    box->SetIsTrigger(true);
    auto* rz = zone->AddComponent<Recorder>();
    GameObject* a = Ball("bone_kinoko_0", {-1, 0}, 0.2f);
    GameObject* b = Ball("bone_kinoko_1", {1, 0}, 0.2f);
    RB(a)->SetGravityScale(0);
    RB(b)->SetGravityScale(0);
    Steps(3);
    ASSERT_EQ(rz->Count("tenter"), 2);

    // No step runs between here and the checks, so each exit has to be sent by the destroy or the
    // deactivation itself.
    engine::DestroyImmediate(a);
    EXPECT_EQ(rz->Count("texit bone_kinoko_0"), 1);  // during the destroy call
    b->SetActive(false);
    EXPECT_EQ(rz->Count("texit bone_kinoko_1"), 1);
    b->SetActive(true);
    StepOnce();
    EXPECT_EQ(rz->Count("tenter bone_kinoko_1"), 2);  // back inside
    // Only b and the zone are left as a pair: a is gone, and the two balls were too far apart to
    // touch each other.
    EXPECT_EQ(W().pairCount(), 1u);
}

TEST_F(ContactTest, CallbacksMayDestroyAndChangeAnything) {
    enum class Act { DestroyOtherNow, DestroyOwnNow, DestroyOtherLater, DisableOtherCollider, MakeOtherStatic };
    for (Act act : {Act::DestroyOtherNow, Act::DestroyOwnNow, Act::DestroyOtherLater, Act::DisableOtherCollider,
                    Act::MakeOtherStatic}) {
        SCOPED_TRACE(static_cast<int>(act));
        engine::Engine::ResetWorld();
        GameObject* crate = Crate("Crate", {0, 0}, {2, 0.5f});
        RB(crate)->SetGravityScale(0);
        GameObject* ball = Ball("Ball", {0, 1.2f}, 0.3f);
        auto* rec = ball->AddComponent<Recorder>();
        auto* rc = crate->AddComponent<Recorder>();
        // These references turn false once their object is destroyed. The raw pointers would
        // dangle, so the checks below use them only in the cases where that object survives.
        Ref<GameObject> ballRef(ball), crateRef(crate);
        rec->onEnter = [&](const Collision2D& c) {
            switch (act) {
                case Act::DestroyOtherNow: engine::DestroyImmediate(c.gameObject); break;
                // The ball owns rec, so this destroys the recorder while its own onEnter is
                // running. Nothing after the call may touch rec or the ball.
                case Act::DestroyOwnNow: engine::DestroyImmediate(c.otherCollider->gameObject()); break;
                case Act::DestroyOtherLater: engine::Destroy(c.gameObject); break;
                case Act::DisableOtherCollider: c.collider->SetEnabled(false); break;
                case Act::MakeOtherStatic: c.rigidbody->SetBodyType(RigidbodyType2D::Static); break;
            }
        };
        // The ball meets the crate after falling 0.65 units, about 18 steps, which leaves some 40
        // steps to show what the change led to.
        Steps(60);
        switch (act) {
            case Act::DestroyOtherNow:
            case Act::DestroyOtherLater:
                EXPECT_FALSE(crateRef);
                EXPECT_LT(Pos(ball).y, -1.0f);
                break;
            case Act::DestroyOwnNow:
                EXPECT_FALSE(ballRef);
                EXPECT_EQ(rc->Count("exit Ball"), 1);
                break;
            case Act::DisableOtherCollider:
                EXPECT_EQ(rec->Count("exit Crate"), 1);
                EXPECT_LT(Pos(ball).y, -1.0f);  // falls through
                break;
            case Act::MakeOtherStatic:
                // Still touching: no exit and enter again, and it holds the ball up now.
                EXPECT_EQ(rec->Count("enter"), 1);
                EXPECT_EQ(rec->Count("exit"), 0);
                EXPECT_GT(rec->Count("stay"), 0);
                EXPECT_GT(Pos(ball).y, 0.4f);
                break;
        }
    }
}

TEST_F(ContactTest, IgnoredLayersPassThroughEachOther) {
    GameObject* ground = Ground();
    ground->SetLayer(9);
    GameObject* ball = Ball("Ball", {0, 1});
    ball->SetLayer(8);
    Physics2D::IgnoreLayerCollision(8, 9);
    // Asked with the layers swapped, because the setting belongs to the pair and not to an order.
    // Ignoring 8 against 9 must also leave 8 against itself alone.
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(8, 8));
    Steps(60);
    EXPECT_LT(Pos(ball).y, -1.0f);

    // Moving the ball to a layer that collides takes effect from the next step.
    RB(ball)->SetPosition({0, 1});
    // After 1.2 seconds of falling the ball moves at about 12 units/s. Clearing that makes the
    // second drop start from rest like the first, with the layer as the difference.
    RB(ball)->SetVelocity({0, 0});
    ball->SetLayer(0);
    Steps(60);
    EXPECT_NEAR(Pos(ball).y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace phystest
