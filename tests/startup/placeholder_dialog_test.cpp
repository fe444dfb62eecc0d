/*
 * Opens a PlaceholderDialog through the TransitionManager and closes it once by its own method and
 * once by the back key. Opening it registers one back action, and both ways of closing must unload
 * the scene and take that action away again.
 */
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "startup_test_support.h"
#include "ui/back_button_manager.h"
#include "ui/placeholder_dialog.h"
#include "ui/transition_manager.h"

namespace zelvint {
namespace {

class PlaceholderDialogTest : public startuptest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        WriteFile("Scenes/TransitionManager.json", R"({"objects": [
            {"name": "TransitionManager", "components": [{"type": "TransitionManager"}]},
            {"name": "Back", "components": [{"type": "BackButtonManager"}]}]})");
        WriteScene("Main");
        WriteFile("Scenes/SettingsDialog.json", R"({"objects": [{"name": "SettingsDialog",
            "components": [{"type": "PlaceholderDialog", "fields": {"scene": 6}}]}]})");
        engine::SceneManager::LoadScene("TransitionManager");
        Frames(4);
        tm_ = TransitionManager::Instance();
        // Added on top of Main, so closing the dialog leaves the scene below in place.
        tm_->LoadSceneAdditive(GameScenes::SettingsDialog, SceneType::Default);
        Frames(3);
    }
    void TearDown() override {
        engine::Input::Reset();
        StartupTest::TearDown();
    }
    TransitionManager* tm_ = nullptr;
};

// An action left behind would make the next back key press act on a dialog that is gone. The
// frames after Close let the unload finish before the checks.
TEST_F(PlaceholderDialogTest, TheCloseButtonUnloadsTheDialogAndTakesItsBackAction) {
    ASSERT_TRUE(Loaded("SettingsDialog"));
    EXPECT_EQ(BackButtonManager::Instance()->ActionCount(), 1);
    engine::FindObjectOfType<PlaceholderDialog>()->Close();
    Frames(3);
    EXPECT_FALSE(Loaded("SettingsDialog"));
    EXPECT_FALSE(tm_->Exists(GameScenes::SettingsDialog));
    EXPECT_EQ(BackButtonManager::Instance()->ActionCount(), 0);
}

TEST_F(PlaceholderDialogTest, TheBackKeyClosesIt) {
    engine::Input::BeginFrame();
    engine::Input::KeyDown(engine::KeyCode::Escape);
    Frame();
    // Ends the press, so the following frames do not see it as new again.
    engine::Input::BeginFrame();
    Frames(3);
    EXPECT_FALSE(Loaded("SettingsDialog"));
    EXPECT_EQ(BackButtonManager::Instance()->ActionCount(), 0);
}

}  // namespace
}  // namespace zelvint
