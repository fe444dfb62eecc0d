/*
 * Loads animation controllers, curves and clips from small JSON texts and checks how they behave
 * as time is stepped by known amounts. A state machine test builds a controller, sets parameters,
 * advances the machine through one helper that collects the notices of each update, and then reads
 * back the state. Setting a parameter moves nothing by itself: the transition is taken in the next
 * update, while playing a state or cutting to one from code shows at once. The later tests call
 * the loaders directly and check refusals, defaults, sorting and curve values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator_state_machine.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"

using engine::AnimatorController;
using engine::AnimatorNotice;
using engine::AnimatorStateMachine;
using engine::StringToHash;

namespace {

// EXPECT_NE records a failure together with the parser's reason but does not end the test, so
// after a bad parse the caller still receives the null pointer.
std::shared_ptr<AnimatorController> Controller(const std::string& json) {
    std::string why;
    auto c = AnimatorController::FromJson(json, "test", &why);
    EXPECT_NE(c, nullptr) << why;
    return c;
}

// Runs one update and returns the names of the events fired, in order.
std::vector<std::string> Step(AnimatorStateMachine& m, float dt, std::vector<AnimatorNotice>* all = nullptr) {
    std::vector<AnimatorNotice> n;
    m.Update(dt, n);
    std::vector<std::string> events;
    for (const auto& x : n)
        if (x.kind == AnimatorNotice::Kind::Event) events.push_back(x.event->functionName);
    // Overwrites rather than appends, so a list passed to several steps holds only the notices of
    // the latest one.
    if (all) *all = n;
    return events;
}

// Looks at the current state only. During a blend that is still the state being left; the one
// coming in is read through GetNextAnimatorStateInfo.
bool In(const AnimatorStateMachine& m, const char* state, int layer = 0) {
    return m.GetCurrentAnimatorStateInfo(layer).IsName(state);
}

// Release leads both from Idle to Released and back again, so a trigger that stayed set would show
// up as a bounce between the two. IsConnecting needs opposite modes for its two directions, If to
// enter Connect and IfNot to leave it.
const char* kToggle = R"({
  "parameters": [{"name": "Release", "type": "Trigger"}, {"name": "IsConnecting", "type": "Bool"}],
  "layers": [{"states": [
    {"name": "Idle", "transitions": [{"to": "Released", "conditions": [{"parameter": "Release"}]},
                                      {"to": "Connect", "conditions": [{"parameter": "IsConnecting", "mode": "If"}]}]},
    {"name": "Released", "transitions": [{"to": "Idle", "conditions": [{"parameter": "Release"}]}]},
    {"name": "Connect", "transitions": [{"to": "Idle", "conditions": [{"parameter": "IsConnecting", "mode": "IfNot"}]}]}
  ]}]})";

TEST(AnimatorStateMachine, TriggerMovesOnceAndIsConsumed) {
    AnimatorStateMachine m(Controller(kToggle));
    const int release = StringToHash("Release");
    Step(m, 1 / 60.f);
    EXPECT_TRUE(In(m, "Idle"));
    m.SetTrigger(release);
    EXPECT_TRUE(m.GetBool(release));
    Step(m, 1 / 60.f);
    EXPECT_TRUE(In(m, "Released"));
    EXPECT_FALSE(m.GetBool(release)) << "the firing transition consumes its trigger";
    // The count is odd on purpose of the check: a trigger left set, moving the machine once per
    // update, would end five updates in Idle, while an even count would land back in Released and
    // hide it.
    for (int i = 0; i < 5; ++i) Step(m, 1 / 60.f);
    EXPECT_TRUE(In(m, "Released")) << "a consumed trigger does not fire the way back";
    // A trigger reset before the update never fires.
    m.SetTrigger(release);
    m.ResetTrigger(release);
    Step(m, 1 / 60.f);
    EXPECT_TRUE(In(m, "Released"));
}

TEST(AnimatorStateMachine, BoolDrivesTransitionsBothWaysAndStays) {
    AnimatorStateMachine m(Controller(kToggle));
    const int connecting = StringToHash("IsConnecting");
    m.SetBool(connecting, true);
    Step(m, 1 / 60.f);
    EXPECT_TRUE(In(m, "Connect"));
    Step(m, 1 / 60.f);
    EXPECT_TRUE(In(m, "Connect")) << "a bool is not consumed; the state holds while it is true";
    EXPECT_TRUE(m.GetBool(connecting));
    m.SetBool(connecting, false);
    Step(m, 1 / 60.f);
    EXPECT_TRUE(In(m, "Idle"));
}

TEST(AnimatorStateMachine, UnknownOrMismatchedParametersAreIgnoredWithOneWarning) {
    AnimatorStateMachine m(Controller(kToggle));
    engine::ScopedLogCapture log;
    for (int i = 0; i < 3; ++i) m.SetBool(StringToHash("NoSuchThing"), true);
    // The three calls with the unknown name add up to one warning, and this float written to a
    // Bool parameter adds the second, hence the count of 2. The value is dropped, not converted:
    // 2.0 does not turn the bool true.
    m.SetFloat(StringToHash("IsConnecting"), 2.0f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
    EXPECT_FALSE(m.GetBool(StringToHash("IsConnecting")));
}

// Each event sits on an edge: Start at the loop point, ShortEnd exactly at the end of its clip,
// AfterStart at time 0. The exitTime of 1 is in clip lengths, so Short is left after 0.1 s.
const char* kEvents = R"({
  "parameters": [{"name": "Go", "type": "Trigger"}],
  "layers": [{"states": [
    {"name": "Loop", "clip": {"length": 1.0, "loop": true, "events": [{"time": 0.0, "function": "Start"}, {"time": 0.5, "function": "Half"}]},
     "transitions": [{"to": "Short", "conditions": [{"parameter": "Go"}]}]},
    {"name": "Short", "clip": {"length": 0.1, "events": [{"time": 0.1, "function": "ShortEnd"}]},
     "transitions": [{"to": "After", "hasExitTime": true, "exitTime": 1}]},
    {"name": "After", "clip": {"length": 1.0, "events": [{"time": 0.0, "function": "AfterStart"}, {"time": 0.3, "function": "AfterLate"}]}}
  ]}]})";

TEST(AnimatorStateMachine, EventsFireOnTheCrossingUpdateOncePerPass) {
    AnimatorStateMachine m(Controller(kEvents));
    EXPECT_EQ(Step(m, 0.2f), std::vector<std::string>{"Start"}) << "a start event fires in the state's first update";
    EXPECT_TRUE(Step(m, 0.2f).empty());
    EXPECT_EQ(Step(m, 0.2f), std::vector<std::string>{"Half"});  // 0.4 → 0.6
    EXPECT_TRUE(Step(m, 0.2f).empty());
    EXPECT_EQ(Step(m, 0.2f), std::vector<std::string>{"Start"});            // 0.8 → 1.0 starts the second pass
    // Runs from 1.0 to 2.0, passing Half at 1.5 and reaching Start at 2.0. The Start at 1.0
    // belongs to the update before and must not come again: an event on the end of a step counts
    // for that step, not for the next.
    EXPECT_EQ(Step(m, 1.0f), (std::vector<std::string>{"Half", "Start"}));  // one whole pass: each once
    // Sixty frames of 1/60 s land on 0.5 only up to rounding; the event still fires exactly once.
    AnimatorStateMachine n(Controller(kEvents));
    // The -1 stands for "never fired", so a missing event cannot be mistaken for a frame number.
    int halves = 0, frameOfHalf = -1;
    for (int f = 1; f <= 60; ++f)
        for (const auto& e : Step(n, 1 / 60.f))
            if (e == "Half") {
                ++halves;
                frameOfHalf = f;
            }
    EXPECT_EQ(halves, 1);
    // 30 / 60 = 0.5, so the event is due on frame 30 even if the summed time falls a hair short of
    // 0.5; a strict comparison could push it to frame 31.
    EXPECT_EQ(frameOfHalf, 30);
}

TEST(AnimatorStateMachine, AClipShorterThanTheFrameStillFiresItsEndEventAndCarriesOn) {
    AnimatorStateMachine m(Controller(kEvents));
    Step(m, 0.01f);
    m.SetTrigger(StringToHash("Go"));
    std::vector<AnimatorNotice> all;
    // Enters Short (0.1 s) and plays 0.49 s of it in one update: its end event fires once, the
    // exit-time transition follows, and the 0.39 s left over play in After.
    auto events = Step(m, 0.5f, &all);
    EXPECT_TRUE(In(m, "Short")) << "the trigger fired; Short is entered on this update";
    // Short starts this update at time 0 and uses 0.1 s of it, which leaves 0.4 s for After. That
    // passes AfterStart at 0 and AfterLate at 0.3, and gives a normalized time of 0.4 in a clip
    // one second long.
    events = Step(m, 0.5f, &all);
    EXPECT_EQ(events, (std::vector<std::string>{"ShortEnd", "AfterStart", "AfterLate"}));
    EXPECT_TRUE(In(m, "After"));
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-4f);
    EXPECT_TRUE(Step(m, 0.5f).empty()) << "a clip that does not loop fires once";
    // Enter and exit notices came in order.
    std::vector<std::string> kinds;
    // The list still describes the second half-second step, since the step just above was given no
    // list to fill. It therefore holds a single pair: Short left, then After entered.
    for (const auto& n : all)
        if (n.kind == AnimatorNotice::Kind::StateEnter)
            kinds.push_back("enter");
        else if (n.kind == AnimatorNotice::Kind::StateExit)
            kinds.push_back("exit");
    EXPECT_EQ(kinds, (std::vector<std::string>{"exit", "enter"}));
}

TEST(AnimatorStateMachine, PlayAtANormalizedTimeRestoresASavedState) {
    auto c = Controller(kEvents);
    AnimatorStateMachine a(c);
    // Together with the 0.03 s step below, the machine stands at 1.03 s, just into the second pass
    // of Loop. Half a second more reaches 1.53 s, which crosses Half at 1.5 but not the Start
    // already passed at 1.0.
    for (int i = 0; i < 20; ++i) Step(a, 0.05f);  // 1.0 s into Loop
    Step(a, 0.03f);
    const auto saved = a.GetCurrentAnimatorStateInfo(0);

    AnimatorStateMachine b(c);
    // Play takes effect without an update, so the state can be read back on the next line. ASSERT
    // is used because the comparisons below mean nothing if the state was not found.
    ASSERT_TRUE(b.Play(saved.fullPathHash, 0, saved.normalizedTime));
    const auto restored = b.GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(restored.fullPathHash, saved.fullPathHash);
    EXPECT_FLOAT_EQ(restored.normalizedTime, saved.normalizedTime);
    // It carries on from there: no replay of events already behind it.
    EXPECT_EQ(Step(b, 0.5f), std::vector<std::string>{"Half"});
    EXPECT_FALSE(b.Play(StringToHash("Nowhere")));
}

TEST(AnimatorStateMachine, AnyStateTransitionAndCrossFade) {
    auto c = Controller(R"({
      "parameters": [{"name": "Hit", "type": "Trigger"}],
      "layers": [{"states": [{"name": "A", "clip": {"length": 1}}, {"name": "B", "clip": {"length": 1}}],
                  "anyStateTransitions": [{"to": "B", "duration": 0.25, "fixedDuration": true,
                                           "conditions": [{"parameter": "Hit"}]}]}]})");
    AnimatorStateMachine m(c);
    Step(m, 0.1f);
    m.SetTrigger(StringToHash("Hit"));
    Step(m, 0.1f);
    EXPECT_TRUE(m.IsInTransition(0));
    EXPECT_TRUE(m.GetNextAnimatorStateInfo(0).IsName("B"));
    Step(m, 0.1f);
    // The update that fires the trigger only opens the blend at 0. This one adds 0.1 s of the
    // fixed 0.25 s, so 0.1 / 0.25 = 0.4.
    EXPECT_NEAR(m.View(0).blend, 0.4f, 1e-5f);
    // Hit is set again while B is already coming in. The next 0.2 s brings the blend to 0.3 s,
    // past its 0.25 s, so B becomes current.
    m.SetTrigger(StringToHash("Hit"));
    Step(m, 0.2f);
    EXPECT_TRUE(In(m, "B"));
    EXPECT_FALSE(m.IsInTransition(0));
    Step(m, 0.1f);
    EXPECT_TRUE(In(m, "B")) << "no transition to itself unless allowed";
    // B's time runs from the start of the blend, not its end: 0.1 + 0.2 + 0.1 = 0.4 s. A restart
    // caused by the second Hit would give a smaller value.
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-5f);
}

TEST(AnimatorStateMachine, CrossFadeBlendsIntoAStateFromCode) {
    auto c = Controller(
        R"({"layers": [{"states": [{"name": "A", "clip": {"length": 1}}, {"name": "B", "clip": {"length": 2}}]}]})");
    AnimatorStateMachine m(c);
    Step(m, 0.1f);
    // With fixed duration off, 0.5 is a share of the length of A, the state being left: 0.5 s. The
    // last argument is a share of B's length, so B starts at 0.25 * 2 = 0.5 s.
    ASSERT_TRUE(m.CrossFade(StringToHash("B"), 0.5f, false, -1, 0.25f));  // half of A's second
    EXPECT_TRUE(m.IsInTransition(0));
    EXPECT_NEAR(m.GetNextAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-6f);
    Step(m, 0.25f);
    EXPECT_NEAR(m.View(0).blend, 0.5f, 1e-5f);
    Step(m, 0.25f);
    EXPECT_TRUE(In(m, "B"));
    // B has played the 0.5 s of the blend on top of its 0.5 s start, so 1.0 s of a 2 s clip gives
    // 0.5.
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
    EXPECT_TRUE(m.CrossFade(StringToHash("A"), 0, true)) << "no duration: a cut";
    EXPECT_TRUE(In(m, "A"));
    EXPECT_FALSE(m.CrossFade(StringToHash("C"), 0.1f, true));
}

TEST(AnimatorController, DamagedControllersAreRefusedWithAReason) {
    // The cases are kept from failing for a different cause. The unknown destination, for example,
    // has an exit time, because a transition with neither condition nor exit time is refused on
    // its own account.
    struct Case {
        const char* what;
        const char* json;
    } cases[] = {
        {"not JSON", "{"},
        {"no layers", R"({"layers": []})"},
        {"no states", R"({"layers": [{"states": []}]})"},
        {"unknown destination",
         R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "B", "hasExitTime": true}]}]}]})"},
        {"unknown parameter",
         R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "x"}]}]}]}]})"},
        {"mode does not suit",
         R"({"parameters": [{"name": "f", "type": "Float"}], "layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "f", "mode": "If"}]}]}]}]})"},
        {"no condition, no exit time", R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})"},
        {"duplicate state", R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})"},
        {"bad parameter type",
         R"({"parameters": [{"name": "p", "type": "Vector"}], "layers": [{"states": [{"name": "A"}]}]})"},
        {"missing clip asset", R"({"layers": [{"states": [{"name": "A", "clip": "Animations/none/here"}]}]})"},
        {"bad inline clip",
         R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"property": "power"}]}}]}]})"},
        {"wrong value type", R"({"layers": [{"states": [{"name": "A", "speed": "fast"}]}]})"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a reason left by an earlier refusal cannot satisfy the
        // check below.
        std::string why;
        EXPECT_EQ(AnimatorController::FromJson(c.json, "bad", &why), nullptr) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(AnimationCurve, LinearConstantAndSmoothKeys) {
    engine::AnimationCurve lin, con, smooth;
    ASSERT_TRUE(engine::AnimationCurve::FromJson(nlohmann::json::parse("[[0, 0], [1, 2], [2, 0]]"), lin));
    // The mode on a key governs the stretch from that key to the next, which is why the last key
    // needs none.
    ASSERT_TRUE(engine::AnimationCurve::FromJson(
        nlohmann::json::parse(R"([[0, 0, "constant"], [1, 1, "constant"], [2, 5]])"), con));
    ASSERT_TRUE(engine::AnimationCurve::FromJson(
        nlohmann::json::parse(
            R"([{"time": 0, "value": 0, "inTangent": 0, "outTangent": 0}, {"time": 1, "value": 1, "inTangent": 0, "outTangent": 0}])"),
        smooth));
    // Outside the keys the end value holds: going on in a straight line, the first curve would
    // give -2 at both -1 and 3. A constant key takes over exactly at its own time, so 0.99 still
    // gives 0 and 1.0 gives 1. Flat tangents give 3t² - 2t³, which at 0.25 is 0.15625 instead of
    // the linear 0.25.
    struct Case {
        const engine::AnimationCurve* c;
        float t, v;
    } cases[] = {
        {&lin, -1, 0},         {&lin, 0.5f, 1},  {&lin, 1.5f, 1},
        {&lin, 3, 0},          {&con, 0.99f, 0}, {&con, 1.0f, 1},
        {&con, 1.5f, 1},       {&con, 2.0f, 5},  {&smooth, 0.25f, 3 * 0.0625f - 2 * 0.015625f},
        {&smooth, 0.5f, 0.5f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.c->Evaluate(c.t), c.v, 1e-5f) << c.t;
    engine::AnimationCurve bad;
    // Three malformed inputs: a key without a value, an unknown mode name, and keys that are not
    // an array.
    EXPECT_FALSE(engine::AnimationCurve::FromJson(nlohmann::json::parse(R"([[0]])"), bad));
    EXPECT_FALSE(engine::AnimationCurve::FromJson(nlohmann::json::parse(R"([[0, 1, "bouncy"]])"), bad));
    EXPECT_FALSE(engine::AnimationCurve::FromJson(nlohmann::json::parse(R"({"keys": 3})"), bad));
}

TEST(AnimationClip, LengthDefaultsToTheLastKeyOrEventAndEventsAreSorted) {
    auto clip = engine::AnimationClip::FromJson(R"({
      "curves": [{"property": "localScale.x", "keys": [[0, 1], [0.4, 0]]},
                 {"path": "A/B", "type": "Image", "property": "color.a", "keys": [[0, 1], [0.2, 0]]},
                 {"path": "Fx", "property": "active", "keys": [[0, 0], [0.1, 1]]}],
      "events": [{"time": 0.6, "function": "OnEnd"}, {"time": 0.1, "function": "OnPlaySE", "string": "se_pop", "int": 2}]})",
                                                "clip");
    ASSERT_NE(clip, nullptr);
    // No length is given, so the latest time wins: the curves end at 0.4, 0.2 and 0.1, the last
    // event is at 0.6.
    EXPECT_FLOAT_EQ(clip->length, 0.6f);
    ASSERT_EQ(clip->events.size(), 2u);
    EXPECT_EQ(clip->events[0].functionName, "OnPlaySE");
    // The event carries both a string and an int. The string decides the argument kind, yet the
    // int is kept as well.
    EXPECT_EQ(clip->events[0].arg, engine::AnimationEvent::Arg::String);
    EXPECT_EQ(clip->events[0].intParameter, 2);
    EXPECT_EQ(clip->curves[0].type, "Transform");
    EXPECT_EQ(clip->curves[1].kind, engine::AnimatedProperty::ColorA);
    EXPECT_TRUE(clip->curves[2].discrete);
    std::string why;
    // A missing type falls back to Transform for localScale.x above, but color.a has no such
    // default and is refused, with a reason that must mention the type.
    EXPECT_EQ(engine::AnimationClip::FromJson(R"({"curves": [{"property": "color.a", "keys": [[0, 1]]}]})", "x", &why),
              nullptr);
    EXPECT_NE(why.find("type"), std::string::npos);
    EXPECT_EQ(engine::AnimationClip::FromJson(R"({"events": [{"time": 0.1}]})", "x", &why), nullptr);
}

}  // namespace
