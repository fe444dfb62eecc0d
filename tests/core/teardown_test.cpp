// A teardown hook that throws (a settings write on a full disk, say) stops nothing: every other
// component's OnDisable and OnDestroy still runs, the objects are freed, and unloading a scene
// always ends.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/internal/runtime.h"
#include "engine/io/log.h"
#include "tests/core/core_test_support.h"

namespace {

// Tears down small worlds in which one component throws, and checks that the others still finish.
// Saving components add their tag to g_ended in OnDestroy, so the list shows which ones were
// reached, while the captured log shows that the failure was reported. One table drives the test,
// pairing a place for the thrower with a way of ending the world. SetUp and the start of each case
// clear the list.
std::vector<std::string> g_ended;

class Throwing : public engine::Behaviour {
public:
    // OnDestroy throws in every case; this switch adds a second throw, earlier in the same
    // teardown.
    bool onDisable = false;
    void OnDisable() override {
        if (onDisable) throw std::runtime_error("disk full");
    }
    void OnDestroy() override { throw std::runtime_error("disk full"); }
};

// Stands for the record's owner: it saves as it goes.
class Saving : public engine::Behaviour {
public:
    std::string tag;
    void OnDestroy() override { g_ended.push_back(tag); }
};

// Needs the exact level but only part of the text, so the caller can leave out the start of the
// message.
bool Logged(const engine::ScopedLogCapture& log, engine::LogLevel level, std::string_view part) {
    for (const auto& line : log.lines())
        if (line.level == level && line.text.find(part) != std::string::npos) return true;
    return false;
}

class TeardownTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_ended.clear();
        // Has no objects, so changing to it adds nothing to g_ended.
        WriteFile("Scenes/Next.json", R"({"objects": []})");
    }
};

TEST_F(TeardownTest, AThrowingHookStopsNoOtherTeardown) {
    enum class Where { SameObject, ChildOfTheSaver, EarlierRoot, LaterRoot };
    enum class How { Reset, UnloadNow, SceneChange };
    struct Case {
        const char* name;
        Where where;
        How how;
        bool throwOnDisable;
    } cases[] = {
        {"same object, world reset", Where::SameObject, How::Reset, false},
        {"a child of the saver, unloaded at once", Where::ChildOfTheSaver, How::UnloadNow, false},
        {"a root destroyed first, scene change", Where::LaterRoot, How::SceneChange, false},
        {"a root destroyed last, scene change", Where::EarlierRoot, How::SceneChange, true},
        {"OnDisable throws too, world reset", Where::LaterRoot, How::Reset, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::ResetWorld();
        // Must follow the reset, which may tear down objects left by the previous case and add
        // their tags. The log capture starts after it for the same reason.
        g_ended.clear();
        engine::ScopedLogCapture log;
        engine::GameObject* first = nullptr;
        if (c.where == Where::EarlierRoot) first = NewObject("thrower");
        engine::GameObject* saverObject = NewObject("saver");
        saverObject->AddComponent<Saving>()->tag = "saver";
        engine::GameObject* child = NewObject("child", saverObject->transform());
        child->AddComponent<Saving>()->tag = "child";
        // Null except for EarlierRoot, whose thrower had to be created before the saver. Each
        // other place is set by one of the three tests below, so the pointer is valid when the
        // component is added.
        engine::GameObject* throwerObject = first;
        if (c.where == Where::SameObject) throwerObject = saverObject;
        if (c.where == Where::ChildOfTheSaver) throwerObject = NewObject("thrower", saverObject->transform());
        if (c.where == Where::LaterRoot) throwerObject = NewObject("thrower");
        throwerObject->AddComponent<Throwing>()->onDisable = c.throwOnDisable;
        NewObject("last")->AddComponent<Saving>()->tag = "last";
        engine::Scene* scene = engine::SceneManager::GetActiveScene();

        switch (c.how) {
            case How::Reset: EXPECT_NO_THROW(engine::Engine::ResetWorld()); break;
            case How::UnloadNow: EXPECT_NO_THROW(engine::Runtime::Get().UnloadSceneNow(scene)); break;
            case How::SceneChange:
                engine::SceneManager::LoadScene("Next");
                // LoadScene only queues the change, so the old scene's hooks throw inside this
                // frame.
                EXPECT_NO_THROW(Frame());
                ASSERT_NE(engine::SceneManager::GetActiveScene(), nullptr);
                EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Next") << "the scene change went through";
                break;
        }
        std::vector<std::string> ended = g_ended;
        std::sort(ended.begin(), ended.end());
        // Sorted because teardown order differs between cases and is not what is tested. A missing
        // tag, or one recorded twice, still fails the comparison.
        EXPECT_EQ(ended, (std::vector<std::string>{"child", "last", "saver"}));
        // "disk full" is the text of the thrown exception, so the log has to carry the cause.
        EXPECT_TRUE(Logged(log, engine::LogLevel::Error, "failed (disk full); the teardown goes on"));
        EXPECT_EQ(engine::SceneManager::GetSceneByName("Test"), nullptr) << "the scene is gone";
    }
}

}  // namespace
