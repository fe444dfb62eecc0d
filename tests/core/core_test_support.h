// Shared fixture for engine-core tests: a fresh world and a temporary resource folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/io/resources.h"
#include "tests/support/temp_path.h"

namespace coretest {

// Gives a test a clean world, a scratch resource folder and a clock it drives itself. The real
// time source reads a field that only Frame advances, so results do not depend on how fast the
// machine runs. Teardown undoes each of these, since engine state is global and outlives the
// fixture.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::ResetWorld();
        root_ = testsupport::TestTempPath("zelvint_core");
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Scenes");
        engine::Resources::SetRoots({root_});
        engine::Time::SetRealtimeSource([this] { return realTime_; });
    }
    void TearDown() override {
        engine::Engine::ResetWorld();
        // The installed source captures this fixture, so it must be dropped before the fixture is
        // destroyed.
        engine::Time::SetRealtimeSource(nullptr);
        engine::Resources::ResetRootsToDefault();
        std::filesystem::remove_all(root_);
    }
    void WriteFile(const std::string& rel, const std::string& text) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        // Without this, a rewritten file could still be served from its earlier load.
        engine::Resources::ClearCache();
    }
    // One frame of dt seconds of real time.
    void Frame(float dt = 1.0f / 60.0f) {
        realTime_ += dt;
        engine::Engine::Frame(dt);
    }
    engine::GameObject* NewObject(const std::string& name, engine::Transform* parent = nullptr) {
        // Objects need an active scene, so the first call writes and loads an empty one.
        if (!engine::SceneManager::GetActiveScene()) {
            WriteFile("Scenes/Test.json", R"({"objects": []})");
            engine::SceneManager::LoadSceneImmediate("Test");
        }
        return engine::GameObject::Create(name, parent);
    }

    std::filesystem::path root_;
    double realTime_ = 0;
};

}  // namespace coretest
