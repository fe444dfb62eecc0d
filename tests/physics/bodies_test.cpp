// Rigid bodies: moves, forces, sleep, mass, the stepping clock and bad values.
#include <cmath>

#include "tests/physics/physics_test_support.h"

namespace phystest {
namespace {

class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, MovePositionReachesTheTargetAfterOneStepAndKeepsTheBodysOwnVelocity) {
    for (RigidbodyType2D type : {RigidbodyType2D::Dynamic, RigidbodyType2D::Kinematic}) {
        SCOPED_TRACE(static_cast<int>(type));
        engine::Engine::ResetWorld();
        GameObject* go = Ball("Mover", {0, 0}, 0.2f, type);
        Rigidbody2D* rb = RB(go);
        rb->SetVelocity({0.5f, 0});
        rb->SetDrag(3);
        rb->MovePosition({1.5f, 1.5f});  // the last call before the step wins
        rb->MovePosition({0.6f, 0.8f});
        StepOnce();
        EXPECT_NEAR(rb->position().x, 0.6f, 1e-4f);
        EXPECT_NEAR(rb->position().y, 0.8f, 1e-4f);  // no gravity or drag during the move
        EXPECT_NEAR(Pos(go).x, 0.6f, 1e-4f);         // and the transform follows
        EXPECT_NEAR(rb->velocity().x, 0.5f, 1e-4f);
        EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-4f);

        rb->SetVelocity({0, 0});
        rb->MoveRotation(45);
        StepOnce();
        EXPECT_NEAR(rb->rotation(), 45.0f, 1e-3f);
        EXPECT_NEAR(go->transform()->eulerAngles().z, 45.0f, 1e-3f);
        EXPECT_NEAR(rb->angularVelocity(), 0.0f, 1e-4f);
    }
}

TEST_F(BodyTest, MovePositionOfAKinematicBodyPushesWhatItMeets) {
    GameObject* pusher = Crate("Pusher", {0, 0}, {1, 1}, RigidbodyType2D::Kinematic);
    GameObject* ball = Ball("Ball", {1.0f, 0}, 0.3f);
    RB(ball)->SetGravityScale(0);
    for (int i = 0; i < 25; ++i) {
        RB(pusher)->MovePosition({0.04f * static_cast<float>(i + 1), 0});
        StepOnce();
    }
    EXPECT_NEAR(Pos(pusher).x, 1.0f, 1e-4f);
    EXPECT_GT(Pos(ball).x, 1.75f);  // shoved ahead of the pusher's face
}

TEST_F(BodyTest, BodyStartedAsleepStaysAsleepUntilTouched) {
    WriteFile("Scenes/Sleep.json", R"({"objects": [
        {"name": "Sleeper", "transform": {"position": [0, 0, 0]},
         "components": [{"type": "Rigidbody2D", "fields": {"sleepMode": 2}},
                        {"type": "BoxCollider2D", "fields": {"size": [1, 1]}}]},
        {"name": "Awake", "transform": {"position": [3, 0, 0]},
         "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]}]})");
    Scene* scene = SceneManager::LoadSceneImmediate("Sleep");
    ASSERT_NE(scene, nullptr);
    SceneManager::SetActiveScene(scene);
    GameObject* s = scene->GetRootGameObjects()[0];
    GameObject* a = scene->GetRootGameObjects()[1];
    Steps(50);
    EXPECT_TRUE(RB(s)->IsSleeping());
    EXPECT_NEAR(Pos(s).y, 0.0f, 1e-6f);  // hung in the air for a second
    EXPECT_LT(Pos(a).y, -4.0f);

    Ball("Stone", {0, 1.5f}, 0.3f);
    Steps(50);
    EXPECT_FALSE(RB(s)->IsSleeping());
    EXPECT_LT(Pos(s).y, -1.0f);
}

TEST_F(BodyTest, ForcesTorquesAndImpulses) {
    Physics2D::SetGravity({0, 0});
    struct Case {
        const char* name;
        std::function<void(Rigidbody2D*)> push;
        Vector2 velocity;  // after one step, mass 2
        bool spins;
    };
    const float dt = kStep;
    const Case cases[] = {
        {"force",
         [](Rigidbody2D* rb) {
             rb->AddForce({10, 0});
         },
         {10 / 2.0f * dt, 0},
         false},
        {"impulse",
         [](Rigidbody2D* rb) {
             rb->AddForce({0, 4}, ForceMode2D::Impulse);
         },
         {0, 2},
         false},
        {"relative force",
         [](Rigidbody2D* rb) {
             rb->AddRelativeForce({10, 0});
         },
         {0, 10 / 2.0f * dt},
         false},
        {"off-centre impulse",
         [](Rigidbody2D* rb) {
             rb->AddForceAtPosition({0, 2}, rb->position() + Vector2{0.5f, 0}, ForceMode2D::Impulse);
         },
         {0, 1},
         true},
        {"torque", [](Rigidbody2D* rb) { rb->AddTorque(5, ForceMode2D::Impulse); }, {0, 0}, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        GameObject* go = Crate(tc.name, {0, 0}, {1, 1});
        go->transform()->SetEulerAngles({0, 0, 90});
        RB(go)->SetMass(2);
        RB(go)->SetAngularDrag(0);
        tc.push(RB(go));
        StepOnce();
        EXPECT_NEAR(RB(go)->velocity().x, tc.velocity.x, 1e-4f);
        EXPECT_NEAR(RB(go)->velocity().y, tc.velocity.y, 1e-4f);
        EXPECT_EQ(std::fabs(RB(go)->angularVelocity()) > 1.0f, tc.spins);
        engine::DestroyImmediate(go);
    }
}

TEST_F(BodyTest, MassIsGivenOrComesFromTheColliders) {
    GameObject* given = Crate("Given", {0, 0}, {2, 1});
    RB(given)->SetMass(3);
    EXPECT_NEAR(RB(given)->mass(), 3.0f, 1e-5f);

    GameObject* autoMass = Body("Auto", {5, 0});
    RB(autoMass)->SetUseAutoMass(true);
    auto* box = autoMass->AddComponent<BoxCollider2D>();
    box->SetSize({2, 1});
    box->SetDensity(1.5f);
    EXPECT_NEAR(RB(autoMass)->mass(), 3.0f, 0.05f);  // area 2 × density 1.5 (Box2D rounds corners a hair)
    auto* trigger = autoMass->AddComponent<CircleCollider2D>();
    trigger->SetIsTrigger(true);
    EXPECT_NEAR(RB(autoMass)->mass(), 3.0f, 0.05f);  // triggers weigh nothing

    // The colliders say where the mass is: a compound body's centre lies between its parts.
    GameObject* dumbbell = Body("Dumbbell", {10, 0});
    for (float x : {-1.0f, 3.0f}) {
        GameObject* end = NewObject("End", dumbbell->transform());
        end->transform()->SetLocalPosition({x, 0, 0});
        end->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
    }
    EXPECT_NEAR(RB(dumbbell)->centerOfMass().x, 1.0f, 1e-4f);
    EXPECT_NEAR(RB(dumbbell)->mass(), 1.0f, 1e-5f);
}

TEST_F(BodyTest, AnglesAreDegreesAtTheApi) {
    Physics2D::SetGravity({0, 0});
    GameObject* go = Crate("Spinner", {0, 0}, {1, 1});
    RB(go)->SetAngularDrag(0);
    RB(go)->SetAngularVelocity(90);
    Steps(50);
    EXPECT_NEAR(RB(go)->rotation(), 90.0f, 0.01f);
    EXPECT_NEAR(go->transform()->eulerAngles().z, 90.0f, 0.01f);
    Steps(200);  // five turns: the body's angle keeps counting
    EXPECT_NEAR(RB(go)->rotation(), 450.0f, 0.05f);
    // A transform set by game code wraps; the body stays continuous.
    go->transform()->SetEulerAngles({0, 0, 80});
    StepOnce();
    EXPECT_NEAR(RB(go)->rotation(), 441.8f, 0.05f);
}

TEST_F(BodyTest, SlowMotionWithAScaledStepKeepsFiftyStepsPerRealSecond) {
    GameObject* faller = Ball("Faller", {0, 0}, 0.1f);
    RB(faller)->SetAngularDrag(0);
    auto runRealSeconds = [&](float seconds, int* maxStepsInAFrame, int* emptyRun) {
        const long long before = Physics2D::stepCount();
        int longestGap = 0, gap = 0;
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) {
            const long long s = Physics2D::stepCount();
            Frame(1.0f / 60.0f);
            const int n = static_cast<int>(Physics2D::stepCount() - s);
            *maxStepsInAFrame = std::max(*maxStepsInAFrame, n);
            gap = n == 0 ? gap + 1 : 0;
            longestGap = std::max(longestGap, gap);
        }
        *emptyRun = longestGap;
        return Physics2D::stepCount() - before;
    };
    int maxSteps = 0, gap = 0;
    EXPECT_NEAR(static_cast<double>(runRealSeconds(1, &maxSteps, &gap)), 50.0, 1.0);

    // What the time manager does for slow motion: scale 0.2 and a step of 0.2 × 1/50 s.
    Time::SetTimeScale(0.2f);
    Time::SetFixedDeltaTime(0.02f * 0.2f);
    RB(faller)->SetPosition({0, 0});
    RB(faller)->SetVelocity({0, 0});
    maxSteps = 0;
    // One second of game time is five real seconds: still 50 steps in each real second.
    EXPECT_NEAR(static_cast<double>(runRealSeconds(5, &maxSteps, &gap)), 250.0, 1.0);
    EXPECT_EQ(maxSteps, 1);
    EXPECT_LE(gap, 1);  // a step in at least every other frame: smooth, not stepped
    // And the physics saw one second: free fall reached about g × 1 s.
    EXPECT_NEAR(RB(faller)->velocity().y, -9.81f, 0.05f);
}

TEST_F(BodyTest, MovedTransformsArePushedToTheirBodies) {
    GameObject* stand = NewObject("Stand");
    GameObject* shelf = NewObject("Shelf", stand->transform());
    shelf->AddComponent<BoxCollider2D>()->SetSize({2, 0.2f});
    GameObject* ball = Ball("Ball", {0, 0}, 0.2f);
    ball->transform()->SetPosition({4, 3, 0});
    stand->transform()->SetPosition({4, 1, 0});  // a static collider moved through its parent
    EXPECT_EQ(Physics2D::OverlapPoint({4, 1}), shelf->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({4, 3}), ball->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    Steps(100);
    EXPECT_NEAR(Pos(ball).x, 4.0f, 1e-3f);
    EXPECT_NEAR(Pos(ball).y, 1.1f + 0.2f, 0.02f);  // came to rest on the moved shelf

    // Scaling a collider's object rebuilds its shape.
    shelf->transform()->SetLocalScale({1, 5, 1});
    Steps(30);
    EXPECT_NEAR(Pos(ball).y, 1.5f + 0.2f, 0.05f);
}

TEST_F(BodyTest, QueriesFindCollidersByPointCircleAndRay) {
    GameObject* ground = Ground();
    GameObject* ball = Ball("Ball", {2, 3}, 0.5f);
    ball->SetLayer(3);
    EXPECT_EQ(Physics2D::OverlapPoint({2.2f, 3.2f}), ball->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({2.2f, 3.2f}, ~(1 << 3)), nullptr);  // masked out
    EXPECT_EQ(Physics2D::OverlapCircleAll({1, 1}, 2).size(), 2u);
    EXPECT_EQ(Physics2D::OverlapCircle({8, 8}, 1), nullptr);
    const RaycastHit2D hit = Physics2D::Raycast({0, 5}, {0, -1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, ground->GetComponent<Collider2D>());
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    const RaycastHit2D hitBall = Physics2D::Raycast({-1, 3}, {1, 0}, 10);
    EXPECT_EQ(hitBall.collider, ball->GetComponent<Collider2D>());
    EXPECT_EQ(hitBall.rigidbody, RB(ball));
    EXPECT_NEAR(hitBall.point.x, 1.5f, 1e-3f);
    EXPECT_FALSE(Physics2D::Raycast({0, 5}, {0, 0}));  // no direction: no hit, no crash
}

TEST_F(BodyTest, BadValuesAreRefusedWithoutHarm) {
    engine::ScopedLogCapture log;
    Ground();
    GameObject* ball = Ball("Ball", {0, 2}, 0.3f);
    const float nan = std::nanf("");
    RB(ball)->SetVelocity({nan, 0});
    RB(ball)->AddForce({0, INFINITY});
    RB(ball)->MovePosition({nan, nan});
    EXPECT_GE(log.Count(LogLevel::Warning), 3u);

    // Shapes Box2D cannot take are left out with one warning each.
    GameObject* flat = NewObject("Flat");
    flat->AddComponent<PolygonCollider2D>()->SetPoints({{0, 0}, {1, 0}, {2, 0}});
    GameObject* tiny = NewObject("Tiny");
    tiny->AddComponent<BoxCollider2D>()->SetSize({0, 0});
    GameObject* dot = NewObject("Dot");
    dot->AddComponent<EdgeCollider2D>()->SetPoints({{1, 1}, {1, 1}});
    EXPECT_TRUE(Logged(log, LogLevel::Warning, "Flat"));
    EXPECT_TRUE(Logged(log, LogLevel::Warning, "Tiny"));
    EXPECT_TRUE(Logged(log, LogLevel::Warning, "Dot"));
    // An outline with a damaged file's worth of corners is cut short, not split for minutes.
    std::vector<Vector2> ring;
    for (int i = 0; i < 100000; ++i) {
        const float a = static_cast<float>(i) * 2 * Mathf::PI / 100000;
        ring.push_back({50 * std::cos(a), 50 * std::sin(a) + 100});
    }
    GameObject* huge = NewObject("Huge");
    huge->AddComponent<PolygonCollider2D>()->SetPoints(ring);
    EXPECT_TRUE(Logged(log, LogLevel::Warning, "only the first 256"));
    // A speck far from its body's origin: no inertia left after float rounding, yet no assert.
    GameObject* far = Body("Far", {0, 50});
    GameObject* speck = NewObject("Speck", far->transform());
    speck->transform()->SetLocalPosition({5000, 0, 0});
    speck->AddComponent<CircleCollider2D>()->SetRadius(0.003f);
    EXPECT_GT(RB(far)->inertia(), 0.0f);

    // A concave outline is split into pieces and works as one collider.
    GameObject* cup = NewObject("Cup");
    cup->transform()->SetPosition({5, 0, 0});
    cup->AddComponent<PolygonCollider2D>()->SetPoints(
        {{-1, 0}, {1, 0}, {1, 2}, {0.8f, 2}, {0.8f, 0.2f}, {-0.8f, 0.2f}, {-0.8f, 2}, {-1, 2}});
    GameObject* pea = Ball("Pea", {5, 1.5f}, 0.2f);
    Steps(60);
    EXPECT_NEAR(Pos(pea).y, 0.4f, 0.02f);  // rests on the cup's inner floor
    EXPECT_NEAR(Pos(ball).y, 0.3f, 0.02f);
    EXPECT_TRUE(std::isfinite(Pos(ball).x));
}

}  // namespace
}  // namespace phystest
