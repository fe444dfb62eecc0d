// Scenes and templates from JSON: fields, references, nested templates, errors, load order.
#include <string>
#include <vector>

#include "engine/core/internal/runtime.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "tests/core/core_test_support.h"

namespace {

// Builds objects from JSON that the tests write to disk, then checks the components that come out.
// Widget, Holder and Echo are registered under names, so a scene file can create them, fill their
// fields and bind their methods to events. Widget's hooks and the Ping and Say methods append a
// line to g_events, and several tests compare the whole list, which checks the order of calls as
// well as their number. The list is shared by the whole program, so SetUp empties it, and tests
// empty it again before a step they want to see alone.
std::vector<std::string> g_events;

// The gap at 1 makes a value differ from its position in the list: "mood": 2 in the scene file
// gives Angry only if the number is taken as the enumerator's value.
enum class Mood { Calm = 0, Angry = 2 };

struct Tuning {
    float power = 0.1f;
    std::vector<int> steps;
};

class Widget : public engine::Behaviour {
public:
    // The defaults matter to the tests: a rejected field must still hold its default (count stays
    // 3 after "many"), and loaded values are chosen to differ from them, so a field that was
    // skipped shows up.
    int count = 3;
    float speed = 1.5f;
    bool flag = false;
    std::string label = "default";
    Mood mood = Mood::Calm;
    engine::Vector3 offset{};
    engine::Color tint = engine::Color::white();
    Tuning tuning;
    // In JSON a reference is a path of object names. "Root/Child#Widget" picks a component on the
    // object, while a Transform reference takes the plain object path.
    engine::Ref<engine::GameObject> target;
    engine::Ref<Widget> buddy;
    engine::Ref<engine::Transform> anchor;
    std::vector<engine::Ref<engine::GameObject>> list;
    engine::Event<> onFire;
    engine::Event<float> onValue;
    float received = 0;

    // Logs the label too, so the entry shows whether the fields were already set when Awake ran.
    void Awake() override { g_events.push_back(gameObject()->name() + ".Awake(" + label + ")"); }
    void Start() override { g_events.push_back(gameObject()->name() + ".Start"); }
    void OnDestroy() override { g_events.push_back(gameObject()->name() + ".OnDestroy"); }
    // Shares its name with Echo::Ping, so a call by method name alone can reach two components on
    // one object.
    void Ping() { g_events.push_back(gameObject()->name() + ".Ping"); }
    void Take(float v) { received = v; }
    void Say(const std::string& s) { g_events.push_back(gameObject()->name() + ".Say(" + s + ")"); }
};

// A reference set through a setter, as components with side effects on assignment do.
class Holder : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> held;
    // Counts calls of the setter. A loader that first passed an empty reference and later the
    // resolved one would leave 2 here, not 1.
    int sets = 0;
    void SetHeld(engine::Ref<engine::GameObject> g) {
        held = g;
        ++sets;
    }
};

class Echo : public engine::Behaviour {
public:
    void Ping() { g_events.push_back(gameObject()->name() + ".Echo.Ping"); }
};

}  // namespace

// The strings are the names that JSON and SendMessage use, so renaming one breaks the files
// written below. Holder registers a setter in place of a member, which is how loading "held" goes
// through SetHeld.
ENGINE_REGISTER_STRUCT(Tuning, .Field("power", &Tuning::power).Field("steps", &Tuning::steps))
ENGINE_REGISTER(Widget, engine::Behaviour,
                .Field("count", &Widget::count)
                    .Field("speed", &Widget::speed)
                    .Field("flag", &Widget::flag)
                    .Field("label", &Widget::label)
                    .Field("mood", &Widget::mood)
                    .Field("offset", &Widget::offset)
                    .Field("tint", &Widget::tint)
                    .Field("tuning", &Widget::tuning)
                    .Field("target", &Widget::target)
                    .Field("buddy", &Widget::buddy)
                    .Field("anchor", &Widget::anchor)
                    .Field("list", &Widget::list)
                    .Field("onFire", &Widget::onFire)
                    .Field("onValue", &Widget::onValue)
                    .Method("Ping", &Widget::Ping)
                    .Method("Take", &Widget::Take)
                    .Method("Say", &Widget::Say))
ENGINE_REGISTER(Echo, engine::Behaviour, .Method("Ping", &Echo::Ping))
ENGINE_REGISTER(Holder, engine::Behaviour, .Property("held", &Holder::SetHeld))

namespace {

class SceneTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_events.clear();
    }
};

TEST_F(SceneTest, FieldsReferencesAndEventsLoadFromTheSceneFile) {
    // Root's fields point at Child, which comes later in the same text, so its references can be
    // resolved only once the whole hierarchy exists.
    WriteFile("Scenes/Main.json", R"({"objects": [
      {"name": "Root", "transform": {"position": [1, 2, 0], "rotation": 30},
       "components": [{"type": "Widget", "fields": {
          "count": 7, "speed": 2.5, "flag": true, "label": "hello", "mood": 2, "offset": [1, 2, 3],
          "tint": "#FF000080", "tuning": {"power": 4, "steps": [1, 2]},
          "target": "Root/Child", "buddy": "Root/Child#Widget", "anchor": "Root/Child",
          "list": ["Root", "Root/Child"],
          "onFire": [{"target": "Root/Child", "component": "Widget", "method": "Say", "arg": "hi"},
                     {"target": "Root/Child", "method": "Ping"}],
          "onValue": [{"target": "Root", "component": "Widget", "method": "Take", "dynamic": true}]}}],
       "children": [{"name": "Child", "components": [{"type": "Widget"}, {"type": "Echo"}]}]}
    ]})");
    // Loads at once, without running a frame, which is why the event list below has Awake entries
    // but no Start.
    engine::Scene* s = engine::SceneManager::LoadSceneImmediate("Main");
    ASSERT_NE(s, nullptr);
    auto* root = s->GetRootGameObjects().at(0);
    auto* w = root->GetComponent<Widget>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->count, 7);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    EXPECT_TRUE(w->flag);
    EXPECT_EQ(w->label, "hello");
    EXPECT_EQ(w->mood, Mood::Angry);
    EXPECT_EQ(w->offset, engine::Vector3(1, 2, 3));
    // The last two hex digits of "#FF000080" are the alpha: 0x80 is 128, and 128 / 255 is about
    // 0.502.
    EXPECT_NEAR(w->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(w->tuning.power, 4);
    EXPECT_EQ(w->tuning.steps, (std::vector<int>{1, 2}));
    auto* child = root->transform()->Find("Child")->gameObject();
    EXPECT_EQ(w->target.get(), child);
    EXPECT_EQ(w->buddy.get(), child->GetComponent<Widget>());
    EXPECT_EQ(w->anchor.get(), child->transform());
    ASSERT_EQ(w->list.size(), 2u);
    EXPECT_EQ(w->list[1].get(), child);
    // A single number for "rotation" is the angle around z, in degrees.
    EXPECT_NEAR(root->transform()->eulerAngles().z, 30, 1e-4);
    // Every Awake ran after every field was set, before any Start.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Root.Awake(hello)", "Child.Awake(default)"}));
    // Drops the Awake entries, so the next comparison sees only what the event calls.
    g_events.clear();
    w->onFire.Invoke();
    // The first binding names Widget, so only Widget gets Say. The second names no component, so
    // one binding runs Ping on both Widget and Echo, in the order the components are listed.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Child.Say(hi)", "Child.Ping", "Child.Echo.Ping"}));
    // The "dynamic" binding passes on the value given to Invoke in place of a stored "arg", so
    // 0.75 reaches Take.
    w->onValue.Invoke(0.75f);
    EXPECT_FLOAT_EQ(w->received, 0.75f);
}

TEST_F(SceneTest, AReferenceSetThroughASetterArrivesResolved) {
    // A is listed before B, so "held" names an object that comes later in the file.
    WriteFile("Scenes/P.json", R"({"objects": [
      {"name": "A", "components": [{"type": "Holder", "fields": {"held": "B"}}]}, {"name": "B"}]})");
    engine::Scene* s = engine::SceneManager::LoadSceneImmediate("P");
    auto* h = s->GetRootGameObjects()[0]->GetComponent<Holder>();
    EXPECT_EQ(h->held.get(), s->GetRootGameObjects()[1]);
    EXPECT_EQ(h->sets, 1);
}

TEST_F(SceneTest, BadFieldsAreLoggedWithFileObjectAndFieldAndTheRestLoads) {
    // Four different mistakes: a wrong type, an unknown field, a path to no object and an unknown
    // component. The valid speed sits among them to show that loading carries on past an error.
    WriteFile("Scenes/Bad.json", R"({"objects": [
      {"name": "A", "children": [{"name": "B", "components": [
          {"type": "Widget", "fields": {"count": "many", "speed": 3, "nope": 1, "buddy": "A/Missing"}},
          {"type": "NoSuchComponent"}]}]}
    ]})");
    engine::ScopedLogCapture cap;
    engine::Scene* s = engine::SceneManager::LoadSceneImmediate("Bad");
    ASSERT_NE(s, nullptr);
    auto* w = s->GetRootGameObjects()[0]->GetComponentInChildren<Widget>();
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->speed, 3);  // good fields still load
    EXPECT_EQ(w->count, 3);        // bad ones keep their defaults
    // Messages run from file to object path to Component.field to the reason, so the path "A/B"
    // must include the parent.
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Scenes/Bad.json: A/B: Widget.count: expected a number"));
    EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "Scenes/Bad.json: A/B: Widget.nope: no such field"));
    EXPECT_TRUE(
        cap.Contains(engine::LogLevel::Error, "Scenes/Bad.json: A/B: Widget.buddy: no object at \"A/Missing\""));
    EXPECT_TRUE(
        cap.Contains(engine::LogLevel::Error, "Scenes/Bad.json: A/B: unknown component type \"NoSuchComponent\""));
}

TEST_F(SceneTest, BrokenOrMissingFilesDoNotCrash) {
    WriteFile("Scenes/Garbage.json", "{ not json");
    WriteFile("Scenes/Wrong.json", R"({"objects": 5})");
    engine::ScopedLogCapture cap;
    EXPECT_EQ(engine::SceneManager::LoadSceneImmediate("Garbage"), nullptr);
    EXPECT_EQ(engine::SceneManager::LoadSceneImmediate("Wrong"), nullptr);
    EXPECT_EQ(engine::SceneManager::LoadSceneImmediate("Absent"), nullptr);
    // One error for each failed load: text that does not parse, valid JSON of the wrong shape, and
    // a file that does not exist.
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 3u);
    EXPECT_EQ(engine::SceneManager::sceneCount(), 0);
}

TEST_F(SceneTest, NestedTemplatesInstantiateWithOverridesAndOwnReferences) {
    // "Knob" is looked up from the template's own root, so the path does not start with "Inner".
    // That keeps it valid when Outer renames the instance.
    WriteFile("Parts/Inner.json", R"({"root": {"name": "Inner", "components": [
        {"type": "Widget", "fields": {"label": "inner", "target": "Knob"}}],
        "children": [{"name": "Knob"}]}})");
    WriteFile("Parts/Outer.json", R"({"root": {"name": "Outer", "children": [
        {"template": "Parts/Inner", "name": "Renamed", "transform": {"position": [5, 0, 0]},
         "components": [{"type": "Widget", "fields": {"count": 42}}]}]}})");
    WriteFile("Parts/Loop.json", R"({"root": {"name": "Loop", "children": [{"template": "Parts/Loop"}]}})");
    NewObject("holder");
    auto prefab = engine::Resources::Load<engine::Prefab>("Parts/Outer");
    ASSERT_NE(prefab, nullptr);
    auto* outer = engine::Instantiate(*prefab);
    ASSERT_NE(outer, nullptr);
    auto* inner = outer->transform()->Find("Renamed");
    ASSERT_NE(inner, nullptr);
    auto* w = inner->GetComponent<Widget>();
    EXPECT_EQ(w->label, "inner");
    // Count comes from Outer and label from Inner, on the same Widget: an override changes the
    // fields it lists and leaves the others as the inner template set them.
    EXPECT_EQ(w->count, 42);
    EXPECT_EQ(w->target.get(), inner->Find("Knob")->gameObject());
    EXPECT_EQ(inner->position(), engine::Vector3(5, 0, 0));
    // Starts after the Outer checks, so only errors from the template that contains itself are
    // counted.
    engine::ScopedLogCapture cap;
    auto loop = engine::Resources::Load<engine::Prefab>("Parts/Loop");
    EXPECT_NE(engine::Instantiate(*loop), nullptr);  // stops at the nesting limit, logs, no crash
    EXPECT_GE(cap.Count(engine::LogLevel::Error), 1u);
}

TEST_F(SceneTest, CopyOfAnObjectLoadedFromAFile) {
    WriteFile("Parts/Inner.json",
              R"({"root": {"name": "Inner", "components": [{"type": "Widget", "fields": {"label": "x"}}]}})");
    NewObject("holder");
    auto* a = engine::Instantiate(*engine::Resources::Load<engine::Prefab>("Parts/Inner"));
    // This call copies a live object, not a template. The label "x" differs from the class
    // default, so it must have come from the first instance.
    auto* b = engine::Instantiate(*a);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->GetComponent<Widget>()->label, "x");
}

TEST_F(SceneTest, SynchronousLoadCompletesAtEndOfFrameAndSingleModeUnloadsOthers) {
    WriteFile("Scenes/First.json", R"({"objects": [{"name": "F", "components": [{"type": "Widget"}]}]})");
    WriteFile("Scenes/Second.json", R"({"objects": [{"name": "S", "components": [{"type": "Widget"}]}]})");
    engine::SceneManager::LoadScene("First");
    // LoadScene only files a request; the scene appears when the next Frame ends.
    EXPECT_EQ(engine::SceneManager::GetSceneByName("First"), nullptr);
    Frame();
    ASSERT_NE(engine::SceneManager::GetSceneByName("First"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "First");
    // Runs a frame with First loaded before the clear, so whatever that frame logs stays out of
    // the list below.
    Frame();
    g_events.clear();
    engine::SceneManager::LoadScene("Second", engine::LoadSceneMode::Single);
    Frame();
    // The old scene is torn down before the new one wakes. There is no "S.Start", because the load
    // completes at the end of the frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"F.OnDestroy", "S.Awake(default)"}));
    EXPECT_EQ(engine::SceneManager::GetSceneByName("First"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Second");
}

TEST_F(SceneTest, AsyncLoadAndUnloadCompleteOnALaterFrameWithTheirCallbacks) {
    WriteFile("Scenes/Base.json", R"({"objects": []})");
    WriteFile("Scenes/Dialog.json", R"({"objects": [{"name": "D", "components": [{"type": "Widget"}]}]})");
    engine::SceneManager::LoadSceneImmediate("Base");
    Frame();
    auto op = engine::SceneManager::LoadSceneAsync("Dialog");
    bool loaded = false;
    op->OnCompleted([&] {
        loaded = true;
        // Loaded and awake by the time the callback runs.
        EXPECT_NE(engine::SceneManager::GetSceneByName("Dialog"), nullptr);
    });
    EXPECT_FALSE(op->isDone());
    Frame();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Base");  // additive keeps the active scene
    // Makes Dialog active so that unloading it has to hand the active role back to Base, as the
    // last check expects.
    EXPECT_TRUE(engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Dialog")));
    auto un = engine::SceneManager::UnloadSceneAsync("Dialog");
    bool unloaded = false;
    un->OnCompleted([&] { unloaded = engine::SceneManager::GetSceneByName("Dialog") == nullptr; });
    EXPECT_FALSE(un->isDone());
    EXPECT_NE(engine::SceneManager::GetSceneByName("Dialog"), nullptr);
    Frame();
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Base");
}

TEST_F(SceneTest, AsyncLoadRequestedDuringAFrameCompletesAtTheEndOfTheNext) {
    WriteFile("Scenes/Base.json", R"({"objects": []})");
    WriteFile("Scenes/Dialog.json", R"({"objects": []})");
    engine::SceneManager::LoadSceneImmediate("Base");
    class Requester : public engine::Behaviour {
    public:
        std::shared_ptr<engine::AsyncOperation> op;
        void Update() override {
            // Asks once only. Without the test for op, the second frame would replace it with a
            // new, unfinished operation and the last check would fail.
            if (!op) op = engine::SceneManager::LoadSceneAsync("Dialog");
        }
    };
    auto* r = NewObject("r")->AddComponent<Requester>();
    Frame();
    ASSERT_TRUE(r->op);
    // The request was made inside this frame's Update, so this frame's end does not complete it. A
    // request made between frames, as in the test above, is done after one Frame.
    EXPECT_FALSE(r->op->isDone());
    Frame();
    EXPECT_TRUE(r->op->isDone());
}

TEST_F(SceneTest, PersistentObjectsSurviveSingleLoads) {
    WriteFile("Scenes/A.json",
              R"({"objects": [{"name": "Keep", "components": [{"type": "Widget"}]}, {"name": "Go"}]})");
    WriteFile("Scenes/B.json", R"({"objects": []})");
    auto* a = engine::SceneManager::LoadSceneImmediate("A");
    auto* keep = a->GetRootGameObjects()[0];
    // These references turn false once their object is destroyed, so they can be tested after the
    // load, when a raw pointer to "Go" would dangle.
    engine::Ref<engine::GameObject> keepRef(keep), goRef(a->GetRootGameObjects()[1]);
    engine::DontDestroyOnLoad(keep);
    engine::SceneManager::LoadScene("B", engine::LoadSceneMode::Single);
    Frame();
    EXPECT_TRUE(keepRef);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(engine::FindObjectOfType<Widget>(), keep->GetComponent<Widget>());
}

TEST_F(SceneTest, SendMessageReachesEveryComponentWithTheMethod) {
    auto* go = NewObject("m");
    go->AddComponent<Widget>();
    go->AddComponent<Echo>();
    // The result is the number of components that had the method: Widget and Echo give 2, and an
    // unknown name gives 0 without failing.
    EXPECT_EQ(go->SendMessage("Ping"), 2);
    EXPECT_EQ(go->SendMessage("Nothing"), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"m.Awake(default)", "m.Ping", "m.Echo.Ping"}));
}

}  // namespace
