// A fresh world with the game's real resources and the main scene loaded on its own, a private
// data folder, and scripted pointer input in pixels of the 750 x 1334 reference screen.
#pragma once

#include <gtest/gtest.h>
#include "tests/support/temp_path.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/io/resources.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "foundation/local_cache_manager.h"
#include "game/game_manager.h"
#include "game/mushroom.h"
#include "game/play_report.h"
#include "game/stage_manager.h"
#include "ui/dialog_manager.h"

namespace playtest {

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::ResetWorld();
        engine::Resources::ResetRootsToDefault();
        engine::Resources::ClearCache();
        dataDir_ = testsupport::TestTempPath("zelvint_play");
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        engine::Application::SetPersistentDataPath(dataDir_.string());
        zelvint::TavloStorageManager::Reset();
        zelvint::GameDataManager::Unload();
        zelvint::LocalCacheManager::Clear();
        zelvint::DialogManager::ResetAll();
        zelvint::PlayReport::Reset();
        engine::Screen::SetSize(750, 1334);
        engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
        // Drawing is only needed for screenshots (ZELVINT_PLAY_SHOTS=DIR); it is slow under sanitizers.
        engine::RenderSystem::SetEnabled(std::getenv("ZELVINT_PLAY_SHOTS") != nullptr);
        engine::Time::SetRealtimeSource([this] { return realTime_; });
    }
    void TearDown() override {
        engine::Engine::ResetWorld();
        // Textures go while the renderer that uploaded them is still there.
        engine::Resources::ClearCache();
        engine::RenderSystem::DropHeadlessTarget();
        engine::Time::SetRealtimeSource(nullptr);
        zelvint::GameDataManager::Unload();
        zelvint::TavloStorageManager::Reset();
        zelvint::LocalCacheManager::Clear();
        std::filesystem::remove_all(dataDir_);
    }

    // The main scene alone, with the event system the boot scene would bring (kept across reloads).
    void LoadMain() {
        engine::SceneManager::LoadSceneImmediate("Main", engine::LoadSceneMode::Single);
        engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Main"));
        auto* es = engine::GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        engine::DontDestroyOnLoad(es);
    }

    void Frame(float dt = 1.0f / 60.0f) {
        realTime_ += dt;
        engine::Input::BeginFrame();
        for (auto& e : pending_) e();
        pending_.clear();
        engine::Engine::Frame(dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Reference pixels, origin top-left (as in a screenshot).
    static engine::Vector2 Screen(engine::Vector2 ref) { return engine::platform::ReferenceToScreen(ref, 750, 1334); }
    void Down(engine::Vector2 ref) {
        pending_.push_back([p = Screen(ref)] { engine::Input::PointerDown(p); });
    }
    void Move(engine::Vector2 ref) {
        pending_.push_back([p = Screen(ref)] { engine::Input::PointerMove(p); });
    }
    void Up(engine::Vector2 ref) {
        pending_.push_back([p = Screen(ref)] { engine::Input::PointerUp(p); });
    }
    // A point of the world in reference pixels at the current camera.
    static engine::Vector2 RefOf(engine::Vector2 world) {
        engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint({world.x, world.y, 0});
        return {s.x * 750.0f / engine::Screen::width(), 1334.0f - s.y * 1334.0f / engine::Screen::height()};
    }

    zelvint::GameManager* Game() { return zelvint::GameManager::Instance(); }
    zelvint::Mushroom* Character() { return Game()->mushroom.get(); }

    // Runs until the character is stuck (or the frame budget is spent).
    bool WaitConnected(int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (Character() && Character()->IsConnecting()) return true;
            Frame();
        }
        return Character() && Character()->IsConnecting();
    }

    std::filesystem::path dataDir_;
    double realTime_ = 0;
    std::vector<std::function<void()>> pending_;
};

}  // namespace playtest
