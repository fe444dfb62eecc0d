/*
 * Runs InitializeEngineSettings::Initialize against small resource files written by the fixture
 * and checks what it leaves behind: an analytics line on disk, a new frame rate and a persistent
 * root carrying the managers. Tests that go on to the main scene load the boot scene after
 * Initialize and step a few frames, since its TransitionManager brings up Main over later frames.
 * Two tests switch to the game's own resource folder instead, and one checks the JSON line format
 * without starting anything.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/input.h"
#include "foundation/singleton_behaviour.h"
#include "presentation/sound_manager.h"
#include "startup_test_support.h"
#include "ui/back_button_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

namespace zelvint {
namespace {

class InitializeTest : public startuptest::StartupTest {
protected:
    // The version is static engine state that outlives a test, so the old one is kept here and put
    // back in TearDown.
    void SetUp() override {
        StartupTest::SetUp();
        previousVersion_ = engine::Application::version();
        engine::Application::SetVersion("2.3.4");
        // Starting from 30 means that the 60 expected later can only come from Initialize.
        engine::Application::SetTargetFrameRate(30);
        WriteFile("DontDestroyObject.json", R"({"root": {"name": "DontDestroyObject", "children": [
            {"name": "Back", "components": [{"type": "BackButtonManager"}]},
            {"name": "Sound", "components": [{"type": "SoundManager"}]}]}})");
        WriteFile("Scenes/TransitionManager.json",
                  R"({"objects": [{"name": "TransitionManager", "components": [{"type": "TransitionManager"}]}]})");
        WriteScene("Main");
        WriteScene("ApplicationExitConfirmDialog");
    }
    void TearDown() override {
        engine::Application::SetVersion(previousVersion_);
        // The back-key test presses Escape and never releases it, so the key state is cleared here
        // and does not reach the next test.
        engine::Input::Reset();
        StartupTest::TearDown();
    }
    // A file that was never written reads as an empty string, so a missing event shows up as a
    // failed comparison and not as an exception.
    std::string AnalyticsFile() {
        std::ifstream in(root_ / "data" / "analytics.jsonl");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string previousVersion_;
};

TEST_F(InitializeTest, SendsInitializeBuildsThePersistentRootAndSetsTheEngineUp) {
    auto events = std::make_shared<LocalGameEventAnalytics>();
    // The counting analytics must be in place before Initialize, or its event would not reach this
    // object.
    AnalyticsManager::SetGameEvents(events);
    InitializeEngineSettings::Initialize();

    // The whole file is compared, so a second event or an extra parameter fails too; the 2.3.4
    // from SetUp appears with "Ver " in front.
    EXPECT_EQ(AnalyticsFile(), "{\"event\":\"Initialize\",\"params\":{\"version\":\"Ver 2.3.4\"}}\n");
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(events->initializeCount(), 1);

    ASSERT_TRUE(BackButtonManager::ExistsInstance());
    ASSERT_TRUE(SoundManager::ExistsInstance());
    // BackButtonManager sits on the template's child "Back", so its parent object is the root
    // itself.
    engine::GameObject* root = BackButtonManager::Instance()->gameObject()->parentObject();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "DontDestroyObject");
    EXPECT_EQ(root->scene(), engine::SceneManager::persistentScene());

    // The boot scene comes next, and the root survives it.
    engine::SceneManager::LoadScene("TransitionManager");
    Frames(4);
    EXPECT_TRUE(Loaded("Main"));
    EXPECT_TRUE(BackButtonManager::ExistsInstance());
}

TEST_F(InitializeTest, TheBackKeyWithNothingPendingAsksWhetherToQuit) {
    InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadScene("TransitionManager");
    Frames(4);
    engine::Input::BeginFrame();
    engine::Input::KeyDown(engine::KeyCode::Escape);
    // The key press is seen in this one frame; the three further down give the dialog's scene time
    // to load.
    Frame();
    engine::Input::BeginFrame();
    Frames(3);
    EXPECT_TRUE(Loaded("ApplicationExitConfirmDialog"));
    TransitionManager* tm = TransitionManager::Instance();
    EXPECT_EQ(tm->loadedSceneList.back(),
              (std::pair{SceneType::ManualUnloadOnly, GameScenes::ApplicationExitConfirmDialog}));
    // Asking again while it is up does not stack a second one.
    InitializeEngineSettings::ShowApplicationExitConfirm();
    Frames(3);
    // The two entries are Main and the one dialog; a stacked second dialog would make three.
    EXPECT_EQ(tm->loadedSceneList.size(), 2u);
}

TEST_F(InitializeTest, AMissingTemplateIsReportedAndStartUpGoesOn) {
    std::filesystem::remove(root_ / "res" / "DontDestroyObject.json");
    // Without this a cached copy of the template could hide that its file is gone.
    engine::Resources::ClearCache();
    engine::ScopedLogCapture log;
    InitializeEngineSettings::Initialize();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Start-up: the template DontDestroyObject is missing"));
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_NE(AnalyticsFile().find("Ver 2.3.4"), std::string::npos);
}

TEST(AnalyticsLineTest, ParametersKeepTheirOrderAndTypes) {
    // The quote inside a"b must come out escaped, while 31 and true stay unquoted.
    EXPECT_EQ(JsonLinesAnalyticsSink::ToJsonLine("StageClear",
                                                 {{"stage", 31}, {"daily", true}, {"name", std::string("a\"b")}}),
              "{\"event\":\"StageClear\",\"params\":{\"stage\":31,\"daily\":true,\"name\":\"a\\\"b\"}}\n");
    EXPECT_EQ(JsonLinesAnalyticsSink::ToJsonLine("X", {}), "{\"event\":\"X\",\"params\":{}}\n");
}

// The game's own resource folder boots into the main scene with its services in place.
TEST_F(InitializeTest, TheGamesResourcesBootIntoMain) {
    // Lookups must leave the fixture's folder, or its bare "Main" would be found in place of the
    // real scene.
    engine::Resources::ResetRootsToDefault();
    if (!engine::Resources::ResolveFile("Scenes/Main", {".json"}))
        GTEST_SKIP() << "the main scene is not in the tree yet";
    engine::ScopedLogCapture log;
    InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadScene(std::string(ToString(GameScenes::TransitionManager)));
    Frames(5);
    EXPECT_TRUE(Loaded("TransitionManager"));
    EXPECT_TRUE(Loaded("Main"));
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Main");
    EXPECT_TRUE(SoundManager::ExistsInstance());
    EXPECT_TRUE(BackButtonManager::ExistsInstance());
    EXPECT_TRUE(SoundManager::Instance()->defaultVoiceAudioMixer) << "routing comes from the template";
    // The boot files themselves load cleanly (the main scene's content is the play loop's).
    for (const auto& line : log.lines()) {
        if (line.level != engine::LogLevel::Error) continue;
        EXPECT_EQ(line.text.find("DontDestroyObject"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("Scenes/TransitionManager"), std::string::npos) << line.text;
    }
}

TEST_F(InitializeTest, EverySceneOfGameScenesExists) {
    engine::Resources::ResetRootsToDefault();
    // This only asks whether a file can be found under the name ToString gives, so a member added
    // without its scene file fails here; the content is not read.
    for (GameScenes s : AllGameScenes())
        EXPECT_TRUE(engine::Resources::ResolveFile("Scenes/" + std::string(ToString(s)), {".json"})) << ToString(s);
}

}  // namespace
}  // namespace zelvint
