// The two skin offers as real scenes over a persistent root (back key, language, transitions,
// rewarded videos on a hand-driven network) and a time manager: how each way of closing ends,
// the freeze of game time, the back key from yes to the end of "Get", queued offers, the notice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "collection/get_avatar_dialog_manager.h"
#include "collection/time_sale_dialog_manager.h"
#include "data/game_data_manager.h"
#include "engine/core/screen.h"
#include "engine/platform/platform.h"
#include "engine/render/font.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "foundation/time_manager.h"
#include "tests/ads/fake_ad_network.h"
#include "tests/localization/ui_world_test.h"
#include "tests/support/temp_path.h"
#include "ui/ad_manager.h"
#include "ui/back_button_manager.h"
#include "ui/language_manager.h"
#include "ui/overlap_dialog_manager.h"
#include "ui/text_with_font_changer.h"
#include "ui/transition_manager.h"

using namespace zelvint;

namespace {

// Each name serves as the scene's name, its root object's name and the first part of the paths
// below, which is what FindInScene relies on.
const char* const kGet = "GetAvatarDialog";
const char* const kSale = "TimeSaleDialog";
const char* const kNotice = "UnableWatchVideoDialog";

AvatarData Skin(int id, int nameId, int category, const std::string& prefab, int condition, int value) {
    AvatarData a;
    a.id = id;
    a.nameId = nameId;
    a.category = category;
    a.prefabName = prefab;
    a.acquisitionCondition = condition;
    a.value = value;
    return a;
}

// Rows of the shipped sheet, so names and icons resolve.
const AvatarData kNameko = Skin(6, 6, 1, "kinoko_nameko", 4, 10);
const AvatarData kShimeji = Skin(7, 7, 1, "kinoko_shimeji", 4, 20);
// The last number is how many videos earn the stand: with three of them watched the dialog shows
// "3 / 4".
const AvatarData kBlueGrill = Skin(1002, 1002, 2, "brazier_002", 10, 4);

// The services sit on one object that survives scene changes, as the dialogs come and go in scenes
// of their own. Videos never play by themselves: a test either answers the stored result or moves
// the fake network by hand.
class OfferDialogsTest : public uitest::UiWorldTest {
protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        // A fixed portrait size, so that layout and line breaks do not depend on the machine.
        engine::Screen::SetSize(750, 1334);
        // Set before the language manager is created below, because the texts the tests expect are
        // the English ones.
        engine::Application::SetSystemLanguage(engine::SystemLanguage::English);
        // Hides the shipped Main scene behind a bare one. The offers need Main to be there, as
        // asserted at the end of SetUp, but not the game in it.
        WriteFile("Scenes/Main.json", R"({"objects": [{"name": "MainRoot"}]})");
        network = std::make_shared<adstest::FakeAdNetwork>();
        // The fake network has to be in place before the ad manager is created, so that the
        // manager starts with it.
        AdManager::UseNetwork(network);
        engine::GameObject* root = engine::GameObject::Create("Services");
        // The plain pointers kept here belong to the root object and are valid until TearDown
        // resets the world.
        back = root->AddComponent<BackButtonManager>();
        root->AddComponent<LanguageManager>();
        root->AddComponent<engine::EventSystem>();
        transitions = root->AddComponent<TransitionManager>();
        ads = root->AddComponent<AdManager>();
        time = root->AddComponent<TimeManager>();
        engine::DontDestroyOnLoad(root);
        // The components need a few frames to start and to bring up Main before a dialog can be
        // shown over it.
        Frames(3);
        ASSERT_TRUE(transitions->Exists(GameScenes::Main));
    }
    void TearDown() override {
        // Undone for every test, although only the screenshot tests switch the platform and draw
        // to a headless target.
        engine::RenderSystem::DropHeadlessTarget();
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        // A test that fails half way can leave an offer open and time frozen at 0; the next test
        // must not inherit that.
        engine::Time::SetTimeScale(1);
        engine::Time::SetFixedDeltaTime(0.02f);
        AdManager::UseNetwork(nullptr);
        UiWorldTest::TearDown();
    }

public:
    // These members are public because the close cases are lambdas outside the class that work on
    // the fixture through a reference.
    void Back() { PressBack(); }
    static bool Loaded(const char* scene) { return engine::SceneManager::GetSceneByName(scene) != nullptr; }
    static engine::GameObject* Find(const std::string& path) { return FindInScene(path); }
    // Calls the button directly, without a pointer event. A missing or hidden button is a failure,
    // but the assertion only leaves this function and the calling test runs on.
    static void Press(const std::string& path) {
        engine::GameObject* go = Find(path);
        ASSERT_TRUE(go) << path;
        ASSERT_TRUE(go->activeInHierarchy()) << path;
        go->GetComponent<engine::Button>()->Press();
    }
    static std::string TextAt(const std::string& path) {
        engine::GameObject* go = Find(path);
        // A missing label gives a readable mismatch instead of a crash.
        return go ? go->GetComponent<TextWithFontChanger>()->text : "<missing>";
    }
    // Frames last 1/60 s, so the default is half a second, enough for an offer to open or close.
    // Waiting out "Get" with its 1.3 s takes 90 frames, which are 1.5 s.
    void Settle(int frames = 30) { Frames(frames); }

    // An offer whose yes action records the result action for the test to answer.
    void Offer(const char* scene, const AvatarData& skin, std::string tag = "done") {
        // Nothing answers the offer here. It stays waiting until the test calls pendingResult with
        // true for a watched video or false for one that was not.
        auto yes = [this](std::function<void(bool)> result) {
            ++yesCalls;
            pendingResult = std::move(result);
        };
        // The tag is copied because the callback runs long after Offer has returned, for a queued
        // offer even after another offer has closed. The time scale is noted inside the callback,
        // since it is released only afterwards.
        auto done = [this, tag] {
            log.push_back(tag);
            timeScaleInCallback = engine::Time::timeScale();
        };
        // Turned into a string so that the text is compared and not the pointer.
        if (std::string(scene) == kGet)
            GetAvatarDialogManager::ShowDialog(skin, yes, done);
        else
            TimeSaleDialogManager::ShowDialog(skin, yes, done);
    }

    std::shared_ptr<adstest::FakeAdNetwork> network;
    BackButtonManager* back = nullptr;
    TransitionManager* transitions = nullptr;
    AdManager* ads = nullptr;
    TimeManager* time = nullptr;
    int yesCalls = 0;
    // Keeps the result action of the latest yes. It is not emptied after use, so it belongs to the
    // current offer only once yes has been pressed on it.
    std::function<void(bool)> pendingResult;
    std::vector<std::string> log;
    // Starts at a value no time scale has here, so a callback that never ran cannot pass for one
    // that saw time frozen.
    float timeScaleInCallback = -1;
};

TEST_F(OfferDialogsTest, AnOfferFreezesTimeAndShowsTheSkin) {
    Offer(kGet, kNameko);
    // Checked before any frame has run: the freeze comes from showing the offer, not from its
    // scene having loaded.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f) << "frozen as soon as it is shown";
    Settle();
    ASSERT_TRUE(Loaded(kGet));
    EXPECT_EQ(TextAt("GetAvatarDialog/Panel/Name"), "Nameko");
    EXPECT_EQ(TextAt("GetAvatarDialog/Panel/Ribbon/Title"), "New skin!");
    EXPECT_EQ(TextAt("GetAvatarDialog/Panel/Buttons/YesButton/Label"), "Watch a video");
    // The one action is the offer's own, the one the back key would run to close it.
    EXPECT_EQ(back->ActionCount(), 1);
    engine::GameObject* pivot = Find("GetAvatarDialog/Panel/IconPivot");
    ASSERT_EQ(pivot->transform()->childCount(), 1) << "one icon under the pivot";
    auto* iconCanvas = pivot->transform()->GetChild(0)->gameObject()->GetComponent<engine::Canvas>();
    ASSERT_TRUE(iconCanvas);
    EXPECT_TRUE(iconCanvas->overrideSorting);
    EXPECT_EQ(iconCanvas->sortingLayerName, "OverlapDialog");
    // The icon has a canvas that sorts by itself, so it needs the dialog's layer and an order one
    // higher; with a lower order it would be drawn behind the panel.
    EXPECT_EQ(iconCanvas->sortingOrder, Find(kGet)->GetComponent<engine::Canvas>()->sortingOrder + 1);
}

// Every way an offer can close without a grant: one close, one callback, no "Get", and game time
// released after the callback (which still sees it frozen).
struct CloseCase {
    const char* name;
    std::function<void(OfferDialogsTest&)> act;
    // How often the yes action must have run by the end: 0 for the ways that never ask for a
    // video.
    int yesCalls;
};

class OfferCloses : public OfferDialogsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(OfferCloses, OnceWithItsCallbackAndTimeComesBack) {
    time->ChangeTimeScale(0.5f);  // a drag in progress: the close puts the defaults back
    Offer(kGet, kNameko);
    Settle();
    ASSERT_TRUE(Loaded(kGet));
    // The case does its presses here and returns at once; the close itself is waited for in the
    // next line.
    GetParam().act(*this);
    Settle();
    EXPECT_FALSE(Loaded(kGet));
    // Comparing the whole log catches a callback that ran twice as well as one that never ran.
    EXPECT_EQ(log, std::vector<std::string>{"done"});
    EXPECT_EQ(yesCalls, GetParam().yesCalls);
    EXPECT_FLOAT_EQ(timeScaleInCallback, 0.0f);
    // Back to 1, not to the 0.5 set at the start: the close restores the defaults and not the
    // scale it found.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
    EXPECT_TRUE(back->IsEnable());
    // The key being enabled is not enough. An action left over would make the next back press act
    // on an offer that is gone.
    EXPECT_EQ(back->ActionCount(), 0);
    EXPECT_FALSE(OverlapDialogManager::ExistsDialog());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OfferCloses,
    ::testing::Values(CloseCase{"NoTwiceQuickly",
                                [](OfferDialogsTest& t) {
                                    // Both presses fall in the same frame, before the first has
                                    // taken the dialog away, and must still count as one close.
                                    t.Press("GetAvatarDialog/Panel/Buttons/NoButton");
                                    t.Press("GetAvatarDialog/Panel/Buttons/NoButton");
                                },
                                0},
                      CloseCase{"BackKey", [](OfferDialogsTest& t) { t.Back(); }, 0},
                      CloseCase{"CloseButton",
                                [](OfferDialogsTest& t) { t.Press("GetAvatarDialog/Panel/CloseButton"); }, 0},
                      CloseCase{"VideoNotWatched",
                                [](OfferDialogsTest& t) {
                                    t.Press("GetAvatarDialog/Panel/Buttons/YesButton");
                                    // Without this check an offer that never ran its yes action
                                    // would end in a call to an empty function, which throws.
                                    ASSERT_TRUE(t.pendingResult);
                                    t.pendingResult(false);
                                },
                                1},
                      CloseCase{"YesThenNoWhileTheVideoRuns",
                                [](OfferDialogsTest& t) {
                                    // The presses on no and yes come while the video's answer is
                                    // still open. The yes action may run only once, and the late
                                    // answer must not lead to a second close.
                                    t.Press("GetAvatarDialog/Panel/Buttons/YesButton");
                                    t.Press("GetAvatarDialog/Panel/Buttons/NoButton");
                                    t.Press("GetAvatarDialog/Panel/Buttons/YesButton");
                                    t.pendingResult(false);
                                },
                                1}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole road of a watched video: yes asks the rewarded-video manager, the network reports,
// "Get" plays with the back key off, its end closes the offer.
TEST_F(OfferDialogsTest, AWatchedVideoPlaysGetWithTheBackKeyOffUntilItEnds) {
    bool granted = false;
    GetAvatarDialogManager::ShowDialog(
        kNameko,
        [&](std::function<void(bool)> result) {
            // The result is captured by value, since the video ends long after this lambda has
            // returned. The granted flag can be a reference because it lives as long as the test.
            ads->ShowRewardVideo([&granted, result](bool watched) {
                granted = watched;
                result(watched);
            });
        },
        [&] {
            log.push_back("done");
            timeScaleInCallback = engine::Time::timeScale();
        });
    Settle();
    std::string below;
    Press("GetAvatarDialog/Panel/Buttons/YesButton");
    EXPECT_FALSE(back->IsEnable()) << "off from yes";
    EXPECT_EQ(network->showCount, 1);
    // The network reports in the order of a real video: opened, rewarded, closed. The frame after
    // the reports gives the ad manager the chance to pass them on before the outcome is checked.
    network->Opened();
    Frame();
    network->Rewarded();
    network->Closed();
    Frame();
    EXPECT_TRUE(granted);
    EXPECT_FALSE(back->IsEnable()) << "still off while Get plays";
    EXPECT_TRUE(Find("GetAvatarDialog/Panel/GotIt")->activeInHierarchy()) << "Get is playing";
    PressBack();
    EXPECT_FALSE(Find("GetAvatarDialog/Panel/CloseButton")->activeInHierarchy());
    Find(kGet)->GetComponent<GetAvatarDialogManager>()->OnHide();  // as if a close were still tapped
    // The offer's action is still registered, so neither the key press nor the direct call to
    // OnHide has begun a close during "Get".
    EXPECT_EQ(back->ActionCount(), 1) << "nothing popped while the key is off";
    Settle(90);  // "Get" lasts 1.3 s
    EXPECT_FALSE(Loaded(kGet));
    EXPECT_EQ(log, std::vector<std::string>{"done"});
    EXPECT_FLOAT_EQ(timeScaleInCallback, 0.0f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(back->IsEnable());
    EXPECT_EQ(back->ActionCount(), 0);
}

TEST_F(OfferDialogsTest, YesWithNoVideoOpensTheNoticeAndWorksAgainAfterIt) {
    // Makes the fake network say that it has no video, which the offer finds out when yes is
    // pressed.
    network->available = false;
    Offer(kSale, kBlueGrill);
    Settle();
    Press("TimeSaleDialog/Panel/Buttons/YesButton");
    Settle();
    ASSERT_TRUE(Loaded(kNotice));
    // With no video to show, the yes action does not run at all, and the key is on so that it can
    // close the notice.
    EXPECT_EQ(yesCalls, 0);
    EXPECT_TRUE(back->IsEnable());
    PressBack();  // closes the notice, not the offer
    Settle();
    EXPECT_FALSE(Loaded(kNotice));
    ASSERT_TRUE(Loaded(kSale));
    network->available = true;
    // The same offer is used again without being reopened, which shows that the failed attempt has
    // left its yes button working.
    Press("TimeSaleDialog/Panel/Buttons/YesButton");
    EXPECT_EQ(yesCalls, 1);
    pendingResult(true);
    Settle(90);
    EXPECT_FALSE(Loaded(kSale));
    EXPECT_EQ(log, std::vector<std::string>{"done"});
}

TEST_F(OfferDialogsTest, AHandOverNeedsNoAnswerAndIgnoresTheBackKeyUntilItEnds) {
    GetAvatarDialogManager::ShowGetDialog(kShimeji, [&] { log.push_back("done"); });
    // Only a few frames, because "Get" starts without an answer and the test wants to see it
    // running. With the back press and the next 20 frames this makes 24, or 0.4 s of the 1.3 s.
    Frames(3);
    ASSERT_TRUE(Loaded(kGet));
    EXPECT_FALSE(back->IsEnable());
    PressBack();
    Frames(20);
    EXPECT_TRUE(Loaded(kGet));
    EXPECT_EQ(back->ActionCount(), 1);
    Settle(120);
    EXPECT_FALSE(Loaded(kGet));
    EXPECT_EQ(log, std::vector<std::string>{"done"});
    EXPECT_TRUE(back->IsEnable());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

// Both offers are requested before a frame has run, so the second has to wait. The tags show
// whether each callback stayed with its own offer.
TEST_F(OfferDialogsTest, TwoQueuedOffersEachRunTheirOwnCallback) {
    Offer(kGet, kNameko, "play-days skin");
    Offer(kGet, kShimeji, "stage skin");
    Settle();
    EXPECT_EQ(TextAt("GetAvatarDialog/Panel/Name"), "Nameko");
    Press("GetAvatarDialog/Panel/Buttons/NoButton");
    Settle();
    // The second callback must not have run yet: its offer has only just come up.
    EXPECT_EQ(log, std::vector<std::string>{"play-days skin"});
    ASSERT_TRUE(Loaded(kGet)) << "the second comes up after the first has gone";
    EXPECT_EQ(TextAt("GetAvatarDialog/Panel/Name"), "Shimeji");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f) << "the second offer freezes time again";
    Press("GetAvatarDialog/Panel/Buttons/YesButton");
    // This answers the second offer, since yes was never pressed on the first.
    pendingResult(true);
    Settle(90);
    EXPECT_FALSE(Loaded(kGet));
    EXPECT_EQ(log, (std::vector<std::string>{"play-days skin", "stage skin"}));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

struct ProgressCase {
    const char* name;
    // Maps a skin's id to the number of videos watched for it.
    std::map<int32_t, int32_t> watched;
    std::string text;
};

class TimeSaleProgress : public ::testing::TestWithParam<ProgressCase> {};

// Needs no world, because the text is made from the skin and the record alone. For id 1002 with 2
// watched and 4 needed it is "2 / 4"; an id that is not in the map counts as 0, and the 3 videos
// of id 1003 do not help.
TEST_P(TimeSaleProgress, CountsTheVideosOfThisSkin) {
    GameData data;
    data.watchedAdCountDictionary = GetParam().watched;
    EXPECT_EQ(TimeSaleDialogManager::ProgressText(kBlueGrill, data), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Counts, TimeSaleProgress,
                         ::testing::Values(ProgressCase{"NoneWatched", {}, "0 / 4"},
                                           ProgressCase{"TwoWatched", {{1002, 2}}, "2 / 4"},
                                           ProgressCase{"OnlyAnotherSkinsCount", {{1003, 3}}, "0 / 4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OfferDialogsTest, TheTimeSaleShowsTheRecordsCount) {
    // Set before the offer is shown, so that the dialog finds the count when it fills its labels.
    GameDataManager::GameData().watchedAdCountDictionary[1002] = 3;
    Offer(kSale, kBlueGrill);
    Settle();
    EXPECT_EQ(TextAt("TimeSaleDialog/Panel/Progress/Count"), "3 / 4");
    EXPECT_EQ(TextAt("TimeSaleDialog/Panel/Name"), "Blue Clay Grill");
}

// Once the grill stand is the player's, the videos watched toward it are no news: "Got it!"
// stands alone, as on the skin offer; both when it is handed over and when a video was watched.
TEST_F(OfferDialogsTest, TheTimeSaleGetShowsNoCount) {
    // Both rounds run in the same world, so the first must have closed completely before the
    // second begins. The log is cleared in between, as it would otherwise hold two entries.
    for (bool handedOver : {true, false}) {
        SCOPED_TRACE(handedOver ? "handed over" : "video watched");
        log.clear();
        GameDataManager::GameData().watchedAdCountDictionary[1002] = 1;
        if (handedOver) {
            TimeSaleDialogManager::ShowGetDialog(kBlueGrill, [&] { log.push_back("done"); });
        } else {
            Offer(kSale, kBlueGrill);
            Settle();
            // Shows that the count is there to begin with, so its absence during "Get" means that
            // it was hidden.
            EXPECT_TRUE(Find("TimeSaleDialog/Panel/Progress")->activeInHierarchy()) << "the offer shows the count";
            Press("TimeSaleDialog/Panel/Buttons/YesButton");
            ASSERT_TRUE(pendingResult);
            pendingResult(true);
        }
        // 40 frames are about 0.67 s, half way through "Get", when the offer's own parts must
        // already be gone.
        Settle(40);  // into "Get", which lasts 1.3 s
        ASSERT_TRUE(Loaded(kSale));
        EXPECT_TRUE(Find("TimeSaleDialog/Panel/GotIt")->activeInHierarchy());
        EXPECT_FALSE(Find("TimeSaleDialog/Panel/Progress")->activeInHierarchy())
            << TextAt("TimeSaleDialog/Panel/Progress/Count");
        Settle(120);
        EXPECT_FALSE(Loaded(kSale));
        EXPECT_EQ(log, std::vector<std::string>{"done"});
    }
}

// A hand-over (a grill stand earned with its videos in the collection) is no offer: from its first
// frame to its last it shows neither the offer's message nor its buttons, and its ribbon names a
// new grill, not a sale. The offer of the same stand keeps both.
TEST_F(OfferDialogsTest, AHandOverNeverShowsTheOffer) {
    TimeSaleDialogManager::ShowGetDialog(kBlueGrill, [&] { log.push_back("done"); });
    int shown = 0;
    // Looks at each frame instead of waiting, because an offer that flashes up for a single frame
    // would be missed otherwise. The loop ends with the callback, or after 200 frames if it never
    // comes.
    for (int frame = 0; frame < 200 && log.empty(); ++frame) {
        Frame();
        // Frames before the scene has loaded have nothing to look at and are not counted.
        if (!Loaded(kSale) || !Find("TimeSaleDialog/Panel")) continue;
        ++shown;
        SCOPED_TRACE("frame " + std::to_string(shown) + " of the hand-over");
        for (const char* part : {"Message", "Buttons", "CloseButton"})
            EXPECT_FALSE(Find(std::string("TimeSaleDialog/Panel/") + part)->activeInHierarchy()) << part;
        EXPECT_EQ(TextAt("TimeSaleDialog/Panel/Ribbon/Title"), "New grill!");
    }
    // Makes sure the checks in the loop really ran; "Get" alone takes about 78 frames.
    EXPECT_GT(shown, 30);
    EXPECT_EQ(log, std::vector<std::string>{"done"});

    // The same stand as a real offer shows the parts that were hidden before, so the checks above
    // did not pass just because the dialog lacks them.
    Offer(kSale, kBlueGrill);
    Settle();
    EXPECT_EQ(TextAt("TimeSaleDialog/Panel/Ribbon/Title"), "Limited time!");
    EXPECT_TRUE(Find("TimeSaleDialog/Panel/Buttons")->activeInHierarchy());
    EXPECT_TRUE(Find("TimeSaleDialog/Panel/Message")->activeInHierarchy());
}

// Every character of every label has a glyph and no label wraps, in each language, for both
// offers, the "Get" animation and the notice over an offer; the frames are written out for a look
// (ZELVINT_KEEP_SHOTS=1 keeps them).
struct LanguageCase {
    const char* name;
    engine::SystemLanguage device;
};

class OfferLook : public OfferDialogsTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void Shoot(const std::string& what) {
        const auto shot = testsupport::TempPath(std::string("zelvint_offer_") + what + "_" + GetParam().name, ".png");
        // Taking the picture is itself checked, even when the file is removed straight afterwards.
        EXPECT_TRUE(engine::platform::CaptureScreenshot(shot.string()));
        if (!std::getenv("ZELVINT_KEEP_SHOTS")) std::filesystem::remove(shot);
    }
    // Counts visible labels and checks each one. The lower limit keeps the check from passing on a
    // dialog that shows little or nothing; it is not an exact number, so further labels do no
    // harm.
    void CheckLabels(const char* dialog, int atLeast) {
        int labels = 0;
        for (auto* text : Find(dialog)->GetComponentsInChildren<TextWithFontChanger>()) {
            if (!text->gameObject()->activeInHierarchy()) continue;
            ++labels;
            // Works on characters and not bytes: a Chinese character takes three bytes in UTF-8
            // but one glyph. Line breaks have no glyph and are taken out before the counts are
            // compared.
            std::u32string chars = engine::DecodeUtf8(text->text);
            std::erase(chars, U'\n');
            ASSERT_TRUE(text->font);
            ASSERT_EQ(text->lastLayout().glyphs.size(), chars.size()) << text->text;
            for (const auto& g : text->lastLayout().glyphs)
                EXPECT_GE(g.glyph->fileIndex, 0) << "no face has U+" << std::hex << int(g.glyph->codepoint);
            EXPECT_EQ(text->lastLayout().lineCount, 1) << "a label wraps: " << text->text;
        }
        EXPECT_GE(labels, atLeast);
    }
};

TEST_P(OfferLook, EveryLabelIsDrawnOnOneLine) {
    // Headless drawing lets the screenshots be taken without a window; TearDown switches it back.
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Application::SetSystemLanguage(GetParam().device);
    // The manager was created in SetUp with English, so the new device language has to be loaded
    // explicitly.
    LanguageManager::Instance()->UpdateLang();
    GameDataManager::GameData().watchedAdCountDictionary[1002] = 1;

    Offer(kGet, kNameko);
    Settle();
    CheckLabels(kGet, 5);
    Shoot("get_avatar");
    Press("GetAvatarDialog/Panel/Buttons/YesButton");
    pendingResult(true);
    // After 40 frames "Get" is on screen and the offer's buttons are gone, so fewer labels are
    // expected than before.
    Frames(40);
    CheckLabels(kGet, 3);
    Shoot("get_avatar_got");
    // Together with the 40 frames above this is about 1.67 s, past the end of "Get". The offer has
    // to be gone, or the next one would only be queued.
    Settle(60);
    ASSERT_FALSE(Loaded(kGet));

    Offer(kSale, kBlueGrill);
    Settle();
    CheckLabels(kSale, 7);
    Shoot("time_sale");
    // Without a video yes brings up the notice over the offer. The test ends with both open and
    // leaves it to TearDown to clear them.
    network->available = false;
    Press("TimeSaleDialog/Panel/Buttons/YesButton");
    Settle();
    ASSERT_TRUE(Loaded(kNotice));
    Shoot("unable_watch");
}

INSTANTIATE_TEST_SUITE_P(Languages, OfferLook,
                         ::testing::Values(LanguageCase{"ja", engine::SystemLanguage::Japanese},
                                           LanguageCase{"en", engine::SystemLanguage::English},
                                           LanguageCase{"zh_CN", engine::SystemLanguage::ChineseSimplified},
                                           LanguageCase{"zh_TW", engine::SystemLanguage::ChineseTraditional}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
