// A template that contains itself is refused where it repeats, instead of growing without end;
// a template used twice side by side (no cycle) is still built twice.
#include <string>

#include "engine/io/log.h"
#include "tests/core/core_test_support.h"

namespace {

// Writes small template files and a scene that uses them, loads the scene in Single mode and
// checks what was built. The shape is judged by CountObjects, which sizes the tree under a root,
// and the refusals by the captured log, which Mentions searches. The capture is set up before each
// load, because the errors are logged during it.
class TemplateCycleTest : public coretest::WorldTest {};

// Looks at errors only, so the same text logged at another level does not count.
bool Mentions(const engine::ScopedLogCapture& log, const std::string& text) {
    for (const auto& l : log.lines())
        if (l.level == engine::LogLevel::Error && l.text.find(text) != std::string::npos) return true;
    return false;
}

// Counts the object itself and all its descendants; a root with two leaves gives 1 + 1 + 1 = 3.
int CountObjects(engine::Transform* t) {
    int n = 1;
    for (const auto& c : t->gameObject()->children()) n += CountObjects(c->transform());
    return n;
}

// The second child spells the path in lower case, so the check for a repeat must ignore case.
TEST_F(TemplateCycleTest, TemplateInsideItselfIsRefusedAtTheRepeat) {
    // Twice inside itself: without the check this is 2^64 objects.
    WriteFile("Parts/Loop.json",
              R"({"root": {"name": "Loop", "children": [{"template": "Parts/Loop"}, {"template": "parts/loop"}]}})");
    WriteFile("Scenes/Test.json", R"({"objects": [{"template": "Parts/Loop"}]})");
    engine::ScopedLogCapture log;
    engine::Scene* scene = engine::SceneManager::LoadSceneImmediate("Test", engine::LoadSceneMode::Single);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->rootCount(), 1);
    // The scene opens Parts/Loop once and both children are refused, which leaves the root alone.
    EXPECT_EQ(CountObjects(scene->GetRootGameObjects()[0]->transform()), 1);
    // One error for each refused child; each message quotes the path as that child wrote it.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(Mentions(log, "the template \"Parts/Loop\" contains itself"));
    EXPECT_TRUE(Mentions(log, "the template \"parts/loop\" contains itself"));
}

TEST_F(TemplateCycleTest, TwoTemplatesInsideEachOtherAreRefused) {
    WriteFile("Parts/A.json", R"({"root": {"name": "A", "children": [{"template": "Parts/B"}]}})");
    WriteFile("Parts/B.json", R"({"root": {"name": "B", "children": [{"template": "Parts/A"}]}})");
    WriteFile("Scenes/Test.json", R"({"objects": [{"template": "Parts/A"}]})");
    engine::ScopedLogCapture log;
    engine::Scene* scene = engine::SceneManager::LoadSceneImmediate("Test", engine::LoadSceneMode::Single);
    ASSERT_EQ(scene->rootCount(), 1);
    // A opens B, and B's child would open A again, so building stops there.
    EXPECT_EQ(CountObjects(scene->GetRootGameObjects()[0]->transform()), 2);  // A and its B
    EXPECT_TRUE(Mentions(log, "the template \"Parts/A\" contains itself"));
}

TEST_F(TemplateCycleTest, SameTemplateSideBySideIsBuiltEachTime) {
    WriteFile("Parts/Leaf.json", R"({"root": {"name": "Leaf"}})");
    WriteFile("Parts/Branch.json",
              R"({"root": {"name": "Branch", "children": [{"template": "Parts/Leaf"}, {"template": "Parts/Leaf"}]}})");
    // Branch and Leaf both repeat, but never inside themselves: only templates still open above an
    // entry may count as a cycle, not every one used before.
    WriteFile("Scenes/Test.json", R"({"objects": [{"template": "Parts/Branch"}, {"template": "Parts/Branch"}]})");
    engine::ScopedLogCapture log;
    engine::Scene* scene = engine::SceneManager::LoadSceneImmediate("Test", engine::LoadSceneMode::Single);
    ASSERT_EQ(scene->rootCount(), 2);
    for (engine::GameObject* root : scene->GetRootGameObjects()) EXPECT_EQ(CountObjects(root->transform()), 3);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
