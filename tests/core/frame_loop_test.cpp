// The frame order, component lifecycle, handles and destruction.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/internal/runtime.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "tests/core/core_test_support.h"

namespace {

// These tests pin down the order in which the engine calls component hooks, resumes routines and
// destroys objects. Recorder components and routine bodies append short strings to this shared
// list, and a test drives the world with Frame and compares the list with the exact sequence
// expected. Tests that care only about part of a run clear the list after the setup frames. The
// fixed time step is often set first, because it decides whether a FixedUpdate falls into the
// frame under test. Others count steps or read state directly, for timing, transforms and the run
// that ends on an exception.
std::vector<std::string> g_log;

// Logs each hook as tag plus hook name. The tag is read when the hook runs, so Awake and OnEnable,
// which run inside AddComponent, still carry the default "r" even if the caller sets another tag
// right afterwards.
class Recorder : public engine::Behaviour {
public:
    std::string tag = "r";
    void Awake() override { g_log.push_back(tag + ".Awake"); }
    void OnEnable() override { g_log.push_back(tag + ".OnEnable"); }
    void Start() override { g_log.push_back(tag + ".Start"); }
    void FixedUpdate() override { g_log.push_back(tag + ".FixedUpdate"); }
    void Update() override { g_log.push_back(tag + ".Update"); }
    void LateUpdate() override { g_log.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(tag + ".OnDestroy"); }
};

// Owns routines in the tests without adding hook entries of its own to the log.
class Idle : public engine::Behaviour {};

// Spawns a Recorder during its Update, once.
class Spawner : public engine::Behaviour {
public:
    // Without this flag every later Update would add one more Recorder.
    bool done = false;
    void Update() override {
        if (done) return;
        done = true;
        auto* r = gameObject()->AddComponent<Recorder>();
        r->tag = "spawned";
    }
};

class FrameLoopTest : public coretest::WorldTest {
protected:
    // The log is a global that outlives a single test, so it is emptied here after the base
    // fixture is ready.
    void SetUp() override {
        WorldTest::SetUp();
        g_log.clear();
    }
};

TEST_F(FrameLoopTest, HooksRunInFrameOrderAndStartPrecedesFirstUpdate) {
    auto* go = NewObject("a");
    auto* r = go->AddComponent<Recorder>();
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    g_log.clear();
    // Step and frame have the same length, so exactly one FixedUpdate falls due in this frame.
    engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
    Frame(1.0f / 60.0f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    (void)r;
}

TEST_F(FrameLoopTest, ComponentCreatedDuringUpdateStartsBeforeLateUpdateOfThatFrame) {
    auto* go = NewObject("a");
    go->AddComponent<Spawner>();
    Frame();
    // Added during Update: no Update this frame, but started before LateUpdate.
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.Awake", "r.OnEnable", "spawned.Start", "spawned.LateUpdate"}));
}

TEST_F(FrameLoopTest, RoutineWaitingAFrameResumesAfterEveryUpdate) {
    auto* go = NewObject("a");
    auto* r1 = go->AddComponent<Recorder>();
    r1->tag = "one";
    auto* starter = go->AddComponent<Idle>();
    auto* go2 = NewObject("b");
    auto* r2 = go2->AddComponent<Recorder>();
    r2->tag = "two";
    // Gets both Start calls out of the way, so the sequence checked below holds only per-frame
    // hooks.
    Frame();
    g_log.clear();
    starter->StartCoroutine([]() -> engine::Routine {
        g_log.push_back("routine.first");
        co_await engine::WaitForNextFrame();
        g_log.push_back("routine.resumed");
    }());
    // StartCoroutine runs the body up to its first wait before it returns; no frame has passed
    // yet.
    EXPECT_EQ(g_log, (std::vector<std::string>{"routine.first"}));
    g_log.clear();
    engine::Time::SetFixedDeltaTime(1.0f);  // no fixed step this frame
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"one.Update", "two.Update", "routine.resumed", "one.LateUpdate",
                                               "two.LateUpdate"}));
}

TEST_F(FrameLoopTest, PhysicsStepWaitResumesAfterTheStep) {
    auto* go = NewObject("a");
    auto* r = go->AddComponent<Recorder>();
    // Marks the physics step in the log, so the resumed routine can be placed after it and not
    // merely after FixedUpdate.
    int sys = engine::Engine::AddSystem(engine::Phase::PhysicsStep, 0, [] { g_log.push_back("physics"); });
    Frame(0.0f);
    g_log.clear();
    r->StartCoroutine([]() -> engine::Routine {
        co_await engine::WaitForFixedUpdate();
        g_log.push_back("after-step");
    }());
    engine::Time::SetFixedDeltaTime(0.02f);
    // Slightly longer than the 0.02 step, so one step is due and rounding cannot lose it.
    Frame(0.021f);
    engine::Engine::RemoveSystem(sys);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.FixedUpdate", "physics", "after-step", "r.Update", "r.LateUpdate"}));
}

TEST_F(FrameLoopTest, FixedStepsFollowScaledTimeAndStopAtScaleZero) {
    int steps = 0;
    int sys = engine::Engine::AddSystem(engine::Phase::PhysicsStep, 0, [&] { ++steps; });
    engine::Time::SetFixedDeltaTime(0.02f);
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60.0f);
    // Sixty frames of 1/60 make one second, and 1 / 0.02 gives 50 steps.
    EXPECT_EQ(steps, 50);
    steps = 0;
    engine::Time::SetTimeScale(0.2f);
    // The step shrinks with the time scale: one real second is now 0.2 scaled seconds, and 0.2 /
    // 0.004 is again 50 steps.
    engine::Time::SetFixedDeltaTime(0.2f * 0.02f);
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60.0f);
    EXPECT_EQ(steps, 50);  // slow motion keeps 50 steps per second of real time
    steps = 0;
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 10; ++i) Frame(1.0f / 60.0f);
    EXPECT_EQ(steps, 0);
    // The callback holds a reference to the local counter, so it has to be unregistered before the
    // test returns.
    engine::Engine::RemoveSystem(sys);
}

TEST_F(FrameLoopTest, TimedWaitEndsOnFirstFrameThatReachesItAndNeverAtScaleZero) {
    auto* go = NewObject("a");
    auto* b = go->AddComponent<Idle>();
    int resumedAt = -1;
    // The pointer is passed as a parameter because the coroutine keeps its own copy of parameters.
    // A capture would live in the temporary lambda, which is gone by the time the routine resumes.
    b->StartCoroutine([](int* at) -> engine::Routine {
        co_await engine::WaitForSeconds(0.1f);
        *at = engine::Time::frameCount();
    }(&resumedAt));
    const int start = engine::Time::frameCount();
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 20; ++i) Frame(0.05f);
    EXPECT_EQ(resumedAt, -1);
    engine::Time::SetTimeScale(1.0f);
    Frame(0.05f);
    EXPECT_EQ(resumedAt, -1);
    Frame(0.05f);
    // The frame count keeps rising at scale zero: 20 frozen frames, then two of 0.05 that together
    // reach the 0.1 wait, make 22.
    EXPECT_EQ(resumedAt, start + 22);
}

TEST_F(FrameLoopTest, StoppingOrDestroyingOrDeactivatingEndsRoutinesSilently) {
    struct Case {
        const char* name;
        std::function<void(engine::GameObject*, engine::Behaviour*, const engine::RoutineHandle&)> end;
        int stepsAfter;  // a deferred destroy lets the routine run once more, in that frame
    };
    const Case cases[] = {
        {"stop", [](engine::GameObject*, engine::Behaviour* b, const engine::RoutineHandle& h) { b->StopCoroutine(h); },
         2},
        {"destroy object",
         [](engine::GameObject* g, engine::Behaviour*, const engine::RoutineHandle&) { engine::Destroy(g); }, 3},
        {"destroy object now",
         [](engine::GameObject* g, engine::Behaviour*, const engine::RoutineHandle&) { engine::DestroyImmediate(g); },
         2},
        {"destroy owner",
         [](engine::GameObject*, engine::Behaviour* b, const engine::RoutineHandle&) { engine::DestroyImmediate(b); },
         2},
        {"deactivate",
         [](engine::GameObject* g, engine::Behaviour*, const engine::RoutineHandle&) { g->SetActive(false); }, 2},
        {"deactivate parent",
         [](engine::GameObject* g, engine::Behaviour*, const engine::RoutineHandle&) {
             // Only the parent is switched off; the owner's object becomes inactive through the
             // hierarchy, and that alone must end the routine.
             g->transform()->parent()->gameObject()->SetActive(false);
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = NewObject("parent");
        auto* go = NewObject("a", parent->transform());
        auto* b = go->AddComponent<Idle>();
        int steps = 0;
        // The loop has no exit, so the routine can end only through the action of the case.
        auto h = b->StartCoroutine([](int* s) -> engine::Routine {
            for (;;) {
                ++*s;
                co_await engine::WaitForNextFrame();
            }
        }(&steps));
        Frame();
        // One step ran inside StartCoroutine and the second in the frame.
        EXPECT_EQ(steps, 2);
        c.end(go, b, h);
        Frame();
        Frame();
        // Two frames have passed since the action. With the deferred destroy the routine takes a
        // third step in the first of them and is gone by the second; the other cases stay at 2.
        EXPECT_EQ(steps, c.stepsAfter);
        // The handle stays usable after the owner has been destroyed and then reports that nothing
        // is running.
        EXPECT_FALSE(h.IsRunning());
        engine::DestroyImmediate(parent);
    }
    EXPECT_EQ(engine::RoutineScheduler::ActiveCount(), 0u);
}

TEST_F(FrameLoopTest, DisablingTheComponentKeepsItsRoutinesRunning) {
    auto* go = NewObject("a");
    auto* b = go->AddComponent<Idle>();
    int steps = 0;
    b->StartCoroutine([](int* s) -> engine::Routine {
        for (;;) {
            ++*s;
            co_await engine::WaitForNextFrame();
        }
    }(&steps));
    // Unlike SetActive(false) on the object, this leaves the object active, so the routine takes
    // its second step in the next frame.
    b->SetEnabled(false);
    Frame();
    EXPECT_EQ(steps, 2);
}

TEST_F(FrameLoopTest, NestedRoutineRunsToItsEndBeforeTheOuterResumes) {
    auto* go = NewObject("a");
    auto* b = go->AddComponent<Idle>();
    b->StartCoroutine([]() -> engine::Routine {
        g_log.push_back("outer.begin");
        // Awaiting a routine starts it at once, within the same StartCoroutine call. The outer one
        // continues in the very frame in which the inner one finishes, without waiting a further
        // frame.
        co_await []() -> engine::Routine {
            g_log.push_back("inner.begin");
            co_await engine::WaitForNextFrame();
            g_log.push_back("inner.end");
        }();
        g_log.push_back("outer.end");
    }());
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer.begin", "inner.begin"}));
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer.begin", "inner.begin", "inner.end", "outer.end"}));
    EXPECT_EQ(engine::RoutineScheduler::ActiveCount(), 0u);
}

TEST_F(FrameLoopTest, RefReadsNullOnceDestroyedAndDestroyWaitsForTheEndOfTheUpdatePhase) {
    auto* go = NewObject("a");
    auto* r = go->AddComponent<Recorder>();
    engine::Ref<engine::GameObject> ref(go);
    engine::Ref<Recorder> cref(r);
    engine::Time::SetFixedDeltaTime(1.0f);  // no fixed step in these frames
    Frame();
    g_log.clear();
    engine::Destroy(go);
    EXPECT_TRUE(ref);  // still there until the end of the frame's update phase
    Frame();
    // After this frame the raw pointers go and r dangle, so only the Ref handles may be asked.
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(FrameLoopTest, OnDestroyRunsOnlyForComponentsThatWereEverEnabledOnAnActiveObject) {
    auto* go = NewObject("a");
    // Has to come before AddComponent, which would otherwise call Awake and OnEnable straight
    // away.
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    EXPECT_TRUE(g_log.empty());  // no Awake on an inactive object
    engine::DestroyImmediate(go);
    EXPECT_TRUE(g_log.empty());
    (void)r;
}

TEST_F(FrameLoopTest, DestroyImmediateInsideUpdateOfAnotherIsSafe) {
    class Killer : public engine::Behaviour {
    public:
        engine::Ref<engine::GameObject> target;
        void Update() override { engine::DestroyImmediate(target); }
    };
    auto* a = NewObject("a");
    auto* killer = a->AddComponent<Killer>();  // updates before the victim
    auto* victim = NewObject("victim");
    victim->AddComponent<Recorder>()->tag = "victim";
    killer->target = victim;
    Frame();
    EXPECT_EQ(g_log.back(), "victim.OnDestroy");
    // The victim was due to update later in this same frame, so the update pass must skip a
    // component destroyed while it is under way.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "victim.Update"), 0);
}

TEST_F(FrameLoopTest, TransformWorldAndLocalPoses) {
    auto* p = NewObject("p");
    auto* c = NewObject("c", p->transform());
    p->transform()->SetLocalPosition({1, 2, 0});
    p->transform()->SetLocalEulerAngles({0, 0, 90});
    p->transform()->SetLocalScale({2, 2, 1});
    c->transform()->SetLocalPosition({1, 0, 0});
    // The parent's scale turns (1, 0, 0) into (2, 0, 0), its 90 degree turn makes that (0, 2, 0),
    // and its position (1, 2, 0) brings it to (1, 4, 0).
    EXPECT_EQ(c->transform()->position(), engine::Vector3(1, 4, 0));
    EXPECT_NEAR(c->transform()->eulerAngles().z, 90, 1e-4);
    c->transform()->SetParent(nullptr, true);  // world pose stays
    EXPECT_EQ(c->transform()->position(), engine::Vector3(1, 4, 0));
    EXPECT_NEAR(c->transform()->localEulerAngles().z, 90, 1e-4);
    // With the parent gone, its scale of 2 has to move into the child's own local scale.
    EXPECT_NEAR(c->transform()->localScale().x, 2, 1e-5);
    c->transform()->SetParent(p->transform(), false);  // local pose stays
    EXPECT_EQ(c->transform()->localPosition(), engine::Vector3(1, 4, 0));
    c->transform()->SetLocalEulerAngles({0, 0, -90});
    // Angles read back as positive values, so -90 comes out as 270.
    EXPECT_NEAR(c->transform()->localEulerAngles().z, 270, 1e-4);
    EXPECT_EQ(c->transform()->InverseTransformPoint(c->transform()->TransformPoint({3, -2, 0})),
              engine::Vector3(3, -2, 0));
}

TEST_F(FrameLoopTest, SiblingOrderAndFind) {
    auto* p = NewObject("p");
    auto* a = NewObject("a", p->transform());
    auto* b = NewObject("b", p->transform());
    NewObject("deep", b->transform());
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), b->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    EXPECT_NE(p->transform()->Find("b/deep"), nullptr);
    // Each part of the path must be a child of the part before it; "deep" sits under b, so the
    // path through a finds nothing.
    EXPECT_EQ(p->transform()->Find("a/deep"), nullptr);
}

}  // namespace

namespace {

// Throws from its Update on the third frame.
class ThrowsOnFrame3 : public engine::Behaviour {
public:
    int frames = 0;
    void Update() override {
        // Counts before it throws, so the failing frame is included and the counter stops at 3.
        if (++frames == 3) throw std::logic_error("a fault in Update");
    }
};

TEST_F(FrameLoopTest, AnExceptionEscapingAFrameIsLoggedAndTheRunEndsNonZero) {
    auto* thrower = NewObject("Thrower")->AddComponent<ThrowsOnFrame3>();
    engine::ScopedLogCapture log;
    engine::platform::RunOptions o;
    o.headless = true;
    // Well beyond the third frame, so a run that carried on after the exception would show in the
    // thrower's counter.
    o.frames = 10;
    EXPECT_EQ(engine::platform::RunHeadless(o), engine::platform::kExitUncaughtException);
    EXPECT_EQ(thrower->frames, 3) << "no frame runs after the one that threw";
    EXPECT_TRUE(log.Mentions(engine::LogLevel::Error,
                             "Engine: frame 3 ended with an exception nothing caught (a fault in Update)"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    // Makes the fixture's realTime_ the clock again for whatever follows the run.
    engine::Time::SetRealtimeSource([this] { return realTime_; });
}

}  // namespace
