// Deferred calls and interpolation routines on the real frame loop.
#include "foundation/behaviour_extensions.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/io/log.h"
#include "tests/core/core_test_support.h"

namespace {

using zelvint::BehaviourExtensions;
using zelvint::RoutineHandle;

// Hooks and callbacks write into this one list, so their relative order can be checked. It is
// global and outlives each test, which is why SetUp empties it.
std::vector<std::string> g_log;

class Owner : public engine::Behaviour {
public:
    void FixedUpdate() override { g_log.push_back("FixedUpdate"); }
    void Update() override { g_log.push_back("Update"); }
    void LateUpdate() override { g_log.push_back("LateUpdate"); }
};

// %g drops trailing zeros and rounds to six significant digits, so a sum such as 0.3f + 0.3f +
// 0.3f, slightly off 0.9 in binary, still prints as "0.9" and can be matched as text.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

class BehaviourExtensionsTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        // The base fixture is set up first because NewObject and Frame below belong to it. The log
        // is emptied before the warm-up frame as well as after it, since an earlier test may have
        // left entries.
        WorldTest::SetUp();
        g_log.clear();
        owner = NewObject("owner")->AddComponent<Owner>();
        Frame(0.0f);  // Start runs, so later frames log only the per-frame hooks
        g_log.clear();
    }
    // Actions that write into the log, without the per-frame hooks' noise.
    static zelvint::ActionFloat LogFloat(const char* name) {
        // The lambda keeps the bare pointer and builds the string at each call, possibly many
        // frames later. Pass a string literal or something else that outlives the routine.
        return [name](float v) { g_log.push_back(std::string(name) + ":" + Num(v)); };
    }
    static zelvint::Action LogAction(const char* name) {
        return [name] { g_log.push_back(name); };
    }
    // Returns the log in its original order minus the three hook names, so a callback label must
    // not equal one of them or it would vanish here. Tests that care about the position relative
    // to the hooks read g_log directly.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto& s : g_log)
            if (s != "FixedUpdate" && s != "Update" && s != "LateUpdate") out.push_back(s);
        return out;
    }
    Owner* owner = nullptr;
};

TEST_F(BehaviourExtensionsTest, LerpReportsZeroInsideTheCallAndExactlyOneLastThenTheCallback) {
    BehaviourExtensions::CallLerp(owner, 1.0f, LogFloat("act"), LogAction("done"));
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0"}));
    // 0.3 s frames: 0.3, 0.6, 0.9, then 1.2 is reported as exactly 1.
    for (int i = 0; i < 5; ++i) Frame(0.3f);
    // The fourth frame already ends the routine, so the fifth one shows that neither the act nor
    // the callback is repeated afterwards.
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0", "act:0.3", "act:0.6", "act:0.9", "act:1", "done"}));
}

// One frame of about 0.0167 s passes the whole 0.001 s, so the reports go from 0 straight to 1
// with nothing between, and the callback follows in that same frame.
TEST_F(BehaviourExtensionsTest, LerpShorterThanAFrameEndsInTheNextFrame) {
    BehaviourExtensions::CallLerp(owner, 0.001f, LogFloat("act"), LogAction("done"));
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0"}));
    Frame(1.0f / 60.0f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0", "act:1", "done"}));
}

// A frame lerp keeps calling its act while time stands still, each time with the same value. That
// is why three events are expected from three frozen frames, not an empty log.
TEST_F(BehaviourExtensionsTest, LerpStandsStillAtTimeScaleZero) {
    BehaviourExtensions::CallLerp(owner, 1.0f, LogFloat("act"), LogAction("done"));
    Frame(0.5f * 2.0f / 3.0f);  // ~0.333 s (clamped to the maximum frame time)
    engine::Time::SetTimeScale(0.0f);
    g_log.clear();
    for (int i = 0; i < 3; ++i) Frame(0.25f);
    const auto frozen = Events();
    ASSERT_EQ(frozen.size(), 3u);
    EXPECT_EQ(frozen[0], frozen[1]);
    EXPECT_EQ(frozen[1], frozen[2]);
    engine::Time::SetTimeScale(1.0f);
    // About 0.333 s had passed before the freeze. Three frames of 0.25 s bring it to about 1.083
    // and end the lerp; the fourth adds nothing, so "done" is still the last entry.
    for (int i = 0; i < 4; ++i) Frame(0.25f);
    EXPECT_EQ(Events().back(), "done");
}

// The frame length equals the fixed step, so exactly one physics step runs. The raw log is
// compared because the point is where each routine resumes: "step" between FixedUpdate and Update,
// "frame" between Update and LateUpdate.
TEST_F(BehaviourExtensionsTest, FrameRoutinesResumeAfterUpdateAndPhysicsRoutinesAfterTheStep) {
    engine::Time::SetFixedDeltaTime(0.02f);
    BehaviourExtensions::CallWaitForOneFrame(owner, LogAction("frame"));
    BehaviourExtensions::CallWaitForOnePhysicsStep(owner, LogAction("step"));
    Frame(0.02f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"FixedUpdate", "step", "Update", "frame", "LateUpdate"}));
}

// With a step of 0.02 s a duration of 0.08 s takes four steps, each worth 0.25. The first frame of
// 0.04 s covers two of them, which gives 0.25 and 0.5 after the initial 0.
TEST_F(BehaviourExtensionsTest, FixedLerpAdvancesOncePerPhysicsStep) {
    engine::Time::SetFixedDeltaTime(0.02f);
    BehaviourExtensions::CallFixedLerp(owner, 0.08f, LogFloat("act"), LogAction("done"));
    Frame(0.04f);  // two steps
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0", "act:0.25", "act:0.5"}));
    engine::Time::SetTimeScale(0.0f);
    Frame(0.04f);  // no step at time scale 0
    // Without a step the act isn't called at all, so the count stays at three. The frame-driven
    // lerp differs: it repeats its value in a frozen frame.
    EXPECT_EQ(Events().size(), 3u);
    engine::Time::SetTimeScale(1.0f);
    Frame(0.04f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0", "act:0.25", "act:0.5", "act:0.75", "act:1", "done"}));
}

TEST_F(BehaviourExtensionsTest, SmoothLerpEndsWithOneAndTheCallback) {
    std::vector<float> seen;
    bool done = false;
    BehaviourExtensions::CallLerpSmooth(
        owner, 0.2f, [&](float t) { seen.push_back(t); }, [&] { done = true; });
    // 0.2 s needs about 12 frames of 1/60 s. The limit of 30 turns a routine that doesn't finish
    // into a failed assertion instead of an endless loop.
    for (int i = 0; i < 30 && !done; ++i) Frame(1.0f / 60.0f);
    ASSERT_TRUE(done);
    EXPECT_EQ(seen.front(), 0.0f);
    EXPECT_EQ(seen.back(), 1.0f);
    // Strictly greater, so a value reported twice, including a second 1 at the end, would fail
    // just like a step backwards.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

TEST_F(BehaviourExtensionsTest, FrameCountWaits) {
    struct Case {
        int frames;
        int firesAfterFrames;  // 0: inside the call
    };
    // Zero and negative counts fire before the call returns, so the loop below isn't entered and
    // `frames` stays 0. A count of 2 leaves the loop after two frames.
    for (const Case c : {Case{0, 0}, Case{-3, 0}, Case{1, 1}, Case{2, 2}}) {
        int fired = 0;
        BehaviourExtensions::CallWaitForFrame(owner, c.frames, [&] { ++fired; });
        int frames = 0;
        // The cap of five frames keeps a wait that doesn't fire from hanging the test; the check
        // on `fired` then reports it.
        while (fired == 0 && frames < 5) {
            Frame(0.016f);
            ++frames;
        }
        EXPECT_EQ(fired, 1) << c.frames;
        EXPECT_EQ(frames, c.firesAfterFrames) << c.frames;
        Frame(0.016f);
        EXPECT_EQ(fired, 1) << "fires once";
    }
}

TEST_F(BehaviourExtensionsTest, PhysicsStepCountWaits) {
    engine::Time::SetFixedDeltaTime(0.02f);
    int fired = 0;
    // A count of zero fires inside the call, without any physics step, so `fired` is already 1
    // when the three-step wait begins.
    BehaviourExtensions::CallWaitForPhysicsSteps(owner, 0, [&] { ++fired; });
    EXPECT_EQ(fired, 1);
    BehaviourExtensions::CallWaitForPhysicsSteps(owner, 3, [&] { ++fired; });
    Frame(0.04f);  // two steps
    EXPECT_EQ(fired, 1);
    // The steps add up across frames: two from the 0.04 s frame and one from this one make three.
    Frame(0.02f);
    EXPECT_EQ(fired, 2);
}

TEST_F(BehaviourExtensionsTest, SecondsWaitEndsInTheFirstFrameThatReachesIt) {
    int fired = 0;
    // After two frames 0.2 s have passed, which is short of 0.25. The third brings 0.3 and ends
    // the wait, so a wait can last up to a frame longer than asked.
    BehaviourExtensions::CallWaitForSeconds(owner, 0.25f, [&] { ++fired; });
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(fired, 0);
    Frame(0.1f);
    EXPECT_EQ(fired, 1);

    BehaviourExtensions::CallWaitForSeconds(owner, 0.1f, [&] { ++fired; });
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    EXPECT_EQ(fired, 1) << "no timed wait ends at time scale 0";
    engine::Time::SetTimeScale(1.0f);
    Frame(0.1f);
    EXPECT_EQ(fired, 2);
}

// Both acts receive seconds here, not a 0 to 1 fraction. Elapsed time is 0.25 + 0.3125 = 0.5625:
// the scaled wait reports that sum as it is, the real-time wait cuts it to its length of 0.5. The
// frame lengths are exact in binary, so the text has no rounding noise.
TEST_F(BehaviourExtensionsTest, ElapsedSecondsOvershootWhileRealTimeSecondsAreClamped) {
    BehaviourExtensions::CallWaitForSeconds(owner, 0.5f, LogFloat("scaled"), LogAction("scaled.done"));
    BehaviourExtensions::CallWaitForRealTimeSeconds(owner, 0.5f, LogFloat("real"), LogAction("real.done"));
    Frame(0.25f);
    Frame(0.3125f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"scaled:0", "real:0", "scaled:0.25", "real:0.25", "scaled:0.5625",
                                                  "scaled.done", "real:0.5", "real.done"}));
}

TEST_F(BehaviourExtensionsTest, RealTimeRoutinesRunAtTimeScaleZero) {
    engine::Time::SetTimeScale(0.0f);
    Frame(0.0f);
    // The act gets a fraction of the duration: 0.25 s of 0.5 s is reported as 0.5. Both routines
    // advance although scaled time stands still.
    BehaviourExtensions::CallLerpRealtime(owner, 0.5f, LogFloat("act"), LogAction("done"));
    bool realDone = false;
    BehaviourExtensions::CallWaitForRealTimeSeconds(owner, 0.25f, [&] { realDone = true; });
    Frame(0.25f);
    EXPECT_TRUE(realDone);
    Frame(0.25f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0", "act:0.5", "act:1", "done"}));
}

TEST_F(BehaviourExtensionsTest, TimerTicksFromOneAndCatchesUpInLongFrames) {
    std::vector<int> ticks;
    bool done = false;
    BehaviourExtensions::CallTimer(
        owner, 1.0f, 0.25f, [&](int n) { ticks.push_back(n); }, [&] { done = true; });
    // Tick 1 comes from inside the call, before any frame has run.
    EXPECT_EQ(ticks, (std::vector<int>{1}));
    for (int i = 0; i < 7; ++i) Frame(0.125f);
    EXPECT_FALSE(done);
    // The eighth frame of 0.125 s completes the full second. The tick due at that moment, number
    // 5, is still delivered along with the callback.
    Frame(0.125f);
    EXPECT_TRUE(done);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3, 4, 5}));

    ticks.clear();
    BehaviourExtensions::CallTimer(owner, 10.0f, 0.25f, [&](int n) { ticks.push_back(n); });
    // Two frames make 0.6 s, which holds two whole intervals of 0.25 s, so two ticks follow the
    // initial one.
    Frame(0.3f);
    Frame(0.3f);  // accumulator 0.6: ticks 2 then 3 in this frame
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3}));
}

// The count comes from total elapsed time: k whole intervals give tick k + 1. After 0.35 s k is 3,
// so 4 is reported and 2 and 3 are skipped, unlike the scaled timer, which delivers each tick it
// owes. A consumer must not rely on consecutive numbers.
TEST_F(BehaviourExtensionsTest, RealtimeTimerReportsOnlyTheNewestCountOfALongFrame) {
    std::vector<int> ticks;
    bool done = false;
    BehaviourExtensions::CallTimerRealtime(
        owner, 1.0f, 0.1f, [&](int n) { ticks.push_back(n); }, [&] { done = true; });
    Frame(0.05f);  // k = 0: nothing
    Frame(0.3f);   // k = 3: one tick, 4
    Frame(0.05f);  // k = 4: 5
    EXPECT_EQ(ticks, (std::vector<int>{1, 4, 5}));
    EXPECT_FALSE(done);
    Frame(0.3f);
    Frame(0.3f);
    EXPECT_TRUE(done);
}

// Every way of ending a routine early: no further act, no callback, and the last value stays.
TEST_F(BehaviourExtensionsTest, StoppedRoutinesEndSilently) {
    // Each value is one way to interrupt the lerp halfway, apart from the last, the control case:
    // disabling the component leaves its routine running.
    enum class How {
        SafeStop,
        StopAllCoroutines,
        DestroyImmediateOwner,
        DestroyOwnerObject,
        DeactivateParent,
        DisableOwnerDoesNotStop
    };
    for (How how : {How::SafeStop, How::StopAllCoroutines, How::DestroyImmediateOwner, How::DestroyOwnerObject,
                    How::DeactivateParent, How::DisableOwnerDoesNotStop}) {
        // The owner sits on a child so that deactivating the parent tests a stop that reaches the
        // routine through the hierarchy.
        auto* parent = NewObject("parent");
        auto* child = NewObject("child", parent->transform());
        auto* o = child->AddComponent<Owner>();
        float last = -1;
        int callbacks = 0;
        RoutineHandle h = BehaviourExtensions::CallLerp(
            o, 1.0f, [&](float t) { last = t; }, [&] { ++callbacks; });
        Frame(0.25f);
        Frame(0.25f);
        ASSERT_FLOAT_EQ(last, 0.5f);
        // Some of these destroy `o`, so after the switch it must not be touched. The checks below
        // read just the handle and the two locals.
        switch (how) {
            case How::SafeStop: BehaviourExtensions::SafeStopRoutine(o, h); break;
            case How::StopAllCoroutines: o->StopAllCoroutines(); break;
            case How::DestroyImmediateOwner: engine::DestroyImmediate(o); break;
            case How::DestroyOwnerObject: engine::Destroy(child); break;
            case How::DeactivateParent: parent->SetActive(false); break;
            case How::DisableOwnerDoesNotStop: o->SetEnabled(false); break;
        }
        // Four frames would carry a surviving lerp from 0.5 past its end, so a routine that was
        // not stopped shows up in both `last` and `callbacks`.
        for (int i = 0; i < 4; ++i) Frame(0.25f);
        if (how == How::DisableOwnerDoesNotStop) {
            EXPECT_FLOAT_EQ(last, 1.0f);
            EXPECT_EQ(callbacks, 1);
        } else if (how == How::DestroyOwnerObject) {
            // Destroy takes effect at the end of the frame's update phase: the routine still
            // steps once in that frame, then never again.
            EXPECT_FLOAT_EQ(last, 0.75f);
            EXPECT_EQ(callbacks, 0);
            EXPECT_FALSE(h.IsRunning());
        } else {
            EXPECT_FLOAT_EQ(last, 0.5f) << static_cast<int>(how);
            EXPECT_EQ(callbacks, 0) << static_cast<int>(how);
            EXPECT_FALSE(h.IsRunning());
        }
        engine::DestroyImmediate(parent);
    }
}

TEST_F(BehaviourExtensionsTest, AnActThatDestroysTheOwnerSkipsTheCallback) {
    int callbacks = 0;
    std::vector<float> seen;
    BehaviourExtensions::CallLerp(
        owner, 0.1f,
        [&](float t) {
            seen.push_back(t);
            // The exact comparison works because a lerp reports its end as exactly 1. The routine
            // has finished its time by then, but the owner is gone when the callback would be due,
            // so it is left out.
            if (t == 1.0f) engine::DestroyImmediate(owner->gameObject());
        },
        [&] { ++callbacks; });
    Frame(0.2f);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(callbacks, 0);

    // A timer whose tick stops it reports nothing more, even inside one long frame.
    auto* o = NewObject("timer")->AddComponent<Owner>();
    std::vector<int> ticks;
    RoutineHandle h;
    // The lambda holds `h` by reference because the handle is assigned after the call returns.
    // Tick 1 runs inside the call, while `h` is still empty, so the stop has to wait for tick 2.
    // The 0.3 s frame would otherwise owe further ticks.
    h = BehaviourExtensions::CallTimer(o, 5.0f, 0.1f, [&](int n) {
        ticks.push_back(n);
        if (n == 2) BehaviourExtensions::SafeStopRoutine(o, h);
    });
    Frame(0.3f);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2}));
}

TEST_F(BehaviourExtensionsTest, NullAndStaleHandlesAreIgnored) {
    BehaviourExtensions::SafeStopRoutine(owner, RoutineHandle());
    BehaviourExtensions::SafeStopRoutine(nullptr, nullptr);
    int fired = 0;
    // A wait of zero frames ends inside the call, so this handle is stale from the start. The
    // final count of 2 is one firing from it and one from `other`.
    RoutineHandle done = BehaviourExtensions::CallWaitForFrame(owner, 0, [&] { ++fired; });
    RoutineHandle other = BehaviourExtensions::CallWaitForOneFrame(owner, [&] { ++fired; });
    BehaviourExtensions::SafeStopRoutine(owner, done);  // already ended: must not touch `other`
    Frame(0.016f);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(other.IsRunning());
}

TEST_F(BehaviourExtensionsTest, DoTwinIsUnstartedUntilStartedOrAwaited) {
    engine::Routine r = BehaviourExtensions::DoCallLerp(0.5f, LogFloat("act"), LogAction("done"));
    // Creating the routine runs none of its body; the act:0 report appears when StartCoroutine
    // takes it over.
    EXPECT_TRUE(Events().empty());
    owner->StartCoroutine(std::move(r));
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0"}));
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"act:0", "act:0.5", "act:1", "done"}));

    // Awaited inside another routine, it runs as a step of that routine.
    g_log.clear();
    // The lambda must not capture anything. The closure is a temporary that dies at the end of
    // this statement, while the coroutine resumes a frame later and would read captures from a
    // dead object. g_log is global and therefore fine.
    owner->StartCoroutine([]() -> engine::Routine {
        co_await BehaviourExtensions::DoCallWaitForFrame(1, [] { g_log.push_back("inner"); });
        g_log.push_back("outer");
    }());
    EXPECT_TRUE(Events().empty());
    Frame(0.016f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(BehaviourExtensionsTest, NoOwnerOrInactiveOwnerStartsNothing) {
    // The capture has to exist before the first call, since both refused calls log their error at
    // once, one each.
    engine::ScopedLogCapture capture;
    int calls = 0;
    // A zero-frame wait and a lerp's first report would both run inside the call, so `calls`
    // staying 0 proves that nothing started, not merely that no frame has passed.
    EXPECT_FALSE(BehaviourExtensions::CallWaitForFrame(nullptr, 0, [&] { ++calls; }));
    owner->gameObject()->SetActive(false);
    EXPECT_FALSE(BehaviourExtensions::CallLerp(owner, 1.0f, [&](float) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error), 2u);
}

TEST_F(BehaviourExtensionsTest, EmptyCallbacksAreTreatedAsDoNothing) {
    engine::ScopedLogCapture capture;
    // The lerp would call its act at 0 and at 1 and then the callback. Empty ones are skipped, the
    // routine still runs to its end, and no error is logged, in contrast to a missing owner.
    RoutineHandle h = BehaviourExtensions::CallLerp(owner, 0.1f, nullptr, nullptr);
    Frame(0.2f);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(capture.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
