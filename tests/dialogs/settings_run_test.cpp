// The whole game booted as `zelvint --headless --input` boots it, played from the title with the
// scripted input in fixtures/settings_run.txt: the gear opens the settings, English and then
// Japanese reload the words at once, the back key closes the language panel before the dialog,
// and the settings chosen on the way are in Settings_Data.tavlo after the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"
#include "engine/ui/graphic.h"
#include "foundation/local_cache_manager.h"
#include "tests/dialogs/scene_lookup.h"
#include "tests/support/recording_device_bridge.h"
#include "tests/support/temp_path.h"
#include "ui/dialog_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

namespace {

namespace fs = std::filesystem;

// Looks the title text up through the scene tree on each call, because language reloads replace
// the scene and a pointer kept from an earlier frame could be stale. A missing object or text
// component gives a fixed placeholder, so it can be called on frames where the title is not there
// yet.
std::string TitleWords() {
    engine::GameObject* go = dialogtest::FindIn("Main", "Canvas/TitleStage");
    auto* text = go ? go->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "<no title>";
}

// True when the object is found and it and its parents are active. A closed dialog and a wrong
// path both read as false, so a false result should be paired with a true one for the same path at
// another frame, as the checks below do for the language panel.
bool Shown(const std::string& path) {
    engine::GameObject* go = dialogtest::FindIn("SettingsDialog", path);
    return go && go->activeInHierarchy();
}

TEST(SettingsRun, ScriptedInputChangesTheLanguageTwiceAndTheClosedDialogStoresTheSettings) {
    // World, resource roots, stores and caches are process-wide, so what an earlier test left in
    // them is dropped before anything is loaded.
    engine::Engine::ResetWorld();
    engine::Resources::ResetRootsToDefault();
    engine::Resources::ClearCache();
    const testsupport::TempFolder folder(testsupport::TestTempPath("zelvint_settings_run"));
    const fs::path& dir = folder.path();
    // Kept so that the last line of the test can put the process-wide data path back.
    const std::string previousDataPath = engine::Application::persistentDataPath();
    engine::Application::SetPersistentDataPath(dir.string());
    engine::Application::SetSystemLanguage(engine::SystemLanguage::Japanese);
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    // These resets follow the change of data path, so what is opened next comes from the temporary
    // folder and not from data held by an earlier test.
    zelvint::TavloStorageManager::Reset();
    engine::PlayerPrefs::Close();
    zelvint::GameDataManager::Unload();
    zelvint::LocalCacheManager::Clear();
    zelvint::DialogManager::ResetAll();
    // The test holds its own reference, so the recorded vibrations can still be counted after the
    // current bridge is set to null.
    auto bridge = std::make_shared<zelvint::RecordingDeviceBridge>();
    zelvint::DeviceBridge::SetCurrent(bridge);
    // Hit tests need the layout, not the pixels.
    engine::RenderSystem::SetEnabled(false);

    engine::platform::RunOptions run;
    run.headless = true;
    // Must stay above the last frame checked below, 610.
    run.frames = 620;
    std::string error;
    const auto script = engine::ReadFileBytes(fs::path(ZELVINT_TEST_DIR) / "dialogs" / "fixtures" / "settings_run.txt");
    ASSERT_TRUE(script);
    ASSERT_TRUE(engine::platform::ParseInputScript(*script, run.input, error)) << error;

    // The maps are keyed by frame number. Indexing a frame that was never recorded inserts false,
    // zero or an empty string, so a check for false proves something only for a frame inside the
    // run.
    std::map<int, std::string> title;
    std::map<int, bool> settings, languagePanel, settingsPanel;
    std::map<int, size_t> vibrations;
    // Records each frame and leaves the judging until after the run. The lambda holds references
    // to locals of this test, which is fine because RunHeadless returns before they go away.
    run.afterFrame = [&](int frame) {
        vibrations[frame] = bridge->vibrations.size();
        title[frame] = TitleWords();
        // Notes whether the scene is loaded, not whether its panels can be seen; the two Shown
        // calls cover visibility.
        settings[frame] = engine::SceneManager::GetSceneByName("SettingsDialog") != nullptr;
        languagePanel[frame] = Shown("SettingsDialog/Panel/LanguagePanel");
        settingsPanel[frame] = Shown("SettingsDialog/Panel/SettingsPanel");
    };
    zelvint::InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadScene(std::string(zelvint::ToString(zelvint::GameScenes::TransitionManager)));
    EXPECT_EQ(engine::platform::RunHeadless(run), 0);
    // The world goes first, then rendering and the device bridge are put back for other tests. The
    // checks below use just the recorded maps, the bridge held here and the stored file.
    engine::Engine::ResetWorld();
    engine::RenderSystem::SetEnabled(true);
    zelvint::DeviceBridge::SetCurrent(nullptr);

    EXPECT_EQ(title[25], "ステージ 1");
    EXPECT_FALSE(settings[25]);
    EXPECT_TRUE(settings[70]) << "the gear opened the settings";
    EXPECT_TRUE(languagePanel[100]);
    EXPECT_EQ(title[190], "Stage 1") << "English at once";
    EXPECT_FALSE(settings[190]) << "the reload took the dialog away";
    EXPECT_TRUE(settings[240]);
    EXPECT_EQ(title[370], "ステージ 1") << "and Japanese again";
    // The three checks on frames 515 and 540 belong together: the first back key falls between
    // them, and the settings panel still showing at 540 proves that the dialog itself stayed open.
    EXPECT_TRUE(languagePanel[515]);
    EXPECT_TRUE(settingsPanel[540]) << "the first back key closed only the language panel";
    EXPECT_FALSE(languagePanel[540]);
    EXPECT_FALSE(settings[610]) << "the second closed the dialog";
    EXPECT_FALSE(zelvint::DialogManager::IsShowingDialog());
    // Every press ticks while vibration is on: the gear three times, the language button and a
    // language twice.
    EXPECT_EQ(vibrations[459], 7u);
    // The same total as at frame 459, so nothing after that frame added a vibration.
    EXPECT_EQ(bridge->vibrations.size(), 7u)
        << "switching vibration off does not vibrate, nor does the language button pressed after it";

    const auto stored = engine::ReadFileBytes(dir / "Settings_Data.tavlo");
    ASSERT_TRUE(stored);
    std::map<std::string, nlohmann::json> values;
    const nlohmann::json file = nlohmann::json::parse(*stored);
    // The file nests JSON in JSON. The outer target array has one entry per tag, and the entry's
    // data is a string that must be parsed again; the value is the first element of its own target
    // array.
    for (const auto& entry : file["target"])
        values[entry["tag"].get<std::string>()] = nlohmann::json::parse(entry["data"].get<std::string>())["target"][0];
    // Japanese was the last language chosen, so 0 is what its choice stores.
    EXPECT_EQ(values["LanguageDataType"], 0) << *stored;
    EXPECT_EQ(values["Vibration"], false) << *stored;
    EXPECT_EQ(values["VolumeSE"], 0.0) << *stored;

    // Stores and caches are emptied again so that nothing read from the temporary folder reaches
    // the next test.
    zelvint::GameDataManager::Unload();
    zelvint::TavloStorageManager::Reset();
    engine::PlayerPrefs::Close();
    zelvint::LocalCacheManager::Clear();
    engine::Application::SetPersistentDataPath(previousDataPath);
}

}  // namespace
