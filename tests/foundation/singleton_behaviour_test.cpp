/*
 * Pins down how a component type keeps one registered instance of itself through duplicates,
 * destruction, inactive objects and a world reset. SoundHub claims its place through CheckInstance
 * in Awake, while Passive leaves Instance to search the scene. A failed Instance lookup logs an
 * error and a failed ExistsInstance stays silent, so the tests that look at this open a log
 * capture first.
 */
#include "foundation/singleton_behaviour.h"

#include <gtest/gtest.h>

#include "engine/io/log.h"
#include "tests/core/core_test_support.h"

namespace {

using engine::LogLevel;

class SoundHub : public zelvint::SingletonBehaviour<SoundHub> {
public:
    bool duplicate = false;
    bool setUp = false;
    void Awake() override {
        // True means another instance already holds the place. Returning here keeps setUp false,
        // so the two flags show which branch ran.
        if (CheckInstance()) {
            duplicate = true;
            return;
        }
        setUp = true;
    }
};

// A singleton that never registers itself: only the search can find it.
class Passive : public zelvint::SingletonBehaviour<Passive> {};

using SingletonBehaviourTest = coretest::WorldTest;

TEST_F(SingletonBehaviourTest, MissingInstanceLogsTheBareTypeName) {
    engine::ScopedLogCapture capture;
    EXPECT_EQ(SoundHub::Instance(), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "SoundHub is nothing."));
    // Drops the error logged by Instance, so the count of 0 below speaks for ExistsInstance alone.
    capture.Clear();
    EXPECT_FALSE(SoundHub::ExistsInstance());
    EXPECT_EQ(capture.lines().size(), 0u);
    EXPECT_EQ(SoundHub::TypeName(), "SoundHub");
}

TEST_F(SingletonBehaviourTest, ADuplicateRemovesItselfAndTheFirstStays) {
    auto* first = NewObject("first")->AddComponent<SoundHub>();
    EXPECT_TRUE(first->setUp);
    auto* second = NewObject("second")->AddComponent<SoundHub>();
    EXPECT_TRUE(second->duplicate);
    EXPECT_FALSE(second->setUp);
    // The raw pointer dangles once the frame has destroyed the duplicate; the Ref compares equal
    // to nullptr instead and can still be checked.
    engine::Ref<SoundHub> secondRef(second);
    Frame();
    EXPECT_EQ(secondRef, nullptr) << "the duplicate is destroyed by the end of the frame";
    EXPECT_EQ(SoundHub::Instance(), first);
}

TEST_F(SingletonBehaviourTest, DestroyingTheInstanceClearsTheRegistration) {
    auto* first = NewObject("first")->AddComponent<SoundHub>();
    EXPECT_EQ(SoundHub::Instance(), first);
    engine::DestroyImmediate(first->gameObject());
    EXPECT_FALSE(SoundHub::ExistsInstance());
    // The next one to arrive (with a later scene) becomes the instance instead of removing itself.
    auto* next = NewObject("next")->AddComponent<SoundHub>();
    EXPECT_TRUE(next->setUp);
    EXPECT_EQ(SoundHub::Instance(), next);
}

TEST_F(SingletonBehaviourTest, SearchFindsOnlyActiveComponents) {
    auto* go = NewObject("holder");
    auto* p = go->AddComponent<Passive>();
    go->SetActive(false);
    engine::ScopedLogCapture capture;
    EXPECT_EQ(Passive::Instance(), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Passive is nothing."));
    // The earlier failed lookup must not be remembered: the same component is found as soon as its
    // object is active again.
    go->SetActive(true);
    EXPECT_EQ(Passive::Instance(), p);
    EXPECT_TRUE(Passive::ExistsInstance());
}

TEST_F(SingletonBehaviourTest, AFreshWorldForgetsTheInstance) {
    NewObject("first")->AddComponent<SoundHub>();
    // Nothing destroys the SoundHub by hand, so the reset itself has to drop the registration.
    engine::Engine::ResetWorld();
    EXPECT_FALSE(SoundHub::ExistsInstance());
}

}  // namespace
