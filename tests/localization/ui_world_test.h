// Fixture of the localization and dialog tests: a fresh world, a temporary resource folder in
// front of the shipped one, a fresh data folder (settings), empty master-data cache, idle
// dialog queues, and a settable device language.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include "tests/support/temp_path.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/spreadsheet_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "data/text_encryptor.h"
#include "engine/core/engine.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"
#include "foundation/local_cache_manager.h"
#include "ui/dialog_manager.h"
#include "ui/overlap_dialog_manager.h"

namespace uitest {

// Nearly all it touches is shared by the whole process, so what SetUp changes TearDown puts back.
// A derived fixture calls this SetUp before its own steps and this TearDown after them.
class UiWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Objects of an earlier test go first, while the services they may still use are
        // untouched.
        engine::Engine::ResetWorld();
        base_ = testsupport::TestTempPath("zelvint_ui");
        std::filesystem::remove_all(base_);
        root_ = base_ / "resources";
        std::filesystem::create_directories(root_ / "Scenes");
        std::filesystem::create_directories(base_ / "data");
        engine::Resources::ClearCache();
        // The flag puts this folder ahead of the shipped one: a file written here hides the
        // shipped file of the same path, and all others are still found.
        engine::Resources::AddRoot(root_, true);
        previousDataPath_ = engine::Application::persistentDataPath();
        engine::Application::SetPersistentDataPath((base_ / "data").string());
        previousLanguage_ = engine::Application::systemLanguage();
        engine::Application::ResetQuit();
        // The settings stores are reset after the data path has changed, so that values held from
        // the previous folder do not carry over into this test.
        zelvint::TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();
        zelvint::SpreadsheetDataManager::Instance()->ClearCache();
        zelvint::DialogManager::ResetAll();
        zelvint::OverlapDialogManager::ResetAll();
        zelvint::LocalCacheManager::Clear();
        engine::Input::Reset();
        // Real time moves only when Frame adds to it, which keeps timings exact. The source
        // captures this fixture, so TearDown has to unset it before the fixture is gone.
        engine::Time::SetRealtimeSource([this] { return realTime_; });
    }
    void TearDown() override {
        engine::Engine::ResetWorld();
        engine::Input::Reset();
        engine::Time::SetRealtimeSource(nullptr);
        engine::Application::SetSystemLanguage(previousLanguage_);
        engine::Application::ResetQuit();
        zelvint::TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();
        engine::Application::SetPersistentDataPath(previousDataPath_);
        zelvint::SpreadsheetDataManager::Instance()->ClearCache();
        zelvint::DialogManager::ResetAll();
        zelvint::OverlapDialogManager::ResetAll();
        zelvint::LocalCacheManager::Clear();
        engine::Resources::ResetRootsToDefault();
        engine::Resources::ClearCache();
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // fail the test.
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

    void WriteFile(const std::string& rel, const std::string& text) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        // Without this a file written again under the same path could still be answered with its
        // earlier content.
        engine::Resources::ClearCache();
    }
    // A master-data sheet as the build ships it (encrypted), from its plain JSON rows.
    void WriteSheet(const std::string& name, const std::string& plainJson) {
        WriteFile("Data/" + name + ".txt", zelvint::TextEncryptor::Encrypt(plainJson));
        // Parsed sheets are kept apart from the resource files, so this second cache has to be
        // emptied too.
        zelvint::SpreadsheetDataManager::Instance()->ClearCache();
    }

    // Moves real time and the engine by the same step. Real time goes on even while the game's
    // time scale is 0.
    void Frame(float dt = 1.0f / 60.0f) {
        realTime_ += dt;
        engine::Engine::Frame(dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // One frame in which the back key (Escape) goes down.
    void PressBack() {
        // The key goes down before the one frame and up after it, and BeginFrame on both sides
        // keeps this press apart from the input of other frames.
        engine::Input::BeginFrame();
        engine::Input::KeyDown(engine::KeyCode::Escape);
        Frame();
        engine::Input::KeyUp(engine::KeyCode::Escape);
        engine::Input::BeginFrame();
    }

    // An object of a loaded scene by "<scene root>/<path below it>"; the root's name is the scene's.
    static engine::GameObject* FindInScene(const std::string& path) {
        // Without a slash, substr takes the whole path, so "TimeSaleDialog" alone names the scene
        // and gives its root.
        const auto slash = path.find('/');
        engine::Scene* scene = engine::SceneManager::GetSceneByName(path.substr(0, slash));
        if (!scene) return nullptr;
        for (engine::GameObject* go : scene->GetRootGameObjects()) {
            if (go->name() != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return go;
            // The first root of that name decides: if the path is not found below it, the answer
            // is null and no other root is tried.
            engine::Transform* t = go->transform()->Find(path.substr(slash + 1));
            return t ? t->gameObject() : nullptr;
        }
        return nullptr;
    }

    engine::GameObject* NewObject(const std::string& name, engine::Transform* parent = nullptr) {
        // An object needs a scene to live in. The first call in a test without one makes an empty
        // scene; later calls use whichever scene is active.
        if (!engine::SceneManager::GetActiveScene()) {
            WriteFile("Scenes/UiTest.json", R"({"objects": []})");
            engine::SceneManager::LoadSceneImmediate("UiTest");
        }
        return engine::GameObject::Create(name, parent);
    }

    std::filesystem::path base_, root_;
    std::string previousDataPath_;
    engine::SystemLanguage previousLanguage_ = engine::SystemLanguage::Unknown;
    double realTime_ = 0;
};

}  // namespace uitest
