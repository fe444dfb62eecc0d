/*
 * Checks a process-wide store that keeps values of any type under string tags and hands them back
 * by exact type. The store is static, so the fixture empties it before and after each test to keep
 * entries from leaking into the next one. The tests go from plain saving, replacing and removing
 * to callables and shared pointers, then to failed loads, whose errors are counted through a log
 * capture, and last to a world reset.
 */
#include "foundation/local_cache_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/io/log.h"

namespace {

using engine::LogLevel;
using zelvint::LocalCacheManager;

class LocalCacheManagerTest : public ::testing::Test {
protected:
    void SetUp() override { LocalCacheManager::Clear(); }
    void TearDown() override { LocalCacheManager::Clear(); }
};

TEST_F(LocalCacheManagerTest, StoresReplacesAndRemoves) {
    LocalCacheManager::Save("stage", 3);
    EXPECT_TRUE(LocalCacheManager::Exists("stage"));
    EXPECT_EQ(LocalCacheManager::Load<int>("stage"), 3);
    // Saving under a used tag replaces the value even when the type changes; from here on the tag
    // holds a string.
    LocalCacheManager::Save("stage", std::string("three"));
    EXPECT_EQ(LocalCacheManager::Load<std::string>("stage"), "three");
    EXPECT_TRUE(LocalCacheManager::Remove("stage"));
    EXPECT_FALSE(LocalCacheManager::Remove("stage"));
    EXPECT_FALSE(LocalCacheManager::Exists("stage"));
    LocalCacheManager::Save("a", 1);
    LocalCacheManager::Save("b", 2);
    LocalCacheManager::Clear();
    EXPECT_FALSE(LocalCacheManager::Exists("a"));
    EXPECT_FALSE(LocalCacheManager::Exists("b"));
}

TEST_F(LocalCacheManagerTest, HoldsCallbacksAndSharedObjects) {
    int calls = 0;
    // The amounts encode the argument: true adds 1 here and 100 below, false would add 10 or 1000.
    // A total of 101 proves that each callback ran once with true.
    LocalCacheManager::Save("onClose", std::function<void(bool)>([&](bool ok) { calls += ok ? 1 : 10; }));
    auto data = std::make_shared<std::string>("args");
    LocalCacheManager::Save("args", data);
    LocalCacheManager::Load<std::function<void(bool)>>("onClose")(true);
    EXPECT_EQ(calls, 1);
    // A plain lambda is kept as the std::function of its signature.
    LocalCacheManager::Save("onYes", [&](bool ok) { calls += ok ? 100 : 1000; });
    LocalCacheManager::Load<std::function<void(bool)>>("onYes")(true);
    EXPECT_EQ(calls, 101);
    EXPECT_EQ(LocalCacheManager::Load<std::shared_ptr<std::string>>("args"), data);
}

TEST_F(LocalCacheManagerTest, StringLiteralsAreStoredAsStrings) {
    LocalCacheManager::Save("word", "hello");
    EXPECT_EQ(LocalCacheManager::Load<std::string>("word"), "hello");
    EXPECT_EQ(LocalCacheManager::Load("word", "fallback"), "hello");
    EXPECT_EQ(LocalCacheManager::Load("none", "fallback"), "fallback");
}

// A missing tag or a value of another type: an error in the log and a default, never a crash.
TEST_F(LocalCacheManagerTest, MistakesAreLoggedAndGiveDefaults) {
    LocalCacheManager::Save("count", 7);
    struct Case {
        std::function<void()> load;
        bool expectError;
    };
    // -1 is none of the expected results, so a load that didn't assign would be noticed.
    int got = -1;
    // A fallback silences the error for a missing tag, but not for a wrong type. The last case
    // asks for long where an int is stored: no conversion takes place, so it logs an error and
    // returns 9.
    const Case cases[] = {
        {[&] { got = LocalCacheManager::Load<int>("missing"); }, true},
        {[&] { got = static_cast<int>(LocalCacheManager::Load<float>("count")); }, true},
        {[&] { got = LocalCacheManager::Load<int>("missing", 5); }, false},
        {[&] { got = static_cast<int>(LocalCacheManager::Load<long>("count", 9L)); }, true},
    };
    const int expected[] = {0, 0, 5, 9};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A new capture per case keeps the error counts from adding up.
        engine::ScopedLogCapture capture;
        cases[i].load();
        EXPECT_EQ(got, expected[i]) << i;
        EXPECT_EQ(capture.Count(LogLevel::Error), cases[i].expectError ? 1u : 0u) << i;
    }
    engine::ScopedLogCapture capture;
    LocalCacheManager::Load<float>("count");
    EXPECT_TRUE(
        capture.Contains(LogLevel::Error, "LocalCacheManager: the tag \"count\" holds a value of type int, not float"));
}

TEST_F(LocalCacheManagerTest, SurvivesAFreshWorld) {
    LocalCacheManager::Save("RestartTag", true);
    engine::Engine::ResetWorld();
    EXPECT_TRUE(LocalCacheManager::Load<bool>("RestartTag"));
}

}  // namespace
