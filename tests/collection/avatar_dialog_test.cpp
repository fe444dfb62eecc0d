// The skin collection in the whole game as it boots (persistent root, transitions, the title,
// rewarded videos on the scripted network, the real offer dialogs), over a skin sheet of the
// test's own: the list pages and dots, the sort and the count, wearing and random wearing, the
// detail view, the grill-stand videos and the hand-over, the badges, and closing.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "collection/avatar_dialog_manager.h"
#include "data/const.h"
#include "data/spreadsheet_data_manager.h"
#include "data/text_encryptor.h"
#include "engine/io/player_prefs.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "game/camera_pivot.h"
#include "services/scripted_ad_network.h"
#include "tests/game/play_test_support.h"
#include "ui/ad_manager.h"
#include "ui/back_button_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/overlap_dialog_manager.h"
#include "ui/transition_manager.h"

namespace zelvint {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDialog = "AvatarDialog";
constexpr const char* kHandOver = "TimeSaleDialog";
constexpr const char* kNotice = "UnableWatchVideoDialog";
constexpr int kGrill = 1005;  // three videos
// The id lies well above those of the stage skins, which count up from 2 and reach 24 in the
// largest case, so the two cannot collide.
constexpr int kNotAvailable = 90;

// One row of the sheet before it becomes JSON. Category 1 is a character skin and 2 a grill stand.
// The conditions used are 1 for the defaults, 3 for the row that is not listed, 4 for a stage
// threshold and 10 for a number of videos; value is that threshold or number.
struct SheetRow {
    int id, category, condition, value;
    const char* prefab;
    float ratio = 1;
    bool silhouette = false;
};

// The default skin and grill stand, `stageSkins` stage skins (ids 2, 3, … with rising
// thresholds far beyond the record), a skin of no condition that is never listed and a grill
// stand earned by three videos.
std::vector<SheetRow> Sheet(int stageSkins) {
    std::vector<SheetRow> rows{{1, 1, 1, 0, "avatar_001"},
                               {1001, 2, 1, 0, "brazier_001"},
                               {kNotAvailable, 1, 3, 0, "kinoko_proto", 0, true},
                               {kGrill, 2, 10, 3, "grill_takoyaki", 3}};
    const char* prefabs[] = {"kinoko_nameko", "kinoko_shimeji", "kinoko_matsutake", "kinoko_amanita"};
    for (int i = 0; i < stageSkins; ++i) rows.push_back({2 + i, 1, 4, 100 + 10 * i, prefabs[i % 4], 1, i % 2 == 1});
    return rows;
}

std::string SheetJson(const std::vector<SheetRow>& rows) {
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        const SheetRow& r = rows[i];
        out << (i ? "," : "") << R"({"id": )" << r.id << R"(, "nameId": )" << (r.category == 1 ? 6 : 1005)
            << R"(, "category": )" << r.category << R"(, "prefabName": ")" << r.prefab
            << R"(", "acquisitionCondition": )" << r.condition << R"(, "value": )" << r.value << R"(, "silhouette": )"
            << (r.silhouette ? "true" : "false") << R"(, "ratio": )" << r.ratio << "}";
    }
    out << "]";
    return out.str();
}

class AvatarDialogTest : public playtest::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        engine::PlayerPrefs::Close();
        // A dialog over the play that a previous test left half closed must not hold the queue.
        OverlapDialogManager::ResetAll();
    }
    void TearDown() override {
        PlayTest::TearDown();
        AdManager::UseNetwork(nullptr);
        engine::PlayerPrefs::Close();
        engine::Resources::ResetRootsToDefault();
        engine::Resources::ClearCache();
        SpreadsheetDataManager::Sheets().ClearCache();
    }

    // The game on the title, with this skin sheet in front of the shipped one.
    void Boot(int stageSkins, ScriptedAdMode ads = ScriptedAdMode::Ready) {
        fs::create_directories(dataDir_ / "res" / "Data");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the folder becomes a resource root. The sheet is written encrypted.
        std::ofstream(dataDir_ / "res" / "Data" / (std::string(Const::AvatarDataSheet) + ".txt"))
            << TextEncryptor::Encrypt(SheetJson(Sheet(stageSkins)));
        engine::Resources::AddRoot(dataDir_ / "res", true);
        // A sheet cached earlier would hide the new file, so the cache is emptied after the root
        // is added and before a scene loads.
        SpreadsheetDataManager::Sheets().ClearCache();
        AdManager::UseNetwork(std::make_shared<ScriptedAdNetwork>(ads));
        InitializeEngineSettings::Initialize();
        engine::SceneManager::LoadScene(std::string(ToString(GameScenes::TransitionManager)));
        // A failed ASSERT in a helper returns from that helper and not from the test, which is why
        // the tests wrap Boot and OpenByTap in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WaitFor([&] { return GameManager::ExistsInstance() && Game()->state == GameState::Waiting; }));
    }
    // Runs frames until the condition holds. It is checked before each frame, so a condition that
    // is already true costs no frame, and once more after the last one, so a change made in frame
    // 900 still counts.
    bool WaitFor(const std::function<bool()>& done, int maxFrames = 900) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    static bool Loaded(const char* scene) { return engine::SceneManager::GetSceneByName(scene) != nullptr; }
    static GameData& Record() { return GameDataManager::GameData(); }
    // Looks the dialog up afresh on each call. It gives null while the scene is not loaded or no
    // root object carries the manager, so it also serves as the test for an open dialog.
    static AvatarDialogManager* Dialog() {
        engine::Scene* s = engine::SceneManager::GetSceneByName(kDialog);
        if (!s) return nullptr;
        for (engine::GameObject* root : s->GetRootGameObjects())
            if (auto* d = root->GetComponent<AvatarDialogManager>()) return d;
        return nullptr;
    }
    // A tap on the title's collection button, where a player's finger goes.
    void OpenByTap() {
        Down({90, 1224});
        // The frame between press and release lets the game see the finger down before it goes up.
        Frame();
        Up({90, 1224});
        ASSERT_TRUE(WaitFor([&] { return Dialog() != nullptr; }));
        Frames(25);  // the opening animation and the first scroll to the worn skin's page
    }
    // Counts the children whose own active flag is set, whatever the state of their parents; a
    // null transform counts as zero. Hidden children are left out, so the result is the number of
    // pages, dots or panels in use.
    static int ActiveChildren(const engine::Ref<engine::RectTransform>& rt) {
        int n = 0;
        for (int i = 0; rt && i < rt->childCount(); ++i) n += rt->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
    // Searches the slots of the tab now shown, so a grill stand is found after OnBrazier and not
    // before. The dialog must be open, because Dialog() is dereferenced unchecked.
    static AvatarNode* Node(int id) {
        for (const auto& n : Dialog()->nodeList)
            if (n && n->Id() == id) return n.get();
        return nullptr;
    }
    // Returns the ids of all marked slots, not just the first, so a comparison with a one-element
    // vector also fails when an old mark was left behind.
    static std::vector<int> WornMarks() {
        std::vector<int> ids;
        for (const auto& n : Dialog()->nodeList)
            if (n && n->IsSelected()) ids.push_back(n->Id());
        return ids;
    }
    // Presses the button directly, without a pointer position, so a slot on a page that is
    // scrolled away can be clicked too. A null node fails the test but returns from this helper
    // alone.
    static void Click(AvatarNode* node) {
        ASSERT_TRUE(node);
        node->button->Press();
    }
    std::string Worn() { return Game()->mushroom->avatar->gameObject()->name(); }
    BackButtonManager* Back() { return BackButtonManager::Instance(); }
    // The key press is queued and one frame is run. Closing takes longer than that, so callers
    // wait or run more frames before they look at the result.
    void PressBack() {
        pending_.push_back([] { engine::Input::KeyDown(engine::KeyCode::Escape); });
        Frame();
    }
};

// ---------------------------------------------------------------- pages and dots

struct PagesCase {
    const char* name;
    int stageSkins;  // listed character skins: these plus the default
    int pages;
    int dots;
    int childrenOfLastPage;  // slots, and on page 0 the random button
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

class CollectionPages : public AvatarDialogTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(CollectionPages, TheRandomButtonTakesTheFirstSlotAndDotsComeWithASecondPage) {
    const PagesCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot(c.stageSkins));
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    AvatarDialogManager* d = Dialog();
    EXPECT_EQ(ActiveChildren(d->listContent), c.pages);
    EXPECT_EQ(ActiveChildren(d->pageIconContent), c.dots);
    // The last child is read as the last page, which relies on the pages lying under listContent
    // in page order.
    auto* last = d->listContent->GetChild(d->listContent->childCount() - 1);
    EXPECT_EQ(last->childCount(), c.childrenOfLastPage);
    EXPECT_EQ(static_cast<int>(d->nodeList.size()), c.stageSkins + 1) << "the never-available skin is not listed";
    EXPECT_EQ(d->avatarCountText->text, "1/" + std::to_string(c.stageSkins + 1)) << "nor counted";
    EXPECT_FALSE(Node(kNotAvailable));
    // The random button and the first eleven skins share page 0.
    auto* first = d->listContent->GetChild(0);
    EXPECT_TRUE(first->GetChild(0)->gameObject()->GetComponent<RandomButton>());
    // Ten stage skins fill the page exactly: the button, the default and ten more. With eleven the
    // sum is 13 and the page stops at 12.
    EXPECT_EQ(first->childCount(), std::min(12, c.stageSkins + 2));
}

INSTANTIATE_TEST_SUITE_P(Sheets, CollectionPages,
                         ::testing::Values(PagesCase{"ElevenSkinsOnePage", 10, 1, 0, 12},
                                           PagesCase{"TwelveSkinsTwoPages", 11, 2, 2, 1},
                                           PagesCase{"TwentyFourSkinsThreePages", 23, 3, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Row 8 leads with condition 1. Rows 3 and 2 share condition 4 and go by threshold, 10 before 30.
// Rows 5, 4 and 6 tie on condition 9 and value 0, so ratio 3 comes first and the other two go by
// id. Row 1 with condition 10 ends the list, and row 7 with condition 3 drops out.
TEST(AvatarDialogSort, ByConditionThenThresholdThenWeightThenId) {
    auto row = [](int id, int condition, int value, float ratio) {
        auto r = std::make_shared<AvatarData>();
        r->id = id;
        r->category = 1;
        r->acquisitionCondition = condition;
        r->value = value;
        r->ratio = ratio;
        return std::shared_ptr<const AvatarData>(r);
    };
    const AvatarRows sheet{row(1, 10, 5, 1), row(2, 4, 30, 1), row(3, 4, 10, 1), row(4, 9, 0, 1),
                           row(5, 9, 0, 3),  row(6, 9, 0, 1),  row(7, 3, 0, 1),  row(8, 1, 0, 1)};
    std::vector<int> ids;
    for (const auto& r : AvatarDialogManager::SortedRows(sheet, AvatarCategory::Avatar)) ids.push_back(r->id);
    EXPECT_EQ(ids, (std::vector<int>{8, 3, 2, 5, 4, 6, 1})) << "no never-available row; heavier first, then by id";
    EXPECT_TRUE(AvatarDialogManager::SortedRows(sheet, AvatarCategory::Brazier).empty());
}

// ---------------------------------------------------------------- opening, wearing, closing

TEST_F(AvatarDialogTest, ATapOpensItWearingChangesTheTitleAtOnceAndTheBackKeyBringsTheTitleBack) {
    ASSERT_NO_FATAL_FAILURE(Boot(11));
    Record().avatarIdList.push_back(3);
    // The flag goes through three states here: absent before the dialog is opened, 1 once it has
    // been opened, and 2 once the grill tab has been shown. The title's badge goes out at the
    // first step, the tab's badge at the second.
    Record().flagDictionary.erase(Const::ToInt(Const::FlagCategory::AddBrazier));
    Game()->avatarDialogBadge->SetActive(true);  // as a record from before the grill stands shows it
    const std::string before = Worn();
    engine::GameObject* hand = Game()->handAnimator->gameObject();
    ASSERT_TRUE(hand->activeSelf());
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    AvatarDialogManager* d = Dialog();
    EXPECT_FALSE(hand->activeSelf()) << "the title's hand would stand over the skin shown";
    EXPECT_FALSE(Game()->avatarDialogBadge->activeSelf());
    EXPECT_EQ(Record().GetFlag(Const::FlagCategory::AddBrazier), 1);
    EXPECT_TRUE(d->brazierPanelBadge->activeSelf()) << "the grill tab is still news";
    EXPECT_FALSE(Game()->canvas->gameObject()->activeSelf());
    // The dialog has registered one back action. The detail view adds a second one on top, so this
    // count tells which of the two the back key will close.
    EXPECT_EQ(Back()->ActionCount(), 1);
    EXPECT_EQ(WornMarks(), std::vector<int>{1});

    Click(Node(3));
    EXPECT_NE(Worn(), before) << "the title's mushroom changes at once";
    EXPECT_EQ(Worn(), "kinoko_shimeji");
    EXPECT_EQ(Record().avatarId, 3);
    EXPECT_EQ(WornMarks(), std::vector<int>{3});
    EXPECT_EQ(d->avatarNameText->text, AvatarRules::Name(*AvatarRules::Find(AvatarRules::Sheet(), 3)));

    d->OnBrazier();
    EXPECT_FALSE(d->brazierPanelBadge->activeSelf());
    EXPECT_EQ(Record().GetFlag(Const::FlagCategory::AddBrazier), 2);
    // The tab lists stands 1001 and 1005, and the record owns the default one.
    EXPECT_EQ(d->avatarCountText->text, "1/2");

    PressBack();
    ASSERT_TRUE(WaitFor([&] { return !Loaded(kDialog); }));
    Frames(2);
    EXPECT_TRUE(Game()->canvas->gameObject()->activeSelf());
    EXPECT_TRUE(Game()->brazierPivot->gameObject()->activeSelf());
    EXPECT_TRUE(hand->activeSelf());
    EXPECT_FLOAT_EQ(Game()->cameraPivot->transform()->position().y, 0);
    EXPECT_EQ(Back()->ActionCount(), 0);
    EXPECT_FALSE(DialogManager::IsShowingDialog());
    EXPECT_EQ(Game()->state, GameState::Waiting);

    // The record on disk has the skin once the scene has gone.
    engine::Ref<GameManager> old = Game();
    GameManager::TransitionToMainFromAnywhere(false);
    ASSERT_TRUE(WaitFor([&] { return !old && GameManager::ExistsInstance(); }));
    // Without this the next two checks would read the record still held in memory and prove
    // nothing about the saved one.
    GameDataManager::Unload();
    EXPECT_EQ(GameDataManager::GameData().avatarId, 3);
    EXPECT_EQ(GameDataManager::GameData().GetFlag(Const::FlagCategory::AddBrazier), 2);
}

// Wearing a skin pops a sparkle over the skin shown above the panel, and the sparkle is gone again
// within a second: it does not stay there as a yellow cross over the skin (or, behind the name
// plate, a yellow beam through it).
TEST_F(AvatarDialogTest, TheSparkleOfAWornSkinFadesAway) {
    ASSERT_NO_FATAL_FAILURE(Boot(11));
    Record().avatarIdList.push_back(3);
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    AvatarDialogManager* d = Dialog();
    ASSERT_TRUE(d->changeEffect);
    Click(Node(3));
    ASSERT_TRUE(d->changeEffect->activeSelf());
    auto* sparkle = d->changeEffect->GetComponent<engine::Image>();
    ASSERT_NE(sparkle, nullptr);
    Frames(5);
    EXPECT_GT(sparkle->color.a, 0.9f) << "it shows first";
    Frames(60);
    EXPECT_LT(sparkle->color.a, 0.01f);
}

TEST_F(AvatarDialogTest, RandomWearingClearsTheWornMarksUntilAnOwnedSlotIsTapped) {
    ASSERT_NO_FATAL_FAILURE(Boot(11));
    Record().avatarIdList.push_back(3);
    Record().avatarIdList.push_back(4);
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    AvatarDialogManager* d = Dialog();
    ASSERT_TRUE(d->randomButton);
    d->randomButton->button->Press();
    EXPECT_TRUE(Record().isRandomAvatar);
    EXPECT_TRUE(WornMarks().empty());
    EXPECT_TRUE(d->randomButton->IsSelected());
    // The draw may land on any of the three owned ids, the current one included, so the test
    // accepts each of them and does not expect a change.
    EXPECT_TRUE(Record().avatarId == 1 || Record().avatarId == 3 || Record().avatarId == 4) << "an owned skin";
    EXPECT_FALSE(Record().isRandomBrazier) << "only the shown tab";

    Click(Node(4));
    EXPECT_FALSE(Record().isRandomAvatar);
    EXPECT_FALSE(d->randomButton->IsSelected());
    EXPECT_EQ(WornMarks(), std::vector<int>{4});
}

TEST_F(AvatarDialogTest, ADialogOpenedWithRandomWearingOnShowsPageZeroAndNoMark) {
    ASSERT_NO_FATAL_FAILURE(Boot(11));
    Record().avatarIdList.push_back(12);
    // Page 0 holds the random button and eleven skins, so id 12, twelfth in the list, falls on
    // page 1. That makes page 0 below a result of the random flag and not of the worn skin.
    Record().avatarId = 12;  // the twelfth skin, alone on page 1
    Record().isRandomAvatar = true;
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    EXPECT_TRUE(WornMarks().empty());
    EXPECT_TRUE(Dialog()->randomButton->IsSelected());
    EXPECT_EQ(Dialog()->listPageScrollRect->prevPageIndexLate, 0);
}

TEST_F(AvatarDialogTest, TheListOpensOnThePageOfTheWornSkin) {
    ASSERT_NO_FATAL_FAILURE(Boot(11));
    Record().avatarIdList.push_back(12);
    Record().avatarId = 12;
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    // page is the dialog's own idea of the page and prevPageIndexLate that of the scroll view.
    // Both are checked because they are separate values that have to agree.
    EXPECT_EQ(Dialog()->page, 1);
    EXPECT_EQ(Dialog()->listPageScrollRect->prevPageIndexLate, 1);
    EXPECT_EQ(WornMarks(), std::vector<int>{12});
}

// ---------------------------------------------------------------- the detail view

TEST_F(AvatarDialogTest, TheDetailPagesThroughLockedSkinsAndClosesOnTheirListPage) {
    ASSERT_NO_FATAL_FAILURE(Boot(11));
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    AvatarDialogManager* d = Dialog();
    // Skin 11 is not owned, so the tap opens the detail view, where a tap on an owned skin would
    // wear it.
    Click(Node(11));  // the eleventh listed: the last of page 0
    EXPECT_TRUE(d->IsDetailOpen());
    EXPECT_EQ(Back()->ActionCount(), 2);
    EXPECT_FALSE(d->listPageScrollRect->gameObject()->activeSelf());
    EXPECT_EQ(ActiveChildren(d->detailContent), 3) << "the one before, this one, the one after";
    EXPECT_EQ(d->detailPageScrollRect->prevPageIndexLate, 1);

    // Paging on to the twelfth skin re-centres on it: it is the last, so nothing follows it.
    d->detailPageScrollRect->ChangePage(2);
    Frames(40);
    EXPECT_EQ(d->detailAvatarData.id, 12);
    EXPECT_EQ(ActiveChildren(d->detailContent), 2);
    EXPECT_EQ(d->detailPageScrollRect->prevPageIndexLate, 1);

    // Closing shows the list page that holds it, and the back key again closes the dialog.
    PressBack();
    Frames(3);
    EXPECT_FALSE(d->IsDetailOpen());
    EXPECT_TRUE(d->listPageScrollRect->gameObject()->activeSelf());
    // The detail was opened from page 0, but skin 12 lies on page 1, so the list has to follow the
    // skin last shown.
    EXPECT_EQ(d->page, 1);
    EXPECT_EQ(d->listPageScrollRect->prevPageIndexLate, 1);
    EXPECT_EQ(Back()->ActionCount(), 1);
    EXPECT_TRUE(Loaded(kDialog));
}

// The tabs stay on screen over the detail view; the other one closes the detail and shows its list.
TEST_F(AvatarDialogTest, TheOtherTabFromTheDetailViewShowsItsList) {
    ASSERT_NO_FATAL_FAILURE(Boot(11));
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    AvatarDialogManager* d = Dialog();
    Click(Node(11));
    ASSERT_TRUE(d->IsDetailOpen());
    d->OnAvatar();  // the tab already shown: the detail stays
    EXPECT_TRUE(d->IsDetailOpen());
    d->OnBrazier();
    Frames(3);
    EXPECT_FALSE(d->IsDetailOpen());
    EXPECT_EQ(d->selectedCategory, AvatarCategory::Brazier);
    EXPECT_TRUE(d->listPageScrollRect->gameObject()->activeSelf());
    EXPECT_FALSE(d->detailPageScrollRect->gameObject()->activeSelf());
    // The detail view's back action has to go with it. If it stayed, the count would be 2 and the
    // next back key would be spent on a view that is already closed.
    EXPECT_EQ(Back()->ActionCount(), 1) << "the back key closes the dialog again";
    d->OnAvatar();
    EXPECT_EQ(d->selectedCategory, AvatarCategory::Avatar);
    EXPECT_TRUE(Loaded(kDialog));
}

TEST_F(AvatarDialogTest, TheFirstLockedSkinHasNoPanelBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(Boot(3));
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    AvatarDialogManager* d = Dialog();
    Click(Node(2));
    // The default skin stands before skin 2 in the list but is owned, so it gets no panel. What
    // remains is skin 2 at index 0 and skin 3 after it.
    EXPECT_EQ(ActiveChildren(d->detailContent), 2);
    EXPECT_EQ(d->detailPageScrollRect->prevPageIndexLate, 0);
    d->OnCloseDetail();
    Frames(3);
    EXPECT_EQ(d->page, 0);
    EXPECT_FALSE(d->IsDetailOpen());
}

// ---------------------------------------------------------------- grill stands earned by videos

TEST_F(AvatarDialogTest, TheThirdVideoGrantsTheGrillStandHandsItOverAndWearsIt) {
    ASSERT_NO_FATAL_FAILURE(Boot(3));
    // Two of three videos are already counted, so a single one completes the set. Random wearing
    // is switched on as well, to see that putting on the new stand switches it off.
    Record().watchedAdCountDictionary[kGrill] = 2;
    Record().isRandomBrazier = true;
    const int adCount = Record().adCount;
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    AvatarDialogManager* d = Dialog();
    d->OnBrazier();
    Frames(3);
    AvatarNode* slot = Node(kGrill);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->gaugeText->text, "2 / 3");
    EXPECT_TRUE(slot->adIcon->activeSelf());
    Click(slot);
    // The video plays, then the gauge fills with every input off.
    ASSERT_TRUE(WaitFor([&] { return Record().watchedAdCountDictionary[kGrill] == 3; }));
    EXPECT_EQ(Record().adCount, adCount + 1);
    EXPECT_TRUE(Record().HasAvatar(*AvatarRules::Find(AvatarRules::Sheet(), kGrill)));
    EXPECT_EQ(slot->gaugeText->text, "3 / 3");
    EXPECT_EQ(engine::EventSystem::current(), nullptr) << "no tap reaches the interface";
    EXPECT_FALSE(Back()->IsEnable());
    Frames(5);
    // Five frames on, the fill must have left 2/3 and not yet reached 1, which shows that it moves
    // gradually and does not jump.
    EXPECT_GT(slot->gauge->Percentage(), 2.0f / 3.0f);
    EXPECT_LT(slot->gauge->Percentage(), 1.0f);

    ASSERT_TRUE(WaitFor([&] { return Loaded(kHandOver); }));
    EXPECT_NE(engine::EventSystem::current(), nullptr);
    // The test gives no input here; the hand-over closes by itself, and the stand is worn after
    // that.
    ASSERT_TRUE(WaitFor([&] { return !Loaded(kHandOver); }));
    Frames(3);
    EXPECT_EQ(Record().brazierId, kGrill);
    EXPECT_FALSE(Record().isRandomBrazier);
    EXPECT_EQ(WornMarks(), std::vector<int>{kGrill});
    EXPECT_EQ(d->avatarCountText->text, "2/2");
    EXPECT_TRUE(Back()->IsEnable());
    EXPECT_EQ(Back()->ActionCount(), 1);
}

TEST_F(AvatarDialogTest, ADialogGoneDuringTheLastGaugeLeavesInputOn) {
    ASSERT_NO_FATAL_FAILURE(Boot(3));
    Record().watchedAdCountDictionary[kGrill] = 2;
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    Dialog()->OnBrazier();
    Frames(3);
    Click(Node(kGrill));
    // The wait ends at the first frame with input off, so the dialog is unloaded in the middle of
    // that stretch. Input has to come back even though the dialog is no longer there to finish its
    // gauge.
    ASSERT_TRUE(WaitFor([&] { return engine::EventSystem::current() == nullptr; }));
    TransitionManager::Instance()->UnloadScene(GameScenes::AvatarDialog);
    ASSERT_TRUE(WaitFor([&] { return !Loaded(kDialog); }));
    EXPECT_NE(engine::EventSystem::current(), nullptr);
    EXPECT_TRUE(Back()->IsEnable());
}

struct VideoCase {
    const char* name;
    ScriptedAdMode ads;
    int watchedAfter;
};

void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class GrillVideo : public AvatarDialogTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(GrillVideo, OnlyAVideoWatchedToTheEndCounts) {
    ASSERT_NO_FATAL_FAILURE(Boot(3, GetParam().ads));
    Record().watchedAdCountDictionary.erase(kGrill);
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    Dialog()->OnBrazier();
    Frames(3);
    Click(Node(kGrill));
    // A fixed number of frames is used because in two of the three cases the count must stay as it
    // was, and there is no change to wait for.
    Frames(400);
    // Looking up with find leaves the record as it is, where operator[] would add an entry of
    // zero. A missing entry counts as no videos watched.
    const auto it = Record().watchedAdCountDictionary.find(kGrill);
    EXPECT_EQ(it == Record().watchedAdCountDictionary.end() ? 0 : it->second, GetParam().watchedAfter);
    EXPECT_FALSE(Loaded(kHandOver));
    EXPECT_EQ(Node(kGrill)->gaugeText->text, std::to_string(GetParam().watchedAfter) + " / 3");
    EXPECT_NE(engine::EventSystem::current(), nullptr);
    // Without a video the notice says so; the back key closes it, and the queue of dialogs over
    // the play is free again for the next test.
    EXPECT_EQ(Loaded(kNotice), GetParam().ads == ScriptedAdMode::None);
    if (Loaded(kNotice)) {
        PressBack();
        ASSERT_TRUE(WaitFor([&] { return !Loaded(kNotice); }));
        EXPECT_TRUE(Loaded(kDialog));
    }
}

// A video watched to the end takes the gauge to "1 / 3", still short of a hand-over. One closed
// early and one that could not be had both leave "0 / 3", and the notice tells those two apart.
INSTANTIATE_TEST_SUITE_P(Ads, GrillVideo,
                         ::testing::Values(VideoCase{"Watched", ScriptedAdMode::Ready, 1},
                                           VideoCase{"ClosedEarly", ScriptedAdMode::ClosedEarly, 0},
                                           VideoCase{"NoVideo", ScriptedAdMode::None, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A video counts with the record's own saturating step: at the ceiling a counter stays there
// (a plain +1 would overflow the 32-bit count).
struct CeilingCase {
    const char* name;
    int watched;  // the grill stand's count before the video; -1: a met character skin is claimed
};

void PrintTo(const CeilingCase& c, std::ostream* os) { *os << c.name; }

class CountersAtTheCeiling : public AvatarDialogTest, public ::testing::WithParamInterface<CeilingCase> {};

TEST_P(CountersAtTheCeiling, StayThere) {
    const CeilingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot(3));
    Record().adCount = GameData::MaxCounter;
    ASSERT_NO_FATAL_FAILURE(OpenByTap());
    if (c.watched >= 0) {
        Record().watchedAdCountDictionary[kGrill] = c.watched;
        Dialog()->OnBrazier();
        Frames(3);
        Click(Node(kGrill));
        Frames(60);  // the video (watched at once) and the gauge
        EXPECT_EQ(Record().watchedAdCountDictionary[kGrill], std::min(c.watched + 1, GameData::MaxCounter));
        if (Record().watchedAdCountDictionary[kGrill] >= 3) {
            ASSERT_TRUE(WaitFor([&] { return Loaded(kHandOver); }));
            ASSERT_TRUE(WaitFor([&] { return !Loaded(kHandOver); }));
        }
    } else {
        // The first stage skin (id 2, 100 stages) is met: its slot claims it for a video.
        Record().stage = 101;
        Dialog()->OnAvatar();
        Dialog()->InstantiateNodes();
        Frames(3);
        Click(Node(2));
        ASSERT_TRUE(WaitFor([&] { return Loaded("GetAvatarDialog"); }));
        Frames(20);
        engine::Button* yes = nullptr;
        for (engine::GameObject* root : engine::SceneManager::GetSceneByName("GetAvatarDialog")->GetRootGameObjects())
            for (engine::Button* b : root->GetComponentsInChildren<engine::Button>())
                for (const auto& call : b->onClick.persistentCalls)
                    if (call.method == "OnYes") yes = b;
        ASSERT_TRUE(yes);
        yes->Press();
        ASSERT_TRUE(WaitFor([&] { return Record().HasAvatar(*AvatarRules::Find(AvatarRules::Sheet(), 2)); }));
    }
    EXPECT_EQ(Record().adCount, GameData::MaxCounter);
}

INSTANTIATE_TEST_SUITE_P(Videos, CountersAtTheCeiling,
                         ::testing::Values(CeilingCase{"AGrillStandsVideo", 1},
                                           CeilingCase{"AGrillStandAtItsOwnCeiling", GameData::MaxCounter},
                                           CeilingCase{"ACharacterSkinsClaim", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvint
