// The exit confirmation and the unable-to-watch notice as real scenes, over a persistent root
// with the back-key manager, the language manager and the transition manager.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/screen.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "tests/localization/ui_world_test.h"
#include "tests/support/temp_path.h"
#include "ui/application_exit_confirm_dialog_manager.h"
#include "ui/back_button_manager.h"
#include "ui/language_manager.h"
#include "ui/text_with_font_changer.h"
#include "ui/transition_manager.h"
#include "ui/unable_watch_video_dialog_manager.h"

using namespace zelvint;

namespace {

// Both names serve as scene names for Loaded and as the first part of the paths given to Find.
const char* const kExit = "ApplicationExitConfirmDialog";
const char* const kNotice = "UnableWatchVideoDialog";

class DialogScenesTest : public uitest::UiWorldTest {
protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        engine::Screen::SetSize(750, 1334);
        engine::Application::SetSystemLanguage(engine::SystemLanguage::Japanese);
        WriteFile("Scenes/Main.json", R"({"objects": [{"name": "MainRoot"}]})");
        engine::GameObject* root = NewObject("Services");
        back = root->AddComponent<BackButtonManager>();
        root->AddComponent<LanguageManager>();
        root->AddComponent<engine::EventSystem>();
        transitions = root->AddComponent<TransitionManager>();
        // The services have to outlive scene changes, since one test reloads Main while a dialog
        // is up and goes on using them.
        engine::DontDestroyOnLoad(root);
        back->SetGenericAction([] { ApplicationExitConfirmDialogManager::ShowDialog(); });
        // No test asks for Main here; it has to be up by itself within three frames. If the
        // assertion fails, Google Test skips the test body but still runs TearDown.
        Frames(3);
        ASSERT_TRUE(transitions->Exists(GameScenes::Main));
    }
    void TearDown() override {
        // The headless frame target goes with the world, not with the process's static objects.
        engine::RenderSystem::DropHeadlessTarget();
        // The look test changes the platform and the stopped-clock test sets the time scale to 0,
        // so both are put back here and no later test starts with them.
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        engine::Time::SetTimeScale(1);
        UiWorldTest::TearDown();
    }
    static bool Loaded(const char* scene) { return engine::SceneManager::GetSceneByName(scene) != nullptr; }
    static engine::GameObject* Find(const std::string& path) { return FindInScene(path); }
    static engine::Button* ButtonAt(const std::string& path) {
        engine::GameObject* go = Find(path);
        return go ? go->GetComponent<engine::Button>() : nullptr;
    }
    // A missing object gives an empty string, so a comparison fails instead of crashing. An object
    // that is found must carry a TextWithFontChanger, because the component is read without a
    // check.
    static std::string TextAt(const std::string& path) {
        engine::GameObject* go = Find(path);
        return go ? go->GetComponent<TextWithFontChanger>()->text : "";
    }
    // Long enough for the pop-in or the hide animation and the frame after it.
    void Settle() { Frames(30); }

    BackButtonManager* back = nullptr;
    TransitionManager* transitions = nullptr;
};

TEST_F(DialogScenesTest, BackKeyAsksToQuitAndASecondPressClosesTheQuestion) {
    PressBack();
    Settle();
    ASSERT_TRUE(Loaded(kExit));
    EXPECT_TRUE(DialogManager::IsShowingDialog());
    // The open dialog has put its own action on the stack. The next press therefore closes it and
    // does not reach the generic action, which would ask again.
    EXPECT_EQ(back->ActionCount(), 1);
    EXPECT_EQ(TextAt("ApplicationExitConfirmDialog/Panel/Title"), "ゲームを終了しますか？");
    EXPECT_EQ(TextAt("ApplicationExitConfirmDialog/Panel/Buttons/QuitButton/Label"), "終了する");

    PressBack();
    EXPECT_TRUE(Loaded(kExit)) << "the dialog shrinks away first";
    Settle();
    EXPECT_FALSE(Loaded(kExit));
    EXPECT_FALSE(transitions->Exists(GameScenes::ApplicationExitConfirmDialog));
    EXPECT_FALSE(DialogManager::IsShowingDialog());
    EXPECT_EQ(back->ActionCount(), 0);
    EXPECT_FALSE(engine::Application::quitRequested());

    PressBack();  // and it can be asked again
    Settle();
    EXPECT_TRUE(Loaded(kExit));
}

TEST_F(DialogScenesTest, TwoQuickPressesAskOnce) {
    PressBack();
    // With the stack still empty, the second press runs the generic action a second time. The
    // manager has to drop that request itself, or it would wait in the queue and come up after the
    // first question is closed.
    ASSERT_EQ(back->ActionCount(), 0) << "the dialog is still on its way";
    PressBack();
    Settle();
    ASSERT_TRUE(Loaded(kExit));
    EXPECT_FALSE(DialogManager::ExistsDialog()) << "no second question waits behind the first";
    PressBack();
    Settle();
    EXPECT_FALSE(Loaded(kExit));
    EXPECT_FALSE(DialogManager::IsShowingDialog());
}

// A hitch that jumps past the end of the hide animation must still reach OnHided, or the
// queue would stay busy for good.
TEST_F(DialogScenesTest, ALongFrameDuringTheHideStillClosesTheDialog) {
    ApplicationExitConfirmDialogManager::ShowDialog();
    Settle();
    // Popping from code starts the hide just as the key does. The single long frame then covers in
    // one step what usually takes many short ones.
    back->PopAction();
    Frame(0.3f);
    Settle();
    EXPECT_FALSE(Loaded(kExit));
    EXPECT_FALSE(DialogManager::IsShowingDialog());
}

// Offers may stop the game's clock; the dialogs animate on real time.
TEST_F(DialogScenesTest, DialogsOpenAndCloseWhileTimeIsStopped) {
    // Stopped before the dialog opens, so the pop-in and the hide both have to run with a time
    // scale of 0.
    engine::Time::SetTimeScale(0);
    UnableWatchVideoDialogManager::ShowDialog();
    Settle();
    ASSERT_TRUE(Loaded(kNotice));
    engine::GameObject* panel = Find("UnableWatchVideoDialog/Panel");
    EXPECT_NEAR(panel->transform()->localScale().x, 1.0f, 1e-3) << "the pop-in has run to its end";
    PressBack();
    Settle();
    EXPECT_FALSE(Loaded(kNotice));
}

TEST_F(DialogScenesTest, AQuestionDroppedByAQueueResetCanBeAskedAgain) {
    // An empty show action is enough to occupy the queue, because it stays busy until HideDialog
    // or ResetAll is called.
    DialogManager::ShowDialog([] {});
    PressBack();  // waits behind the dialog that is up
    // The reset throws away the waiting question before its scene was loaded. Whatever makes a
    // second quick press ask once must not go on blocking after that, or the next press would do
    // nothing.
    DialogManager::ResetAll();
    PressBack();
    Settle();
    EXPECT_TRUE(Loaded(kExit));
}

TEST_F(DialogScenesTest, QuitButtonEndsTheApplication) {
    ApplicationExitConfirmDialogManager::ShowDialog();
    Settle();
    engine::Button* quit = ButtonAt("ApplicationExitConfirmDialog/Panel/Buttons/QuitButton");
    ASSERT_TRUE(quit);
    quit->Press();
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(DialogScenesTest, CancelClosesOnceEvenWhenTappedTwice) {
    std::string below;
    // A witness below the dialog's own action. If the second tap popped once more, the string
    // would read "panel;" and the count would be 0 instead of 1.
    back->SetAction([&] { below += "panel;"; });
    ApplicationExitConfirmDialogManager::ShowDialog();
    Settle();
    engine::Button* cancel = ButtonAt("ApplicationExitConfirmDialog/Panel/Buttons/CancelButton");
    ASSERT_TRUE(cancel);
    cancel->Press();
    cancel->Press();
    Settle();
    EXPECT_FALSE(Loaded(kExit));
    EXPECT_EQ(below, "") << "the second tap must not pop the action below the dialog";
    EXPECT_EQ(back->ActionCount(), 1);
    EXPECT_FALSE(DialogManager::IsShowingDialog());
}

TEST_F(DialogScenesTest, ExitConfirmationWaitsForTheOrdinaryDialogThatIsUp) {
    DialogManager::ShowDialog([] {});  // a settings dialog, say, still loading: no back action yet
    PressBack();
    Settle();
    EXPECT_FALSE(Loaded(kExit));
    // ExistsDialog tells of entries that wait, not of the dialog that is up, so true here means
    // the question was queued rather than dropped.
    EXPECT_TRUE(DialogManager::ExistsDialog());
    DialogManager::HideDialog();
    Settle();
    EXPECT_TRUE(Loaded(kExit));
}

TEST_F(DialogScenesTest, ExitConfirmationSurvivesAReloadOfTheMainScene) {
    ApplicationExitConfirmDialogManager::ShowDialog();
    Settle();
    // Reloading Main replaces that scene but leaves this dialog's scene loaded. The save-failed
    // dialog behaves differently and goes away with such a reload.
    transitions->LoadScene(GameScenes::Main);
    Settle();
    EXPECT_TRUE(Loaded(kExit));
    EXPECT_TRUE(Loaded("Main"));
}

TEST_F(DialogScenesTest, NoticeOverAnOfferClosesBeforeTheOffersBackAction) {
    std::string offer;
    // The overlay queue is idle, so the show action runs at once and the offer's back action goes
    // on the stack before the notice's. That order makes the first press close the notice and the
    // second one the offer.
    OverlapDialogManager::ShowDialog([&] {
        offer += "shown;";
        back->SetAction([&] { offer += "closed;"; });
    });
    UnableWatchVideoDialogManager::ShowDialog();
    Settle();
    ASSERT_TRUE(Loaded(kNotice));
    EXPECT_EQ(back->ActionCount(), 2);
    EXPECT_EQ(TextAt("UnableWatchVideoDialog/Panel/Buttons/CloseButton/Label"), "OK");

    PressBack();
    Settle();
    EXPECT_FALSE(Loaded(kNotice));
    EXPECT_EQ(offer, "shown;");
    EXPECT_FALSE(OverlapDialogManager::ExistsDialog());

    PressBack();
    EXPECT_EQ(offer, "shown;closed;");
}

TEST_F(DialogScenesTest, NoticeComesUpAtOnceOverABusyQueueAndLeavesTheQueueAlone) {
    // The question keeps the ordinary queue busy, so the notice can come up here only by going
    // around that queue. Closing it takes away its own back action and leaves the question's,
    // hence a count of 1.
    ApplicationExitConfirmDialogManager::ShowDialog();
    Settle();
    UnableWatchVideoDialogManager::ShowDialog();
    Settle();
    ASSERT_TRUE(Loaded(kNotice));
    engine::Button* close = ButtonAt("UnableWatchVideoDialog/Panel/Buttons/CloseButton");
    ASSERT_TRUE(close);
    close->Press();
    Settle();
    EXPECT_FALSE(Loaded(kNotice));
    EXPECT_TRUE(Loaded(kExit));
    EXPECT_TRUE(DialogManager::IsShowingDialog()) << "the notice frees no queue";
    EXPECT_EQ(back->ActionCount(), 1);
}

// Every character of every label has a glyph in the label's fonts and is laid out (nothing is
// cut off by the label's box), in each language; the frames are written out for a look.
struct LanguageCase {
    const char* name;
    engine::SystemLanguage device;
};

class DialogLook : public DialogScenesTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(DialogLook, EveryCharacterIsDrawn) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Application::SetSystemLanguage(GetParam().device);
    // The language manager was created in SetUp while the device was set to Japanese, so it has to
    // read the new device language before a dialog opens.
    LanguageManager::Instance()->UpdateLang();
    for (const char* dialog : {kExit, kNotice}) {
        // This compares pointers, not text, which works because the list holds the very pointers
        // kExit and kNotice.
        if (dialog == kExit)
            ApplicationExitConfirmDialogManager::ShowDialog();
        else
            UnableWatchVideoDialogManager::ShowDialog();
        Settle();
        ASSERT_TRUE(Loaded(dialog));
        const auto shot = testsupport::LookPath(std::string(dialog) + "_" + GetParam().name);
        EXPECT_TRUE(engine::platform::CaptureScreenshot(shot.string()));

        int labels = 0;
        for (auto* text : Find(dialog)->GetComponentsInChildren<TextWithFontChanger>()) {
            ++labels;
            // Counted in code points, since a glyph stands for a character and not for a byte:
            // "終了する" is 4 characters but 12 bytes in UTF-8. Line breaks are taken out because they
            // get no glyph.
            std::u32string chars = engine::DecodeUtf8(text->text);
            std::erase(chars, U'\n');
            ASSERT_TRUE(text->font);
            ASSERT_EQ(text->lastLayout().glyphs.size(), chars.size()) << text->text;
            for (const auto& g : text->lastLayout().glyphs)
                EXPECT_GE(g.glyph->fileIndex, 0) << "no face has U+" << std::hex << int(g.glyph->codepoint);
            // A label may have one line more than it has line breaks. A word with one break must
            // give 2, and 3 would mean that the box was too narrow.
            EXPECT_EQ(text->lastLayout().lineCount,
                      1 + static_cast<int>(std::count(text->text.begin(), text->text.end(), '\n')))
                << "a label wraps: " << text->text;
        }
        // Without a lower bound the loop would pass on a dialog in which no label was found.
        EXPECT_GE(labels, 2);
        if (dialog == kExit) {
            // Close it again before the notice comes, so each picture shows one dialog.
            PressBack();
            Settle();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogLook,
                         ::testing::Values(LanguageCase{"ja", engine::SystemLanguage::Japanese},
                                           LanguageCase{"en", engine::SystemLanguage::English},
                                           LanguageCase{"zh_CN", engine::SystemLanguage::ChineseSimplified},
                                           LanguageCase{"zh_TW", engine::SystemLanguage::ChineseTraditional}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
