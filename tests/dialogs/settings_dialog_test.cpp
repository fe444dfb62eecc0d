// The settings dialog and the save-failed dialog as the shipped scenes, over a persistent root
// with the back-key, language, sound and transition managers; a recording device bridge stands in
// for the vibrator and a recorder for the platform's address opener.
#include <gtest/gtest.h>
#include <filesystem>
#include "engine/io/player_prefs.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>

#include "data/const.h"
#include "data/data_reports.h"
#include "data/game_data_manager.h"
#include "data/support_mail.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/application.h"
#include "engine/core/screen.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "presentation/event_receivers.h"
#include "presentation/sound_manager.h"
#include "tests/dialogs/scene_lookup.h"
#include "tests/localization/ui_world_test.h"
#include "tests/support/recording_device_bridge.h"
#include "tests/support/temp_path.h"
#include "ui/application_exit_confirm_dialog_manager.h"
#include "ui/back_button_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/language_manager.h"
#include "ui/save_failed_dialog_manager.h"
#include "ui/settings_dialog_manager.h"
#include "ui/support_mailer.h"
#include "ui/text_with_font_changer.h"
#include "ui/transition_manager.h"

using namespace zelvint;

namespace {

constexpr auto kSettings = TavloStorageFilename::Settings_Data;

class SettingsDialogTest : public uitest::UiWorldTest {
protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        engine::Screen::SetSize(750, 1334);
        engine::Application::SetSystemLanguage(engine::SystemLanguage::Japanese);
        // The game data is reached through static calls and outlives a test, so it is unloaded
        // before and after. Otherwise a test could see the record of the one before.
        GameDataManager::Unload();
        // Shared ownership lets the fixture go on reading the recorded vibrations while the bridge
        // is installed as the current one.
        bridge = std::make_shared<RecordingDeviceBridge>();
        DeviceBridge::SetCurrent(bridge);
        engine::Application::SetOpenURLHandler([this](const std::string& url) { opened.push_back(url); });
        WriteFile("Scenes/Main.json", R"({"objects": [{"name": "MainRoot"}]})");
        engine::GameObject* root = NewObject("Services");
        back = root->AddComponent<BackButtonManager>();
        root->AddComponent<LanguageManager>();
        sound = root->AddComponent<SoundManager>();
        root->AddComponent<engine::EventSystem>();
        transitions = root->AddComponent<TransitionManager>();
        engine::DontDestroyOnLoad(root);
        back->SetGenericAction([] { ApplicationExitConfirmDialogManager::ShowDialog(); });
        Frames(3);
        ASSERT_TRUE(transitions->Exists(GameScenes::Main));
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to be taken out before the fixture is
        // destroyed.
        engine::Application::SetOpenURLHandler(nullptr);
        DeviceBridge::SetCurrent(nullptr);
        // One test installs a receiver that refers to a local variable of its body. Clearing the
        // receivers keeps later reports from calling into a stack frame that is gone.
        DataReports::SetReceivers({});
        GameDataManager::Unload();
        UiWorldTest::TearDown();
    }

    static bool Loaded(const char* scene) { return engine::SceneManager::GetSceneByName(scene) != nullptr; }
    static engine::GameObject* Find(const std::string& path) { return FindInScene(path); }
    template <class T>
    static T* At(const std::string& path) {
        engine::GameObject* go = Find("SettingsDialog/Panel/" + path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    static std::string TextAt(const std::string& path) {
        auto* t = At<TextWithFontChanger>(path);
        return t ? t->text : "<none>";
    }
    // Looks at the whole chain of parents, so an entry of a closed panel counts as hidden even if
    // its own switch is on. A missing object counts as not shown too.
    static bool Shown(const std::string& path) {
        engine::GameObject* go = Find("SettingsDialog/Panel/" + path);
        return go && go->activeInHierarchy();
    }
    static engine::GameObject* MainRoot() { return dialogtest::FindIn("Main", "MainRoot"); }
    // Looked up afresh at each call, because the component goes with its scene and the tests open
    // and close the dialog repeatedly.
    SettingsDialogManager* Dialog() {
        engine::GameObject* go = Find("SettingsDialog");
        return go ? go->GetComponent<SettingsDialogManager>() : nullptr;
    }
    // Opens the dialog the way the title does; the callback counts its runs.
    void Open() {
        // The ordinary queue has to be idle here. With another dialog up, this one would wait its
        // turn and the assertions below would fail.
        SettingsDialogManager::ShowDialog([this] { ++callbacks; });
        Settle();
        ASSERT_TRUE(Loaded("SettingsDialog"));
        ASSERT_TRUE(Dialog());
    }
    void Settle() { Frames(30); }
    // Asks whether the tag was ever written, which a loaded value alone could not show when it
    // equals the default.
    static bool Stored(std::string_view tag) { return TavloStorageManager::Exists(kSettings, tag); }

    BackButtonManager* back = nullptr;
    SoundManager* sound = nullptr;
    TransitionManager* transitions = nullptr;
    std::shared_ptr<RecordingDeviceBridge> bridge;
    std::vector<std::string> opened;
    int callbacks = 0;
};

TEST_F(SettingsDialogTest, OpensWithTheStoredSettingsAndTheWordsOfTheLanguageInForce) {
    // Stored before the dialog opens, and as false because the switch is on by default, so the
    // toggle can be off only if the stored value was read.
    TavloStorageManager::Save<bool>(kSettings, Const::VibrationTag, false);
    sound->ChangeVolumeSE(0.25f);
    Open();
    EXPECT_EQ(TextAt("SettingsPanel/Title"), "設定");
    EXPECT_EQ(TextAt("SettingsPanel/LanguageButton/Current"), "日本語");
    EXPECT_FALSE(At<engine::Toggle>("SettingsPanel/VibrationToggle")->isOn());
    EXPECT_FLOAT_EQ(At<engine::Slider>("SettingsPanel/SliderSE")->value(), 0.25f);
    EXPECT_TRUE(Shown("SettingsPanel/Links/LineButton")) << "the LINE page is for Japanese players";
    EXPECT_FALSE(Shown("LanguagePanel"));
    EXPECT_TRUE(DialogManager::IsShowingDialog());
    EXPECT_EQ(back->ActionCount(), 1);

    Dialog()->OnOpenLanguage();
    // Entry 0 is Japanese, the language in force, and it alone may carry the mark.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Shown("LanguagePanel/Languages/Language" + std::to_string(i) + "/Selected"), i == 0) << i;
}

struct SliderCase {
    const char* name;
    bool enabledBefore;
    float volumeBefore;
    std::vector<float> moves;  // slider values, on a slider whose maximum is 10
    bool enabledAfter;
    float volumeAfter;
};

class VolumeSlider : public SettingsDialogTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(VolumeSlider, ZeroSwitchesEffectsOffAndAnythingAboveSwitchesThemOn) {
    const SliderCase& c = GetParam();
    // The order matters for the cases that begin switched off: setting the volume afterwards must
    // not switch the category on, which the check after the slider is set up confirms.
    sound->EnabledSound(SoundType::SE, c.enabledBefore);
    sound->ChangeVolumeSE(c.volumeBefore);
    Open();
    engine::Slider* slider = At<engine::Slider>("SettingsPanel/SliderSE");
    // The scene's slider runs to 1, where value and volume are the same number. A maximum of 10
    // shows that the code scales: volume 0.5 must appear as 5, and moving to 3 must give 0.3. The
    // slider is set up again because its maximum has changed.
    slider->maxValue = 10;
    Dialog()->InitializeVolumeSlider(SoundType::SE, slider);
    EXPECT_FLOAT_EQ(slider->value(), c.volumeBefore * 10) << "the slider shows the volume";
    EXPECT_EQ(sound->IsEnabled(SoundType::SE), c.enabledBefore) << "showing it changes nothing";
    // Moves act on the sound manager as they are made, so the results are read without running a
    // frame. For {0, 3} the first move switches effects off and the second brings them back at
    // 0.3.
    for (float v : c.moves) slider->SetValue(v);
    EXPECT_EQ(sound->IsEnabled(SoundType::SE), c.enabledAfter);
    EXPECT_FLOAT_EQ(sound->GetVolume(SoundType::SE), c.volumeAfter);
    EXPECT_FALSE(Stored("VolumeSE")) << "stored only when the dialog closes";
}

// The cases starting from off use volume 0.5, so the slider stands at 5 and going to 0 is a real
// move. It must leave the category off, while the move to 7 switches it on at 0.7.
INSTANTIATE_TEST_SUITE_P(Moves, VolumeSlider,
                         ::testing::Values(SliderCase{"DownToZeroSwitchesOff", true, 0.5f, {2, 0}, false, 0},
                                           SliderCase{"UpAgainSwitchesOn", true, 0.5f, {0, 3}, true, 0.3f},
                                           SliderCase{"AnOffCategoryComesOnWhenMoved", false, 0.5f, {7}, true, 0.7f},
                                           SliderCase{"AnOffCategoryStaysOffAtZero", false, 0.5f, {0}, false, 0},
                                           SliderCase{"OnStaysOnAboveZero", true, 0.2f, {9, 10}, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, SwitchingVibrationOnVibratesOnceAndClosingStoresTheSettings) {
    TavloStorageManager::Save<bool>(kSettings, Const::VibrationTag, false);
    Open();
    engine::Toggle* toggle = At<engine::Toggle>("SettingsPanel/VibrationToggle");
    toggle->SetIsOn(true);
    EXPECT_EQ(bridge->vibrations.size(), 1u);
    toggle->SetIsOn(false);
    toggle->SetIsOn(true);
    EXPECT_EQ(bridge->vibrations.size(), 2u) << "only switching on vibrates";
    toggle->SetIsOn(false);
    At<engine::Slider>("SettingsPanel/SliderSE")->SetValue(0.4f);
    EXPECT_TRUE(TavloStorageManager::Load<bool>(kSettings, Const::VibrationTag) == false);
    // The toggle was left off, which is also what the file already held. Writing the opposite
    // first makes the false read after closing proof that the close stored the dialog's state.
    TavloStorageManager::Save<bool>(kSettings, Const::VibrationTag, true);  // to see the close write it

    At<engine::Button>("SettingsPanel/Buttons/CloseButton")->Press();
    EXPECT_TRUE(Loaded("SettingsDialog")) << "the dialog shrinks away first";
    Settle();
    EXPECT_FALSE(Loaded("SettingsDialog"));
    EXPECT_FALSE(TavloStorageManager::Load<bool>(kSettings, Const::VibrationTag));
    EXPECT_FLOAT_EQ(TavloStorageManager::Load<float>(kSettings, "VolumeSE"), 0.4f);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(DialogManager::IsShowingDialog());
    EXPECT_EQ(back->ActionCount(), 0);
}

// The controls sound and tick at a press, and follow the vibration switch at once, though the
// switch is stored only when the dialog closes.
TEST_F(SettingsDialogTest, ControlsSoundAndTheirTicksFollowTheSwitchBeforeItIsStored) {
    TavloStorageManager::Save<bool>(kSettings, Const::VibrationTag, true);
    Open();
    // Counts the sound sources that carry the clip's name. The totals grow over the test, so a
    // second press of the same button is expected as 2, not 1.
    auto effects = [this](const std::string& clip) {
        return std::count_if(sound->seSourceList.begin(), sound->seSourceList.end(),
                             [&](const auto& p) { return p.Name() == clip; });
    };
    engine::Button* language = At<engine::Button>("SettingsPanel/LanguageButton");
    engine::Button* languageBack = At<engine::Button>("LanguagePanel/Buttons/BackButton");
    engine::Toggle* toggle = At<engine::Toggle>("SettingsPanel/VibrationToggle");
    ASSERT_TRUE(language && languageBack && toggle);

    language->Press();
    EXPECT_EQ(effects("se_button"), 1);
    languageBack->Press();
    EXPECT_EQ(effects("se_cancel"), 1) << "going back sounds so";
    // Two presses with the switch on, one tick for each. The later totals build on this number.
    EXPECT_EQ(bridge->vibrations.size(), 2u);

    toggle->SetIsOn(false);
    language->Press();
    languageBack->Press();
    EXPECT_EQ(effects("se_button"), 2);
    EXPECT_EQ(bridge->vibrations.size(), 2u) << "switched off in the dialog: no tick, though not stored yet";

    toggle->SetIsOn(true);
    EXPECT_EQ(effects("se_switch"), 1);
    // One more than before. If the toggle's own press ticked as well as the dialog, this would be
    // 4.
    EXPECT_EQ(bridge->vibrations.size(), 3u) << "switching on vibrates once, by the dialog";
    language->Press();
    languageBack->Press();
    EXPECT_EQ(bridge->vibrations.size(), 5u);

    At<engine::Slider>("SettingsPanel/SliderSE")->SetValue(0.5f);
    EXPECT_EQ(effects("se_change"), 1);

    toggle->SetIsOn(false);
    At<engine::Button>("SettingsPanel/Buttons/CloseButton")->Press();
    // Still 5: the slider move made with the switch on adds no tick, nor does switching off, and
    // the close button is pressed with the switch already off.
    EXPECT_EQ(bridge->vibrations.size(), 5u);
    Settle();
    EXPECT_FALSE(Loaded("SettingsDialog"));
    EXPECT_FALSE(TavloStorageManager::Load<bool>(kSettings, Const::VibrationTag));
    // The dialog was closed with the switch off, so storing true now sets the two apart.
    // VibrationEnabled would answer false if the closed dialog's switch still counted.
    TavloStorageManager::Save<bool>(kSettings, Const::VibrationTag, true);
    EXPECT_TRUE(SoundHooks::VibrationEnabled()) << "once closed, the stored setting counts again";
}

TEST_F(SettingsDialogTest, GoingToTheBackgroundClosesAtOnceAndStoresNothing) {
    Open();
    Dialog()->OnOpenLanguage();
    ASSERT_EQ(back->ActionCount(), 2);
    // Both controls are moved away from their defaults, so that there is something unsaved to
    // lose.
    At<engine::Toggle>("SettingsPanel/VibrationToggle")->SetIsOn(false);
    At<engine::Slider>("SettingsPanel/SliderSE")->SetValue(0.1f);
    engine::Engine::NotifyApplicationPause(true);
    // One frame is enough for the callback, the queue and the back actions, since this path does
    // not wait for the hide animation. The scene itself is checked only after more frames.
    Frame();
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(DialogManager::IsShowingDialog());
    EXPECT_EQ(back->ActionCount(), 0) << "the panel's and the dialog's back actions both go";
    Settle();
    EXPECT_FALSE(Loaded("SettingsDialog"));
    EXPECT_FALSE(Stored(Const::VibrationTag));
    EXPECT_FALSE(Stored("VolumeSE"));
    // With no stored value, vibration counts as on, so true here shows that the dialog's unsaved
    // off state is gone.
    EXPECT_TRUE(SoundHooks::VibrationEnabled()) << "the switch that was never stored no longer counts";
    engine::Engine::NotifyApplicationPause(false);
    Frame();
    EXPECT_EQ(callbacks, 1) << "coming back does nothing";
}

// A settings file that is not ours (a wrong type, not JSON, a foreign shape) opens with the defaults
// and closing still works.
TEST_F(SettingsDialogTest, AForeignSettingsFileOpensWithTheDefaultsAndClosesCleanly) {
    // The first text is well formed down to the Vibration entry, which holds a string where a
    // switch value belongs. The second is not JSON, and in the third "target" is a number instead
    // of a list.
    for (const char* text : {"{\"target\": [{\"tag\": \"Vibration\", \"data\": \"{\\\"target\\\": [\\\"yes\\\"]}\"}]}",
                             "\x89PNG not json at all", "{\"target\": 5}"}) {
        // A close stores the settings, so each round starts from a reset storage and then replaces
        // the file with the next text. The temporary stream is closed at the end of its statement,
        // which puts the text on disk before the dialog opens.
        TavloStorageManager::Reset();
        std::ofstream(engine::Application::persistentDataPath() + "/Settings_Data.tavlo") << text;
        Open();
        EXPECT_TRUE(At<engine::Toggle>("SettingsPanel/VibrationToggle")->isOn()) << text;
        At<engine::Button>("SettingsPanel/Buttons/CloseButton")->Press();
        Settle();
        EXPECT_FALSE(Loaded("SettingsDialog")) << text;
        EXPECT_FALSE(DialogManager::IsShowingDialog()) << text;
    }
    EXPECT_EQ(callbacks, 3);
}

TEST_F(SettingsDialogTest, BackKeyClosesTheLanguagePanelFirstAndThenTheDialog) {
    Open();
    // Opening the panel puts a second back action above the dialog's own. The first press
    // therefore only returns to the settings, and the callback count stays at 0 until the second
    // one.
    At<engine::Button>("SettingsPanel/LanguageButton")->Press();
    EXPECT_TRUE(Shown("LanguagePanel"));
    EXPECT_FALSE(Shown("SettingsPanel"));
    PressBack();
    EXPECT_TRUE(Shown("SettingsPanel"));
    EXPECT_FALSE(Shown("LanguagePanel"));
    EXPECT_EQ(callbacks, 0);
    PressBack();
    Settle();
    EXPECT_FALSE(Loaded("SettingsDialog"));
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(Stored(Const::VibrationTag)) << "a close by the back key stores like the button";
    EXPECT_EQ(back->ActionCount(), 0);
}

TEST_F(SettingsDialogTest, TheLanguageInForceOnlyClosesThePanel) {
    Open();
    // A Ref turns false once its object is destroyed. Looking the root up by name again could not
    // tell a reloaded scene from the old one, because the new root has the same name.
    engine::Ref<engine::GameObject> main(MainRoot());
    ASSERT_TRUE(main);
    Dialog()->OnOpenLanguage();
    At<engine::Button>("LanguagePanel/Languages/Language0")->Press();
    Settle();
    EXPECT_TRUE(Shown("SettingsPanel"));
    EXPECT_FALSE(Shown("LanguagePanel"));
    EXPECT_EQ(back->ActionCount(), 1);
    EXPECT_FALSE(Stored(Const::LanguageDataTypeTag));
    EXPECT_TRUE(main) << "the main scene was not reloaded";
    EXPECT_EQ(callbacks, 0);
    Dialog()->OnCloseLanguage();  // a second close must not pop the dialog's own action
    EXPECT_EQ(back->ActionCount(), 1);
    EXPECT_TRUE(Loaded("SettingsDialog"));
}

TEST_F(SettingsDialogTest, AnotherLanguageIsStoredAndReloadsTheWordsAndTheMainScene) {
    Open();
    engine::Ref<engine::GameObject> main(MainRoot());
    ASSERT_TRUE(main);
    At<engine::Toggle>("SettingsPanel/VibrationToggle")->SetIsOn(false);
    // This entry shows that the queue is emptied as a whole. Merely hiding the settings would
    // bring the waiting dialog up, and the queue would still be busy.
    DialogManager::ShowDialog([] {});  // another dialog waiting its turn
    Dialog()->OnOpenLanguage();
    At<engine::Button>("LanguagePanel/Languages/Language1")->Press();
    // These checks come before a frame has run: the press itself stores the language, reloads the
    // words and clears the queue and the back actions. Only the scenes need time.
    EXPECT_EQ(TavloStorageManager::Load<int>(kSettings, Const::LanguageDataTypeTag), 1);
    EXPECT_EQ(LanguageManager::Instance()->GetWordUI(200), "Settings") << "the words are reloaded at once";
    EXPECT_FALSE(DialogManager::IsShowingDialog());
    EXPECT_FALSE(DialogManager::ExistsDialog());
    EXPECT_EQ(back->ActionCount(), 0);
    Settle();
    EXPECT_FALSE(Loaded("SettingsDialog"));
    EXPECT_FALSE(main) << "the main scene was loaded afresh";
    EXPECT_TRUE(MainRoot());
    // Unlike a normal close or a move to the background, a change of language does not run the
    // callback given to ShowDialog.
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(Stored(Const::VibrationTag)) << "nothing else is stored on this path";

    Open();
    EXPECT_EQ(TextAt("SettingsPanel/Title"), "Settings");
    EXPECT_FALSE(Shown("SettingsPanel/Links/LineButton"));
}

TEST_F(SettingsDialogTest, LinksOpenTheGamesPages) {
    Open();
    At<engine::Button>("SettingsPanel/Links/LineButton")->Press();
    At<engine::Button>("SettingsPanel/Links/TwitterButton")->Press();
    EXPECT_EQ(opened, (std::vector<std::string>{Const::LineURL(), Const::TwitterURL()}));
}

TEST_F(SettingsDialogTest, TheMailButtonOpensAMailWithAFreshInquiryIdAndStampsTheRecord) {
    Open();
    // The clock is set to a known moment before the presses, so the time stamped on the record can
    // be compared exactly.
    record_time::SetNowForTests(record_time::FromUnixSeconds(1'800'000'000));
    At<engine::Button>("SettingsPanel/MailButton")->Press();
    At<engine::Button>("SettingsPanel/MailButton")->Press();
    record_time::SetNowForTests(0);
    ASSERT_EQ(opened.size(), 2u);
    // Matches the escaped form of the line: %20 is a space, %3A the colon and %0D%0A the line
    // break that ends it. The group takes out the id alone, so the ids of the two mails can be
    // compared.
    const std::regex id(
        "Inquiry%20ID%20%20%20%3A%20([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})%0D%0A");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(opened[0], a, id)) << opened[0];
    ASSERT_TRUE(std::regex_search(opened[1], b, id)) << opened[1];
    EXPECT_NE(a[1].str(), b[1].str());
    EXPECT_EQ(GameDataManager::GameData().lastPlayTime, record_time::FromUnixSeconds(1'800'000'000));
    EXPECT_TRUE(Loaded("SettingsDialog"));
}

// ---------------------------------------------------------------- the support mail

TEST_F(SettingsDialogTest, TheMailAddressForAJapanesePlayerIsExact) {
    ::setenv("ZELVINT_MAIL_ADDRESS", "help@zelvint.example", 1);
    engine::Application::SetDeviceModel("Pixel 7");
    engine::Application::SetOperatingSystem("Android OS 14 / API-34");
    // The version belongs to the whole process, so the old one is kept and put back before the
    // comparison. A mismatch then cannot leave "1.2.3" behind for other tests.
    const std::string version = engine::Application::version();
    engine::Application::SetVersion("1.2.3");
    GameData& data = GameDataManager::GameData();
    // The sum is 5249686018427387904, which still fits a signed 64-bit number. The address has to
    // carry it in full, followed by an escaped slash and the last played version.
    data.beginPlayTime = 4611686018427387904 + 638000000000000000;
    data.lastPlayedVersion = "1.2.0";
    const std::string address = SupportMailer::BuildAddress("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    ::unsetenv("ZELVINT_MAIL_ADDRESS");
    engine::Application::SetVersion(version);

    // Labels are padded with spaces to 13 characters so that the colons line up: "Device" gets 7
    // and "Inquiry ID" gets 3. The dashes stay as they are because they need no escaping.
    EXPECT_EQ(address,
              "mailto:help@zelvint.example"
              "?subject=%E3%81%8A%E5%95%8F%E3%81%84%E5%90%88%E3%82%8F%E3%81%9B"
              "&body=%0D%0A%0D%0A%0D%0A---------Device%20Info---------%0D%0A"
              "Device%20%20%20%20%20%20%20%3A%20Pixel%207%0D%0A"
              "OS%20%20%20%20%20%20%20%20%20%20%20%3A%20Android%20OS%2014%20%2F%20API-34%0D%0A"
              "Ver%20%20%20%20%20%20%20%20%20%20%3A%201.2.3%0D%0A"
              "Language%20%20%20%20%20%3A%20Japan%0D%0A"
              "Data%20%20%20%20%20%20%20%20%20%3A%205249686018427387904%2F1.2.0%0D%0A"
              "Inquiry%20ID%20%20%20%3A%200a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d%0D%0A"
              "--------------------------%0D%0A");
}

TEST(SupportMail, OnlyUnreservedCharactersStay) {
    struct Case {
        std::string in, out;
    };
    // Escaping works byte by byte, so "é" becomes two groups and "お" three, and the byte FF passes
    // through though it is not valid UTF-8. The last row gives its length of 3, because a plain C
    // string would end at the zero byte.
    for (const Case& c : std::vector<Case>{
             {"AZaz09-._~", "AZaz09-._~"},
             {"a b", "a%20b"},
             {"100%", "100%25"},
             {"?&=+#/:@!*'()", "%3F%26%3D%2B%23%2F%3A%40%21%2A%27%28%29"},
             {"\r\n", "%0D%0A"},
             {"é", "%C3%A9"},
             {"お", "%E3%81%8A"},
             {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
         })
        EXPECT_EQ(SupportMail::EscapeDataString(c.in), c.out) << c.in;
}

TEST(SupportMail, InquiryIdsAreFreshLowercase8_4_4_4_12) {
    // The fixed 4 is the version digit of a random UUID. The digit from 8 to b holds the variant,
    // as those are the values whose top two bits are 1 and 0.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string id = SupportMail::NewInquiryId();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    // A set keeps one of each id, so a single repeat among the 50 would make it smaller.
    EXPECT_EQ(seen.size(), 50u);
}

// ---------------------------------------------------------------- the save-failed dialog

TEST_F(SettingsDialogTest, ASaveFailureInBothCopiesBringsUpTheSaveFailedDialogThroughTheStartUpHook) {
    int warnings = 0;
    // The middle receiver is set beforehand and the other two are empty. Connecting the start-up
    // hook must add the dialog without replacing the counter.
    DataReports::SetReceivers({nullptr, [&](const std::string&, SaveState) { ++warnings; }, nullptr});
    InitializeEngineSettings::ConnectDataReports();
    DataReports::DataSaveWarning("test", SaveState::MainAndBackupFailed);
    EXPECT_EQ(warnings, 1) << "the other receivers stay as they were";

    DataReports::ShowSaveFailedDialog(std::make_exception_ptr(std::runtime_error("disk full")),
                                      std::make_exception_ptr(std::runtime_error("store locked")));
    Settle();
    ASSERT_TRUE(Loaded("SaveFailedDialog"));
    engine::GameObject* message = Find("SaveFailedDialog/Panel/Message");
    // The player is told to check the device's free space and try again; the texts of the two
    // exceptions do not appear.
    EXPECT_EQ(message->GetComponent<TextWithFontChanger>()->text,
              "端末の空き容量を確認して、\nもう一度お試しください。");

    // A second failure while it is up adds no second dialog.
    DataReports::ShowSaveFailedDialog(nullptr, nullptr);
    EXPECT_FALSE(DialogManager::ExistsDialog());

    Find("SaveFailedDialog/Panel/MailButton")->GetComponent<engine::Button>()->Press();
    ASSERT_EQ(opened.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(opened[0].rfind("mailto:", 0), 0u);
    EXPECT_TRUE(std::any_of(sound->seSourceList.begin(), sound->seSourceList.end(), [](const auto& p) {
        return p.Name() == "se_button";
    })) << "the press sounds";
    EXPECT_EQ(bridge->vibrations.size(), 1u) << "and ticks";

    // The next play replaces the main scene: the dialog goes and the queue is free again.
    bool settingsShown = false;
    // A witness for the queue: its show action cannot run while the failure dialog is up, so the
    // flag turns true only if the reload of Main really frees the queue.
    DialogManager::ShowDialog([&] { settingsShown = true; });  // say, the settings: it waits its turn
    transitions->LoadScene(GameScenes::Main);
    Settle();
    EXPECT_FALSE(Loaded("SaveFailedDialog"));
    EXPECT_TRUE(settingsShown) << "the waiting dialog comes up once the queue is free";
}

// "Try again" saves again: while neither copy can be written the dialog stays, with the same
// words; once one can, the record is on disk, the dialog closes and the queue is free.
TEST_F(SettingsDialogTest, TheSaveFailedDialogSavesAgainAndClosesOnceASaveSucceeds) {
    InitializeEngineSettings::ConnectDataReports();
    // A value to recognise at the end, when the record is read back from storage.
    GameDataManager::GameData().stage = 7;
    const std::filesystem::path main =
        std::filesystem::path(engine::Application::persistentDataPath()) / "Main_Data.tavlo";
    std::filesystem::remove_all(main);
    // The directory is given a child because neither a rename nor a plain remove can put a file in
    // the place of a directory that is not empty.
    std::filesystem::create_directories(main / "in-the-way");           // the main file cannot be replaced
    engine::PlayerPrefs::SetFault(engine::PlayerPrefs::Fault::Commit);  // nor the backup written
    GameDataManager::SaveGameData();
    Settle();
    ASSERT_TRUE(Loaded("SaveFailedDialog"));
    // Finds the label again at each call instead of keeping a pointer to it. Like the retry
    // helper, it may be called only while the dialog is loaded.
    auto words = [] { return Find("SaveFailedDialog/Panel/Message")->GetComponent<TextWithFontChanger>()->text; };
    const std::string before = words();
    auto retry = [] { Find("SaveFailedDialog/Panel/Buttons/RetryButton")->GetComponent<engine::Button>()->Press(); };

    retry();
    Settle();
    ASSERT_TRUE(Loaded("SaveFailedDialog")) << "nothing could be saved: it stays";
    EXPECT_EQ(words(), before);
    // A failed attempt must neither use up the dialog's back action nor add a second one.
    EXPECT_EQ(back->ActionCount(), 1);

    bool settingsShown = false;
    DialogManager::ShowDialog([&] { settingsShown = true; });
    std::filesystem::remove_all(main);
    engine::PlayerPrefs::SetFault(engine::PlayerPrefs::Fault::None);
    retry();
    Settle();
    EXPECT_FALSE(Loaded("SaveFailedDialog"));
    EXPECT_EQ(back->ActionCount(), 0);
    EXPECT_TRUE(settingsShown) << "the queue is free again";
    // The path was a directory before, so a regular file here means that the retry wrote the main
    // copy itself.
    EXPECT_TRUE(std::filesystem::is_regular_file(main));
    EXPECT_EQ(GameDataManager::LastSaveFailure(), std::nullopt);
    // Unloading drops the record in memory, so the 7 read next has to come from storage.
    GameDataManager::Unload();
    EXPECT_EQ(GameDataManager::GameData().stage, 7);
}

// The back key closes the dialog like its close button, and the next press asks whether to quit.
TEST_F(SettingsDialogTest, TheQuitQuestionIsOneBackPressBehindTheSaveFailedDialog) {
    SaveFailedDialogManager::ShowDialog(nullptr, nullptr);
    Settle();
    ASSERT_TRUE(Loaded("SaveFailedDialog"));
    EXPECT_EQ(back->ActionCount(), 1);
    PressBack();
    Settle();
    EXPECT_FALSE(Loaded("SaveFailedDialog"));
    // The first press used up the failure dialog's action and left the stack empty, so this one
    // reaches the generic action, which asks whether to quit.
    PressBack();
    Settle();
    EXPECT_TRUE(Loaded("ApplicationExitConfirmDialog"));

    // The close button does the same.
    Find("ApplicationExitConfirmDialog")->GetComponent<ApplicationExitConfirmDialogManager>()->OnHide();
    Settle();
    SaveFailedDialogManager::ShowDialog(nullptr, nullptr);
    Settle();
    Find("SaveFailedDialog/Panel/Buttons/CloseButton")->GetComponent<engine::Button>()->Press();
    Settle();
    EXPECT_FALSE(Loaded("SaveFailedDialog"));
    EXPECT_EQ(back->ActionCount(), 0);
}

// Every character of every shown label has a glyph and fits its box on one line per line of the
// word, in each language; the frames are written out for a look.
struct LookCase {
    const char* name;
    engine::SystemLanguage device;
};

class SettingsLook : public SettingsDialogTest, public ::testing::WithParamInterface<LookCase> {
protected:
    void TearDown() override {
        // Done before the base TearDown, so that the headless target is dropped while the world
        // still exists.
        engine::RenderSystem::DropHeadlessTarget();
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        SettingsDialogTest::TearDown();
    }
    // Reads the layout of the last frame, so the caller has to let at least one frame run after a
    // change. The picture's name joins dialog, view and language, as in
    // "SettingsDialog_language_zh_TW".
    void ExpectEveryLabelDrawn(const char* dialog, const std::string& shot) {
        EXPECT_TRUE(engine::platform::CaptureScreenshot(
            testsupport::LookPath(std::string(dialog) + "_" + shot + "_" + GetParam().name).string()));
        int labels = 0;
        for (auto* text : Find(dialog)->GetComponentsInChildren<TextWithFontChanger>()) {
            // An empty label has no glyphs to check, and it must not help to reach the minimum
            // number of labels either.
            if (text->text.empty()) continue;
            ++labels;
            std::u32string chars = engine::DecodeUtf8(text->text);
            std::erase(chars, U'\n');
            ASSERT_EQ(text->lastLayout().glyphs.size(), chars.size()) << text->text;
            for (const auto& g : text->lastLayout().glyphs)
                EXPECT_GE(g.glyph->fileIndex, 0) << "no face has U+" << std::hex << int(g.glyph->codepoint);
            EXPECT_EQ(text->lastLayout().lineCount,
                      1 + static_cast<int>(std::count(text->text.begin(), text->text.end(), '\n')))
                << "a label wraps: " << text->text;
        }
        EXPECT_GE(labels, 3) << shot;
    }
};

TEST_P(SettingsLook, EveryLabelIsDrawnWhole) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Application::SetSystemLanguage(GetParam().device);
    LanguageManager::Instance()->UpdateLang();
    Open();
    ExpectEveryLabelDrawn("SettingsDialog", "settings");
    Dialog()->OnOpenLanguage();
    // Gives the panel that was just opened a frame in which to be laid out before it is measured
    // and captured.
    Frame();
    ExpectEveryLabelDrawn("SettingsDialog", "language");
    // Going to the background closes the settings without a press and frees the queue. Without
    // this the failure dialog would wait behind them and its labels could not be found.
    engine::Engine::NotifyApplicationPause(true);
    Settle();
    SaveFailedDialogManager::ShowDialog(nullptr, nullptr);
    Settle();
    ExpectEveryLabelDrawn("SaveFailedDialog", "savefailed");
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsLook,
                         ::testing::Values(LookCase{"ja", engine::SystemLanguage::Japanese},
                                           LookCase{"en", engine::SystemLanguage::English},
                                           LookCase{"zh_CN", engine::SystemLanguage::ChineseSimplified},
                                           LookCase{"zh_TW", engine::SystemLanguage::ChineseTraditional}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, WithoutATransitionManagerTheSaveFailedDialogIsNotShown) {
    // Destroyed at once rather than at the end of a frame, so the manager is already gone when the
    // dialog is asked for. The fixture's pointer must not be used after this.
    engine::DestroyImmediate(transitions);
    SaveFailedDialogManager::ShowDialog(nullptr, nullptr);
    Settle();
    EXPECT_FALSE(Loaded("SaveFailedDialog"));
}

}  // namespace
