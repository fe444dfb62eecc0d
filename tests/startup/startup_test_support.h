// A fresh world over a temporary resource folder (or the game's own), with a temporary data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "services/analytics_manager.h"
#include "tests/support/temp_path.h"

namespace startuptest {

// Derived fixtures must call StartupTest::SetUp before they write files, because it wipes the
// test's folder. SetUp and TearDown both reset the engine state that outlives a fixture, so a test
// starts the same whatever ran before it.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::ResetWorld();
        root_ = testsupport::TestTempPath("zelvint_startup");
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "res" / "Scenes");
        std::filesystem::create_directories(root_ / "data");
        engine::Resources::SetRoots({root_ / "res"});
        engine::Application::SetPersistentDataPath((root_ / "data").string());
        zelvint::TavloStorageManager::Reset();
        zelvint::AnalyticsManager::SetSink(nullptr);
        zelvint::AnalyticsManager::SetGameEvents(nullptr);
        // The clock reads a member through this, so TearDown has to detach it before the fixture
        // is destroyed.
        engine::Time::SetRealtimeSource([this] { return realTime_; });
    }
    void TearDown() override {
        engine::Engine::ResetWorld();
        engine::Time::SetRealtimeSource(nullptr);
        engine::Time::SetTimeScale(1);
        engine::Resources::ResetRootsToDefault();
        zelvint::TavloStorageManager::Reset();
        zelvint::AnalyticsManager::SetSink(nullptr);
        zelvint::AnalyticsManager::SetGameEvents(nullptr);
        std::filesystem::remove_all(root_);
    }
    void WriteFile(const std::string& rel, const std::string& bytes) {
        auto p = root_ / "res" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        // Drops cached resources, so a file written over an earlier one is read afresh.
        engine::Resources::ClearCache();
    }
    // A scene holding one object named after the scene.
    void WriteScene(const std::string& name) {
        // For "Main" this writes {"objects": [{"name": "MainRoot"}]}. The name goes in unescaped,
        // so it must hold no quotes or backslashes.
        WriteFile("Scenes/" + name + ".json", R"({"objects": [{"name": ")" + name + R"(Root"}]})");
    }
    void Frame(float dt = 1.0f / 60.0f) {
        // The clock moves before the engine runs, so code in the frame already sees the new time.
        // Three default frames add 3/60 = 0.05 seconds.
        realTime_ += dt;
        engine::Engine::Frame(dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    static bool Loaded(const std::string& scene) { return engine::SceneManager::GetSceneByName(scene) != nullptr; }

    std::filesystem::path root_;
    double realTime_ = 0;
};

}  // namespace startuptest
