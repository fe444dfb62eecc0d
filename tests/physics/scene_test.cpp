// Physics components from scene files: fields, references, and scenes loaded and unloaded.
#include "tests/physics/physics_test_support.h"

namespace phystest {
namespace {

// A chain of three bones on hinges below a fixed hook, a ground, a trigger and a spring.
constexpr const char* kChainScene = R"({"objects": [
  {"name": "Ground", "transform": {"position": [0, -3, 0]},
   "components": [{"type": "BoxCollider2D", "fields": {"size": [20, 1], "friction": 0.8}}]},
  {"name": "GoalLine", "transform": {"position": [3, 0, 0]},
   "components": [{"type": "BoxCollider2D", "fields": {"size": [0.2, 30], "isTrigger": true}}]},
  {"name": "Hook", "transform": {"position": [0, 2, 0]},
   "components": [{"type": "Rigidbody2D", "fields": {"bodyType": 2}}]},
  {"name": "Chain", "children": [
    {"name": "bone_kinoko_0", "transform": {"position": [0, 1.5, 0]},
     "components": [
       {"type": "HingeJoint2D", "fields": {"connectedBody": "Hook#Rigidbody2D", "anchor": [0, 0.5],
                                           "useLimits": true, "limits": {"min": -25, "max": 25}}},
       {"type": "Rigidbody2D", "fields": {"mass": 0.25, "gravityScale": 1, "angularDrag": 0.5}},
       {"type": "CircleCollider2D", "fields": {"radius": 0.2}}]},
    {"name": "bone_kinoko_1", "transform": {"position": [0, 1.0, 0]},
     "components": [
       {"type": "Rigidbody2D", "fields": {"mass": 0.25}},
       {"type": "CapsuleCollider2D", "fields": {"size": [0.3, 0.5]}},
       {"type": "HingeJoint2D", "fields": {"connectedBody": "Chain/bone_kinoko_0#Rigidbody2D",
                                           "anchor": [0, 0.25], "useLimits": true,
                                           "limits": {"min": -25, "max": 25}}}]},
    {"name": "bone_kinoko_2", "transform": {"position": [0, 0.5, 0]},
     "components": [
       {"type": "Rigidbody2D", "fields": {"mass": 0.25}},
       {"type": "PolygonCollider2D", "fields": {"points": [[-0.2, -0.2], [0.2, -0.2], [0, 0.25]]}},
       {"type": "FixedJoint2D", "fields": {"connectedBody": "Chain/bone_kinoko_1#Rigidbody2D",
                                           "frequency": 10, "dampingRatio": 0.5}}]}]},
  {"name": "Ball", "transform": {"position": [2, 1, 0]},
   "components": [
     {"type": "Rigidbody2D", "fields": {"sleepMode": 0, "collisionDetectionMode": 1}},
     {"type": "CircleCollider2D", "fields": {"radius": 0.3, "bounciness": 0.5}},
     {"type": "SpringJoint2D", "fields": {"connectedBody": "Hook#Rigidbody2D", "frequency": 3,
                                          "dampingRatio": 0.2}}]}]})";

// Fixture for tests that load their objects from scene files. Every test starts with both scenes
// on disk, so it can load "Chain" by name, and load it again after an unload or a world reset.
class PhysicsSceneTest : public PhysicsTest {
protected:
    // The files are written after the base set-up and before any test body runs, because the tests
    // load by scene name and build nothing by hand.
    void SetUp() override {
        PhysicsTest::SetUp();
        WriteFile("Scenes/Chain.json", kChainScene);
        WriteFile("Scenes/Empty.json", R"({"objects": []})");
    }
    // Looks up an object by slash-separated path. A root whose whole name equals the path wins;
    // otherwise the part before the first slash picks the root and Transform::Find resolves the
    // rest. If that finds nothing, the search goes on with the next root, so two roots may share a
    // name. Returns null when no root matches.
    static GameObject* Find(Scene* s, const std::string& path) {
        for (GameObject* root : s->GetRootGameObjects()) {
            if (root->name() == path) return root;
            const auto slash = path.find('/');
            // For "Chain/bone_kinoko_0" the slash is at index 5: "Chain" must be the root's name
            // and "bone_kinoko_0" is searched below it.
            if (slash != std::string::npos && root->name() == path.substr(0, slash))
                if (Transform* t = root->transform()->Find(path.substr(slash + 1))) return t->gameObject();
        }
        return nullptr;
    }
};

TEST_F(PhysicsSceneTest, FieldsAndReferencesAreReadFromTheSceneFile) {
    // The capture has to exist before the load, or messages logged while the fields are read would
    // be missed.
    engine::ScopedLogCapture log;
    Scene* s = SceneManager::LoadSceneImmediate("Chain");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

    GameObject* bone0 = Find(s, "Chain/bone_kinoko_0");
    GameObject* bone1 = Find(s, "Chain/bone_kinoko_1");
    GameObject* hook = Find(s, "Hook");
    // Stops here if a path did not resolve, since the lines below dereference these pointers.
    ASSERT_TRUE(bone0 && bone1 && hook);
    auto* h0 = bone0->GetComponent<HingeJoint2D>();
    EXPECT_EQ(h0->connectedBody(), RB(hook));
    EXPECT_TRUE(h0->useLimits());
    EXPECT_FLOAT_EQ(h0->limits().min, -25);
    EXPECT_FLOAT_EQ(h0->limits().max, 25);
    EXPECT_TRUE(h0->isHolding());  // the joint came before its body in the file: it waited
    // Enum fields are stored as numbers in the scene: bodyType 2 reads back as Static.
    EXPECT_EQ(RB(hook)->bodyType(), RigidbodyType2D::Static);
    EXPECT_NEAR(RB(bone0)->mass(), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(RB(bone0)->angularDrag(), 0.5f);
    EXPECT_EQ(bone1->GetComponent<HingeJoint2D>()->connectedBody(), RB(bone0));
    EXPECT_FLOAT_EQ(Find(s, "Chain/bone_kinoko_2")->GetComponent<FixedJoint2D>()->frequency(), 10);
    GameObject* ball = Find(s, "Ball");
    // Here sleepMode 0 means NeverSleep, and below collisionDetectionMode 1 means Continuous.
    EXPECT_EQ(RB(ball)->sleepMode(), RigidbodySleepMode2D::NeverSleep);
    EXPECT_EQ(RB(ball)->collisionDetectionMode(), CollisionDetectionMode2D::Continuous);
    EXPECT_FLOAT_EQ(ball->GetComponent<CircleCollider2D>()->bounciness(), 0.5f);
    EXPECT_TRUE(Find(s, "GoalLine")->GetComponent<Collider2D>()->isTrigger());
    EXPECT_FLOAT_EQ(Find(s, "Ground")->GetComponent<Collider2D>()->friction(), 0.8f);
    // Two hinges, one fixed joint and the ball's spring make four.
    EXPECT_EQ(W().jointCount(), 4u);

    // Bone 0 starts at y 1.5 with its anchor 0.5 above its origin, which is y 2, right on the
    // hook. After 100 steps the two points may be at most 0.02 apart.
    Steps(100);
    // The chain hangs from the hook: its top bone stays half a unit below it.
    EXPECT_NEAR(Vector2::Distance(RB(bone0)->GetRelativePoint({0, 0.5f}), Pos(hook)), 0.0f, 0.02f);
    EXPECT_GT(Pos(ball).y, -2.8f);  // the spring holds the ball off the ground
}

TEST_F(PhysicsSceneTest, ScenesWithJointsLoadAndUnloadAHundredTimesWithoutLeftovers) {
    for (int round = 0; round < 100; ++round) {
        Scene* s = SceneManager::LoadSceneImmediate("Chain");
        ASSERT_NE(s, nullptr);
        SceneManager::SetActiveScene(s);
        // At (3, -2.2) the ball of radius 0.3 reaches down to -2.5, the top of the ground (-3 plus
        // half of 1), and its centre lies inside the trigger, which spans x 2.9 to 3.1.
        if (round % 3 == 1) {
            // Some rounds leave a body touching the trigger and the ground when they unload.
            Find(s, "Ball")->transform()->SetPosition({3, -2.2f, 0});
        }
        // Unloads with the three bones and their joints inactive, while the ball's spring to the
        // hook stays active.
        if (round % 3 == 2) Find(s, "Chain")->SetActive(false);
        // Between 3 and 6 steps. Together with the three cases above, the combinations repeat
        // every 12 rounds.
        Steps(3 + round % 4);
        ASSERT_TRUE(SceneManager::UnloadScene("Chain"));
        // The counts are checked after one more frame, not straight after the unload.
        Frame();
        // The first three counts are the engine's own records, the last three come from the Box2D
        // world. Both must be back to their start, and an ASSERT ends the test at the first round
        // that leaves something behind.
        ASSERT_EQ(W().bodyCount(), 0u) << "round " << round;
        ASSERT_EQ(W().jointCount(), 0u);
        ASSERT_EQ(W().pairCount(), 0u);
        ASSERT_EQ(W().world().GetBodyCount(), 1);  // only the world's own anchor body
        ASSERT_EQ(W().world().GetJointCount(), 0);
        ASSERT_EQ(W().world().GetContactCount(), 0);
    }
}

TEST_F(PhysicsSceneTest, ResetWorldDropsTheBox2DWorldWithTheScene) {
    SceneManager::LoadSceneImmediate("Chain");
    Steps(5);
    // Shows that a world existed, so the null check after the reset means something.
    ASSERT_NE(PhysicsWorld::Current(), nullptr);
    engine::Engine::ResetWorld();
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    EXPECT_EQ(Physics2D::stepCount(), 0);
    Scene* s = SceneManager::LoadSceneImmediate("Chain");
    Steps(5);
    EXPECT_EQ(W().jointCount(), 4u);
    // This hinge connects to another bone of the same chain, so it holds only if the references
    // were resolved again among the newly loaded objects.
    EXPECT_TRUE(Find(s, "Chain/bone_kinoko_1")->GetComponent<HingeJoint2D>()->isHolding());
}

}  // namespace
}  // namespace phystest
