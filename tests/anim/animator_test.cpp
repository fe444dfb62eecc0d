// The Animator component in the frame loop: property bindings, events by name, behaviours.
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/render/renderers.h"
#include "engine/ui/graphic.h"
#include "foundation/animator_extensions.h"
#include "tests/core/core_test_support.h"

using engine::Animator;

namespace {

// Tests the Animator by writing clips and controllers as JSON files, loading them through
// Resources and stepping frames of known length. EventSink, Tinted and CountingBehaviour are
// registered with the engine so that clips and controllers can reach them by name. Event calls are
// collected in this shared list, which the fixture empties before each test, and the tests compare
// it with the exact calls and frame numbers expected. A clip's file has to be written before
// MakeAnimated is called, because loading the controller loads its clips too.
std::vector<std::string> g_calls;

// Receives animation events; two of them sit on one object.
class EventSink : public engine::Behaviour {
public:
    // Leads every entry in g_calls, to tell apart several sinks in one test.
    std::string tag = "sink";
    float power = 0;
    int count = 0;
    void OnHided() { g_calls.push_back(tag + ".OnHided@" + std::to_string(engine::Time::frameCount())); }
    void OnPlaySE(const std::string& name) {
        // The event being delivered, from which a method can read more than its one argument: here
        // the integer, giving "sink.OnPlaySE(se_fire,2)". Outside an event it is null and the
        // number is left out.
        const auto* e = Animator::currentEvent();
        g_calls.push_back(tag + ".OnPlaySE(" + name + (e ? "," + std::to_string(e->intParameter) : std::string()) +
                          ")");
    }
    void OnFiring() { g_calls.push_back(tag + ".OnFiring@" + std::to_string(engine::Time::frameCount())); }
    // Called by the animator after it has written this component's fields. The cast drops the
    // fraction, so a power of 12.5 is logged as 12.
    void OnDidApplyAnimationProperties() {
        g_calls.push_back(tag + ".applied power=" + std::to_string(static_cast<int>(power)) +
                          " count=" + std::to_string(count));
    }
};

// Something with a colour, as sprites and images have.
class Tinted : public engine::Behaviour {
public:
    engine::Color color = engine::Color::white();
};

class CountingBehaviour : public engine::StateMachineBehaviour {
public:
    // Filled from the controller's JSON through the field registered below.
    std::string label;
    // Plain counters per instance; the test reads them to see in which frame each call came.
    int enters = 0, exits = 0, updates = 0;
    void OnStateEnter(Animator&, const engine::AnimatorStateInfo&, int) override { ++enters; }
    void OnStateUpdate(Animator&, const engine::AnimatorStateInfo&, int) override { ++updates; }
    void OnStateExit(Animator&, const engine::AnimatorStateInfo&, int) override { ++exits; }
};

}  // namespace

// Events find methods, and curves find fields, by the strings given here, so they have to match
// the names used in the JSON of the tests.
ENGINE_REGISTER(EventSink, engine::Behaviour,
                .Field("power", &EventSink::power)
                    .Field("count", &EventSink::count)
                    .Method("OnHided", &EventSink::OnHided)
                    .Method("OnPlaySE", &EventSink::OnPlaySE)
                    .Method("OnFiring", &EventSink::OnFiring)
                    .Method("OnDidApplyAnimationProperties", &EventSink::OnDidApplyAnimationProperties))
ENGINE_REGISTER(Tinted, engine::Behaviour, .Field("color", &Tinted::color))
ENGINE_REGISTER_STRUCT(CountingBehaviour, .Field("label", &CountingBehaviour::label))
ENGINE_REGISTER_STATE_BEHAVIOUR(CountingBehaviour)

namespace {

// The initialiser runs before the tests do, and the flag exists only to carry it. Curves on
// "color.a" and its like reach Tinted through this pair of functions, which read and write the
// whole colour.
const bool kTintedColour = [] {
    // The casts are unchecked: they rely on the functions being called only for components of the
    // type named "Tinted".
    engine::RegisterAnimatableColor(
        "Tinted", [](const engine::Component& c) { return static_cast<const Tinted&>(c).color; },
        [](engine::Component& c, engine::Color v) { static_cast<Tinted&>(c).color = v; });
    return true;
}();

class AnimatorTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The list is global and would otherwise still hold the previous test's calls.
        g_calls.clear();
    }
    // Writes the controller, loads it and puts it on a new object, which is handed back through
    // out for tests that add components or children. No frame has run yet on return, so a test can
    // finish building its object first.
    Animator* MakeAnimated(const std::string& controller, engine::GameObject** out = nullptr) {
        WriteFile("Animations/Test.controller", controller);
        auto* go = NewObject("Dialog");
        auto* a = go->AddComponent<Animator>();
        a->SetController(engine::Resources::Load<engine::AnimatorController>("Animations/Test"));
        // Checked here because a controller that fails to load comes back as null, and the test
        // would go on with an animator that plays nothing.
        EXPECT_NE(a->runtimeAnimatorController(), nullptr);
        if (out) *out = go;
        return a;
    }
};

// Starts in Shown, the first state listed, and leaves it only when the Hide trigger is set.
const char* kHide = R"({
  "parameters": [{"name": "Hide", "type": "Trigger"}],
  "layers": [{"states": [
    {"name": "Shown", "transitions": [{"to": "Hide", "conditions": [{"parameter": "Hide"}]}]},
    {"name": "Hide", "clip": "Animations/Hide"}]}]})";

TEST_F(AnimatorTest, EventCallsTheMethodOnEveryComponentThatHasItOnceOnTheCrossingFrame) {
    WriteFile("Animations/Hide.anim", R"({"length": 0.25, "events": [{"time": 0.25, "function": "OnHided"}]})");
    engine::GameObject* go;
    auto* a = MakeAnimated(kHide, &go);
    auto* one = go->AddComponent<EventSink>();
    auto* two = go->AddComponent<EventSink>();
    one->tag = "one";
    two->tag = "two";
    auto* child = NewObject("Child", go->transform());
    child->AddComponent<EventSink>()->tag = "child";  // not on the animator's object: not called
    Frame();
    a->SetTrigger("Hide");
    Frame();  // frame 2: enters Hide, at 0
    ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
    // Twice the 15 frames the clip needs, so an event firing again after the crossing would add
    // entries.
    for (int i = 0; i < 30; ++i) Frame();
    // 0.25 s = 15 frames after entering: frame 2 + 15.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"one.OnHided@17", "two.OnHided@17"}));
}

TEST_F(AnimatorTest, AClipEndingWithAnEventCallsItWhenTheFrameIsLongerThanTheClip) {
    // The events are listed with the later one first, yet the calls are expected in order of time:
    // OnPlaySE at 0, then OnFiring at 0.05.
    WriteFile("Animations/Ignite.anim", R"({"length": 0.05, "events": [{"time": 0.05, "function": "OnFiring"},
                                                                      {"time": 0.0, "function": "OnPlaySE", "string": "se_fire", "int": 2}]})");
    engine::GameObject* go;
    auto* a = MakeAnimated(R"({"layers": [{"states": [{"name": "Ignition", "clip": "Animations/Ignite"}]}]})", &go);
    go->AddComponent<EventSink>();
    // One frame covers 0.3 s, six times the clip's length, and both events fall within it. The
    // second frame must not fire them again.
    Frame(0.3f);
    Frame(0.3f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"sink.OnPlaySE(se_fire,2)", "sink.OnFiring@1"}));
    // The current event is set only while a method is being called for it.
    EXPECT_EQ(Animator::currentEvent(), nullptr);
    (void)a;
}

TEST_F(AnimatorTest, ClipsDrivePositionScaleColourActiveFlagAndNumericFields) {
    // Both paths and types select the target: no path means the animator's own object, "Icon/Glow"
    // a grandchild. The curve on "Missing" finds no object and must not disturb the others.
    WriteFile("Animations/Show.anim", R"({"length": 1, "curves": [
        {"property": "localPosition.x", "keys": [[0, 0], [1, 2]]},
        {"property": "localScale.y", "keys": [[0, 1], [1, 3]]},
        {"property": "localEulerAngles.z", "keys": [[0, 0], [1, 90]]},
        {"path": "Icon", "type": "Tinted", "property": "color.a", "keys": [[0, 1], [1, 0]]},
        {"path": "Icon/Glow", "property": "active", "keys": [[0, 0, "constant"], [0.5, 1, "constant"]]},
        {"type": "EventSink", "property": "power", "keys": [[0, 10], [1, 20]]},
        {"type": "EventSink", "property": "count", "keys": [[0, 0], [1, 4]]},
        {"path": "Missing", "property": "localPosition.y", "keys": [[0, 5]]}]})");
    engine::GameObject* go;
    auto* a = MakeAnimated(R"({"layers": [{"states": [{"name": "Show", "clip": "Animations/Show"}]}]})", &go);
    auto* sink = go->AddComponent<EventSink>();
    auto* icon = NewObject("Icon", go->transform());
    auto* tint = icon->AddComponent<Tinted>();
    auto* glow = NewObject("Glow", icon->transform());
    glow->SetActive(false);
    // The default state advances in the very first frame, to 0.25 s of 1 s. So x is 2 * 0.25 =
    // 0.5, the y scale 1 + 2 * 0.25 = 1.5, the angle 22.5 and the power 10 + 10 * 0.25 = 12.5.
    Frame(0.25f);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.5f, 1e-5f);
    EXPECT_NEAR(go->transform()->localScale().y, 1.5f, 1e-5f);
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 22.5f, 1e-4f);
    EXPECT_NEAR(tint->color.a, 0.75f, 1e-5f);
    // A curve on one channel leaves the others as they were.
    EXPECT_EQ(tint->color.r, 1.0f);
    // A constant key holds its value until the next one, so the object stays off until 0.5 s.
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_NEAR(sink->power, 12.5f, 1e-5f);
    // 4 * 0.25 = 1, written to an integer field.
    EXPECT_EQ(sink->count, 1);
    // Told once per frame, after both of its fields were written.
    EXPECT_EQ(g_calls, std::vector<std::string>{"sink.applied power=12 count=1"});
    // Two more frames reach 0.75 s, past the key that switches Glow on.
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_TRUE(glow->activeSelf());
    EXPECT_NEAR(tint->color.a, 0.25f, 1e-5f);
    for (int i = 0; i < 3; ++i) Frame(0.25f);  // clamped at the end
    EXPECT_NEAR(go->transform()->localPosition().x, 2.0f, 1e-5f);
    EXPECT_EQ(sink->count, 4);
    (void)a;
}

TEST_F(AnimatorTest, ColoursOfSpritesImagesAndTextsAnimate) {
    WriteFile("Animations/Fade.anim", R"({"length": 1, "curves": [
        {"path": "Sprite", "type": "SpriteRenderer", "property": "color.a", "keys": [[0, 1], [1, 0]]},
        {"path": "Icon", "type": "Image", "property": "color.g", "keys": [[0, 1], [1, 0]]},
        {"path": "Label", "type": "Text", "property": "color.a", "keys": [[0, 0], [1, 1]]},
        {"path": "Label", "property": "anchoredPosition.y", "keys": [[0, -100], [1, 100]]},
        {"path": "Icon", "property": "sizeDelta.x", "keys": [[0, 100], [1, 200]]},
        {"path": "Sprite", "property": "anchoredPosition.x", "keys": [[0, 5]]}]})");
    engine::GameObject* go;
    auto* a = MakeAnimated(R"({"layers": [{"states": [{"name": "Fade", "clip": "Animations/Fade"}]}]})", &go);
    auto* sprite = NewObject("Sprite", go->transform())->AddComponent<engine::SpriteRenderer>();
    // The last argument gives the object a RectTransform, which the anchoredPosition and sizeDelta
    // curves need and the casts below rely on.
    auto* image = engine::GameObject::Create("Icon", go->transform(), true)->AddComponent<engine::Image>();
    auto* text = engine::GameObject::Create("Label", go->transform(), true)->AddComponent<engine::Text>();
    // A quarter of the way: the label's y is -100 + 200 * 0.25 = -50 and the icon's width 100 +
    // 100 * 0.25 = 125.
    Frame(0.25f);
    EXPECT_NEAR(sprite->color.a, 0.75f, 1e-5f);
    EXPECT_NEAR(image->color.g, 0.75f, 1e-5f);
    EXPECT_NEAR(image->color.r, 1.0f, 1e-5f);
    EXPECT_NEAR(text->color.a, 0.25f, 1e-5f);
    auto* labelRect = static_cast<engine::RectTransform*>(text->transform());
    EXPECT_NEAR(labelRect->anchoredPosition.y, -50.0f, 1e-4f);
    EXPECT_NEAR(static_cast<engine::RectTransform*>(image->transform())->sizeDelta.x, 125.0f, 1e-4f);
    // A plain transform has no anchored position: that curve is skipped, nothing else breaks.
    EXPECT_EQ(sprite->transform()->localPosition().x, 0.0f);
    (void)a;
}

TEST_F(AnimatorTest, InactiveObjectDoesNotAdvanceAndComesBackInTheDefaultState) {
    WriteFile("Animations/Move.anim",
              R"({"length": 1, "curves": [{"property": "localPosition.x", "keys": [[0, 0], [1, 1]]}]})");
    engine::GameObject* go;
    auto* a = MakeAnimated(
        R"({"parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Speed", "type": "Float", "default": 1}],
        "layers": [{"states": [{"name": "Idle", "transitions": [{"to": "Move", "conditions": [{"parameter": "Go"}]}]},
                               {"name": "Move", "clip": "Animations/Move"}]}]})",
        &go);
    auto* parent = NewObject("Parent");
    // The parent is switched off later, not the object itself, so the test covers an animator that
    // is inactive only through its hierarchy.
    go->transform()->SetParent(parent->transform());
    a->SetTrigger("Go");
    a->SetFloat("Speed", 3);
    // This frame takes the transition and enters Move at 0; the next one moves on by 0.2 s.
    Frame(0.1f);
    Frame(0.2f);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.2f, 1e-5f);
    // Save, as a resuming component does before the object goes away.
    const auto saved = a->GetCurrentAnimatorStateInfo(0);
    parent->SetActive(false);
    // A whole second, enough to reach the end of the clip if the animator still advanced.
    for (int i = 0; i < 10; ++i) Frame(0.1f);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.2f, 1e-5f);
    parent->SetActive(true);
    // Coming back resets the state machine: the default state again, and Speed at its default 1 in
    // place of the 3 set above.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1.0f);
    // Puts the saved state and time back by hash. The clip is 1 s long, so the normalised 0.2 is
    // 0.2 s, and the next 0.1 s gives x = 0.3.
    a->Play(saved.fullPathHash, 0, saved.normalizedTime);
    Frame(0.1f);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.3f, 1e-5f);
}

TEST_F(AnimatorTest, StateBehavioursHearEnterUpdateExitAndCanBeFound) {
    engine::GameObject* go;
    // The second behaviour names an unregistered type; the controller must still load, with
    // CountingBehaviour in place.
    auto* a = MakeAnimated(R"({"parameters": [{"name": "On", "type": "Trigger"}],
        "layers": [{"states": [{"name": "Off", "transitions": [{"to": "On", "conditions": [{"parameter": "On"}]}]},
                               {"name": "On", "behaviours": [{"type": "CountingBehaviour", "label": "switch"}, {"type": "NoSuchBehaviour"}]}]}]})",
                           &go);
    CountingBehaviour* found = nullptr;
    EXPECT_TRUE(
        zelvint::AnimatorExtensions::FindBehaviour<CountingBehaviour>(a, [&](CountingBehaviour& b) { found = &b; }));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->label, "switch");
    // A null animator is allowed and simply finds nothing.
    EXPECT_FALSE(zelvint::AnimatorExtensions::FindBehaviour<CountingBehaviour>(nullptr, [](CountingBehaviour&) {}));
    Frame();
    EXPECT_EQ(found->enters, 0);
    a->SetTrigger("On");
    // The first of these frames enters On, the second updates it, so the entering frame itself
    // counts no update.
    Frame();
    Frame();
    EXPECT_EQ(found->enters, 1);
    EXPECT_EQ(found->updates, 1);
    // Play leaves the state without a transition, and the exit must still be reported.
    a->Play("Off");
    Frame();
    EXPECT_EQ(found->exits, 1);
    // Another animator with the same controller has its own instances.
    auto* other = NewObject("Other")->AddComponent<Animator>();
    other->SetController(a->runtimeAnimatorController());
    EXPECT_NE(other->GetBehaviour<CountingBehaviour>(), found);
}

TEST_F(AnimatorTest, DamagedAssetsLoadAsNothingWithTheirPathLogged) {
    // Well-formed JSON, but the keys are text where a list belongs, so the clip is refused for its
    // content.
    WriteFile("Animations/Bad.anim", R"({"curves": [{"property": "localScale.x", "keys": "soon"}]})");
    WriteFile("Animations/Bad.controller", R"({"layers": [{"states": [{"name": "A", "clip": "Animations/Bad"}]}]})");
    engine::ScopedLogCapture log;
    EXPECT_EQ(engine::Resources::Load<engine::AnimationClip>("Animations/Bad"), nullptr);
    // The controller itself is sound; it comes back as null because the clip it names cannot be
    // loaded.
    EXPECT_EQ(engine::Resources::Load<engine::AnimatorController>("Animations/Bad"), nullptr);
    int named = 0;
    // The clip and the controller share the path without its extension, so one search counts the
    // lines for both.
    for (const auto& l : log.lines()) named += l.text.find("Animations/Bad") != std::string::npos;
    EXPECT_EQ(named, 2) << "each damaged file is reported with its path";
    // An animator given nothing stays harmless.
    auto* a = NewObject("Empty")->AddComponent<Animator>();
    a->SetController(nullptr);
    a->SetTrigger("Anything");
    Frame();
    EXPECT_EQ(a->layerCount(), 0);
}

TEST_F(AnimatorTest, AClipThatSwitchesItsOwnObjectOffStopsThere) {
    WriteFile("Animations/Vanish.anim", R"({"length": 1, "curves": [
        {"property": "active", "keys": [[0, 1, "constant"], [0.5, 0]]},
        {"property": "localPosition.x", "keys": [[0, 0], [1, 1]]}],
        "events": [{"time": 0.9, "function": "OnHided"}]})");
    engine::GameObject* go;
    auto* a = MakeAnimated(R"({"layers": [{"states": [{"name": "Vanish", "clip": "Animations/Vanish"}]}]})", &go);
    go->AddComponent<EventSink>();
    // 40 frames are about 0.67 s, past the key at 0.5 s that switches the object off.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(a->isActiveAndEnabled());
    EXPECT_TRUE(g_calls.empty()) << "an inactive animator fires no more events";
    // Movement stopped at about 0.5; had the clip run on, x would be near 0.67.
    EXPECT_LT(go->transform()->localPosition().x, 0.55f);
}

TEST_F(AnimatorTest, EventThatDestroysTheObjectStopsTheRest) {
    WriteFile(
        "Animations/Die.anim",
        R"({"length": 0.1, "events": [{"time": 0, "function": "DestroyNow"}, {"time": 0, "function": "OnHided"}]})");
    struct Destroyer : engine::Behaviour {
        // DestroyImmediate takes effect inside the call, so the object is already gone when the
        // animator turns to the next event.
        void DestroyNow() { engine::DestroyImmediate(gameObject()); }
    };
    engine::GameObject* go;
    auto* a = MakeAnimated(R"({"layers": [{"states": [{"name": "Die", "clip": "Animations/Die"}]}]})", &go);
    (void)a;
    // Registered at run time because the type is local to this test, and before the frame below,
    // since the event finds DestroyNow by its registered name.
    engine::RegisterType<Destroyer, engine::Behaviour>("Destroyer").Method("DestroyNow", &Destroyer::DestroyNow);
    go->AddComponent<Destroyer>();
    go->AddComponent<EventSink>();
    // After the frame go and a point to destroyed objects and must not be used; the Ref turns
    // false instead, so only it is asked.
    engine::Ref<engine::GameObject> ref(go);
    // Both events lie at time 0 and fall due in this frame. The first destroys the object, so
    // OnHided must never reach the sink.
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
