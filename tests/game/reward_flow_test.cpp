// After the goal and on the title, in the whole game as it boots (persistent root, transition
// manager, rewarded videos on the scripted network, the real offer dialogs): which offer each
// result makes, what a watched, declined, failed or unavailable video grants, the stage skip,
// random skins and a day that begins while the game keeps running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "collection/avatar_dialog_manager.h"
#include "collection/avatar_progress.h"
#include "collection/avatar_rules.h"
#include "engine/io/player_prefs.h"
#include "services/analytics_manager.h"
#include "services/scripted_ad_network.h"
#include "tests/game/play_test_support.h"
#include "ui/ad_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/overlap_dialog_manager.h"
#include "ui/transition_manager.h"

namespace zelvint {
namespace {

// What the main file holds, read as the next start would: the video count and the skins owned.
struct OnDisk {
    int adCount = -1;
    size_t skins = 0;
};

OnDisk ReadOnDisk() {
    const auto text = engine::ReadFileBytes(TavloStorageManager::ToPath(TavloStorageFilename::Main_Data));
    try {
        for (const auto& d : TavloStorageManager::DeserializeList(text.value_or("")))
            if (d.tag == "GameData") {
                GameData record = GameDataManager::StringToGameData(d.Load<std::string>());
                record.OnDeserialized();
                return {record.adCount, record.avatarIdList.size()};
            }
    } catch (const DataError&) {
    }
    return {};
}

class RecordingSink final : public AnalyticsSink {
public:
    void CustomEvent(const std::string& eventName, const AnalyticsParameters& parameters) override {
        events.push_back(JsonLinesAnalyticsSink::ToJsonLine(eventName, parameters));
        // A reward a video paid for must be on disk by the time the video is counted.
        if (eventName == "ShowAd") atShowAd = ReadOnDisk();
    }
    OnDisk atShowAd;
    int Count(const std::string& part) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const std::string& e) { return e.find(part) != std::string::npos; }));
    }
    std::vector<std::string> events;
};

constexpr const char* kOffer = "GetAvatarDialog";
constexpr const char* kTimeSale = "TimeSaleDialog";
constexpr const char* kNotice = "UnableWatchVideoDialog";

class RewardFlow : public playtest::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        engine::PlayerPrefs::Close();
        OverlapDialogManager::ResetAll();
        sink_ = std::make_shared<RecordingSink>();
        AnalyticsManager::SetSink(sink_);
    }
    void TearDown() override {
        PlayTest::TearDown();
        OverlapDialogManager::ResetAll();
        AdManager::UseNetwork(nullptr);
        AnalyticsManager::SetSink(nullptr);
        engine::PlayerPrefs::Close();
        record_time::SetNowForTests(0);
    }

    // The game as the app starts it, on the title.
    void Boot(ScriptedAdMode mode) {
        AdManager::UseNetwork(std::make_shared<ScriptedAdNetwork>(mode));
        InitializeEngineSettings::Initialize();
        engine::SceneManager::LoadScene(std::string(ToString(GameScenes::TransitionManager)));
        ASSERT_TRUE(WaitFor([&] { return GameManager::ExistsInstance() && Game()->state == GameState::Waiting; }));
        // Events of the start-up are not what these tests look at.
        sink_->events.clear();
    }
    GameData& Record() { return GameDataManager::GameData(); }
    // The game gone as a quit leaves it (the main scene saves the record as it goes); fresh also
    // empties the data folder, as for a new player.
    void EndTheGame(bool fresh = false) {
        engine::Engine::ResetWorld();
        GameDataManager::Unload();
        TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();
        LocalCacheManager::Clear();
        DialogManager::ResetAll();
        OverlapDialogManager::ResetAll();
        if (!fresh) return;
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
    }
    // With ZELVINT_PLAY_SHOTS=DIR the flow leaves screenshots there.
    void Shot(const std::string& name) {
        if (const char* dir = std::getenv("ZELVINT_PLAY_SHOTS")) {
            Frame();
            EXPECT_TRUE(engine::platform::CaptureScreenshot(std::string(dir) + "/" + name + ".png")) << name;
        }
    }

    bool WaitFor(const std::function<bool()>& done, int maxFrames = 900) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    static bool Loaded(const char* scene) { return engine::SceneManager::GetSceneByName(scene) != nullptr; }
    static bool AnyDialog() { return Loaded(kOffer) || Loaded(kTimeSale) || Loaded(kNotice); }

    // The interactable button of a dialog whose click calls method.
    static engine::Button* Button(const char* scene, const std::string& method) {
        engine::Scene* s = engine::SceneManager::GetSceneByName(scene);
        if (!s) return nullptr;
        for (engine::GameObject* root : s->GetRootGameObjects())
            for (engine::Button* b : root->GetComponentsInChildren<engine::Button>())
                for (const auto& call : b->onClick.persistentCalls)
                    if (call.method == method && b->IsInteractable()) return b;
        return nullptr;
    }
    // Waits until the dialog shows that button, then presses it.
    void Press(const char* scene, const std::string& method) {
        ASSERT_TRUE(WaitFor([&] { return Button(scene, method) != nullptr; })) << scene << " " << method;
        Frames(20);  // let its opening animation play, as a player would
        engine::Button* b = Button(scene, method);
        ASSERT_TRUE(b);
        b->Press();
    }
    void Tap() {
        Down({375, 700});
        Frame();
        Up({375, 700});
        Frame();
    }
    // A goal from the stage now in the record, up to the result's waiting for its tap.
    void GoalAndResult() {
        GameManager* gm = Game();
        gm->ChangeState(GameState::Jumping);
        Frames(2);
        gm->ChangeState(GameState::Goal);
        ASSERT_TRUE(WaitFor([&] { return Game()->tapPrompt && Game()->tapPrompt->activeSelf(); }));
    }
    // Waits for the next main scene (the controller is a new one) and its first frames.
    // old is held by a handle taken before the transition, which reads null once it is gone.
    void WaitForNewMain(const engine::Ref<GameManager>& old) {
        ASSERT_TRUE(WaitFor([&] { return !old && GameManager::ExistsInstance() && Game()->state != GameState::None; }));
    }
    // The AvatarAdCount grill stands that a limited-time offer may hand over.
    std::vector<int> SaleBraziers() {
        std::vector<int> ids;
        for (const auto& r : AvatarRules::Sheet())
            if (r->Category() == AvatarCategory::Brazier && r->Condition() == AcquisitionCondition::AvatarAdCount &&
                r->ratio > 0)
                ids.push_back(r->id);
        return ids;
    }
    int OwnedSaleBrazier() {
        for (int id : SaleBraziers())
            if (std::count(Record().avatarIdList.begin(), Record().avatarIdList.end(), id)) return id;
        return 0;
    }
    bool Owns(int id) { return std::count(Record().avatarIdList.begin(), Record().avatarIdList.end(), id) > 0; }

    std::shared_ptr<RecordingSink> sink_;
};

// ---------------------------------------------------------------- the result and its offers

enum class Answer { None, Yes, No, YesThenNoticeThenNo };

struct ResultCase {
    const char* name;
    ScriptedAdMode ads;
    int stage;           // the stage being cleared
    int timeSaleCount;   // results since the last limited-time offer, before this one
    const char* dialog;  // the offer this result makes ("" for none)
    Answer answer;
    int grantedSkin;  // id of the skin owned and worn afterwards; -1: a sale grill stand; 0: none
    int adCountRise;
    int timeSaleAfter;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class ResultOffers : public RewardFlow, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultOffers, TheTapMakesTheOfferAndTheAnswerDecidesTheGrant) {
    const ResultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot(c.ads));
    Record().stage = c.stage;
    Record().timeSaleCount = c.timeSaleCount;
    const int adCount = Record().adCount;
    const int avatarId = Record().avatarId, brazierId = Record().brazierId;
    ASSERT_NO_FATAL_FAILURE(GoalAndResult());
    engine::Ref<GameManager> old = Game();
    Tap();
    if (*c.dialog) {
        ASSERT_TRUE(WaitFor([&] { return Loaded(c.dialog); })) << c.dialog;
        EXPECT_FALSE(Loaded(std::string(c.dialog) == kOffer ? kTimeSale : kOffer));
        // The game waits under the offer.
        EXPECT_EQ(GameManager::Instance(), old.get());
        switch (c.answer) {
            case Answer::Yes: Press(c.dialog, "OnYes"); break;
            case Answer::No: Press(c.dialog, "OnNo"); break;
            case Answer::YesThenNoticeThenNo:
                Press(c.dialog, "OnYes");
                ASSERT_TRUE(WaitFor([&] { return Loaded(kNotice); }));
                Frames(30);
                Shot("16-result-unable-to-watch");
                Press(kNotice, "OnHide");
                ASSERT_TRUE(WaitFor([&] { return !Loaded(kNotice); }));
                EXPECT_TRUE(Loaded(c.dialog)) << "the offer stays up under the notice";
                Press(c.dialog, "OnNo");
                break;
            case Answer::None: break;
        }
    }
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    EXPECT_FALSE(AnyDialog());
    // Straight into the next stage, without the skip button.
    EXPECT_EQ(Game()->state, GameState::Jumping);
    EXPECT_FALSE(LocalCacheManager::Load<bool>(GameManager::RestartTag, true));
    EXPECT_FALSE(Game()->skipButton->gameObject()->activeSelf());
    EXPECT_EQ(Record().stage, c.stage + 1);
    EXPECT_EQ(Record().adCount, adCount + c.adCountRise);
    if (c.grantedSkin != 0) {
        EXPECT_EQ(sink_->atShowAd.adCount, Record().adCount) << "saved as the video ended";
        EXPECT_EQ(sink_->atShowAd.skins, Record().avatarIdList.size()) << "saved as the video ended";
    }
    EXPECT_EQ(Record().timeSaleCount, c.timeSaleAfter);
    EXPECT_EQ(sink_->Count("\"StageClear\""), 1);
    if (c.grantedSkin > 0) {
        EXPECT_TRUE(Owns(c.grantedSkin));
        EXPECT_EQ(Record().avatarId, c.grantedSkin);
        EXPECT_EQ(sink_->Count("\"ad_type\":\"avatar\""), 1);
    } else if (c.grantedSkin < 0) {
        const int sold = OwnedSaleBrazier();
        EXPECT_NE(sold, 0);
        EXPECT_EQ(Record().brazierId, sold);
        EXPECT_EQ(sink_->Count("\"ad_type\":\"brazier\""), 1);
    } else {
        EXPECT_EQ(OwnedSaleBrazier(), 0);
        EXPECT_FALSE(Owns(6));
        EXPECT_FALSE(Owns(2));
        EXPECT_EQ(Record().avatarId, avatarId);
        EXPECT_EQ(Record().brazierId, brazierId);
        EXPECT_EQ(sink_->Count("\"ShowAd\""), 0);
    }
}

using M = ScriptedAdMode;
// The shipped sheet has stage skins of 5 (id 2), 10 (id 6), 20 …; a new record's count starts at −5.
INSTANTIATE_TEST_SUITE_P(
    Results, ResultOffers,
    ::testing::Values(ResultCase{"PlainResultGoesOn", M::Ready, 7, 0, "", Answer::None, 0, 0, 1},
                      ResultCase{"TheGoalOfTenOffersItsSkin", M::Ready, 10, 0, kOffer, Answer::Yes, 6, 0, 1},
                      ResultCase{"TheGoalOfFiveOffersItsSkin", M::Ready, 5, -5, kOffer, Answer::Yes, 2, 0, -4},
                      ResultCase{"DeclinedOfferGrantsNothing", M::Ready, 10, 0, kOffer, Answer::No, 0, 0, 1},
                      ResultCase{"FailedVideoGrantsNothing", M::Fail, 10, 0, kOffer, Answer::Yes, 0, 0, 1},
                      ResultCase{"VideoClosedEarlyGrantsNothing", M::ClosedEarly, 10, 0, kOffer, Answer::Yes, 0, 0, 1},
                      ResultCase{"NoVideoShowsTheNoticeOverTheOffer", M::None, 10, 0, kOffer,
                                 Answer::YesThenNoticeThenNo, 0, 0, 1},
                      ResultCase{"FifthResultMakesNoSale", M::Ready, 2, 4, "", Answer::None, 0, 0, 5},
                      ResultCase{"SixthResultOffersAGrillStand", M::Ready, 2, 5, kTimeSale, Answer::Yes, -1, 1, 0},
                      ResultCase{"DeclinedSaleStillRestartsTheCount", M::Ready, 2, 5, kTimeSale, Answer::No, 0, 0, 0},
                      ResultCase{"FailedSaleVideo", M::Fail, 2, 5, kTimeSale, Answer::Yes, 0, 0, 0},
                      ResultCase{"WithoutAVideoTheSaleWaits", M::None, 2, 5, "", Answer::None, 0, 0, 6},
                      ResultCase{"AnEarnedSkinComesBeforeTheSale", M::Ready, 10, 5, kOffer, Answer::Yes, 6, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardFlow, SevenClearedShowsTheWayFromFiveToTen) {
    ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
    Record().stage = 7;
    Game()->ChangeState(GameState::Jumping);
    Frames(2);
    Game()->ChangeState(GameState::Goal);
    AvatarProgress* p = Game()->avatarProgress.get();
    ASSERT_TRUE(p);
    // On its way from 6 of the 5 to 10 stretch (0.2) to 7 (0.4), before the tap is asked for.
    ASSERT_TRUE(WaitFor([&] { return p->gameObject()->activeSelf() && p->gauge->Percentage() > 0.28f; }));
    EXPECT_LT(p->gauge->Percentage(), 0.4f);
    EXPECT_FALSE(Game()->tapPrompt->activeSelf());
    EXPECT_EQ(p->stageText->text, "6");
    Shot("16-result-mid-gauge");
    ASSERT_TRUE(WaitFor([&] { return Game()->tapPrompt->activeSelf(); }));
    Shot("16-result-full-prompt");
    EXPECT_EQ(p->stageText->text, "7");
    EXPECT_EQ(p->targetStageText->text, "10");
    EXPECT_FLOAT_EQ(p->gauge->Percentage(), 0.4f);
    EXPECT_EQ(p->iconPivot->childCount(), 1);
}

TEST_F(RewardFlow, BeyondTheLastStageSkinTheResultShowsNoGaugeAndGoesOn) {
    ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
    Record().stage = 100000;
    ASSERT_NO_FATAL_FAILURE(GoalAndResult());
    EXPECT_FALSE(Game()->avatarProgress->gameObject()->activeSelf());
    engine::Ref<GameManager> old = Game();
    Tap();
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    EXPECT_EQ(Record().stage, 100001);
}

TEST_F(RewardFlow, ASaleGrillStandIsNotSwappedForARandomOneOnTheWayOut) {
    ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
    // Random grill stands on, and a second one owned besides the default, so a random pick
    // would always change it.
    Record().isRandomBrazier = true;
    ASSERT_TRUE(Owns(1004));
    Record().stage = 2;
    Record().timeSaleCount = 5;
    ASSERT_NO_FATAL_FAILURE(GoalAndResult());
    engine::Ref<GameManager> old = Game();
    Tap();
    Press(kTimeSale, "OnYes");
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    const int sold = OwnedSaleBrazier();
    ASSERT_NE(sold, 0);
    EXPECT_EQ(Record().brazierId, sold);
    // The next plain transition picks randomly again, never the one in use.
    old = Game();
    Game()->OnResetToMain();
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    EXPECT_NE(Record().brazierId, sold);
}

TEST_F(RewardFlow, RandomSkinsPickTheOtherOwnedOneAndKeepALoneOne) {
    ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
    Record().isRandomAvatar = true;
    // Only the skin in use and the welcome gift are owned; the other is always chosen.
    ASSERT_TRUE(Owns(5));
    Record().avatarId = 1;
    for (int round = 0; round < 2; ++round) {
        engine::Ref<GameManager> old = Game();
        Game()->OnResetToMain();
        ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
        EXPECT_EQ(Record().avatarId, round == 0 ? 5 : 1);
    }
    // With the other one gone, the one in use stays.
    std::erase(Record().avatarIdList, 5);
    engine::Ref<GameManager> old = Game();
    Game()->OnResetToMain();
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    EXPECT_EQ(Record().avatarId, 1);
}

// ---------------------------------------------------------------- the stage skip

struct SkipCase {
    const char* name;
    ScriptedAdMode ads;
    bool watched;
    int stage = 5;
    bool wearsTheStageSkin = false;  // the skin of 5 stages (id 2), which stage 6 reaches
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class StageSkip : public RewardFlow, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(StageSkip, EndsOnTheTitleAndAWatchedSkipOffersTheStageSkinItReached) {
    const SkipCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot(c.ads));
    Record().stage = c.stage;
    if (c.wearsTheStageSkin) {
        Record().AddAvatar(*AvatarRules::Find(AvatarRules::Sheet(), 2));
        Record().avatarId = 2;
    }
    const int adCount = Record().adCount;
    // A death: the stage restarts straight in play, with the skip button while a video is ready.
    engine::Ref<GameManager> old = Game();
    Game()->ChangeState(GameState::Jumping);
    Frames(2);
    Game()->Dead();
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    ASSERT_EQ(Game()->state, GameState::Jumping);
    ASSERT_EQ(Game()->skipButton->gameObject()->activeSelf(), c.ads != M::None);
    if (c.ads == M::None) return;
    if (c.watched) {
        Frames(40);
        Shot("16-skip-button");
    }
    old = Game();
    Game()->skipButton->Press();
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    ASSERT_TRUE(WaitFor([&] { return Game()->state == GameState::Waiting; }));
    EXPECT_FALSE(LocalCacheManager::Exists(GameManager::StageSkipTag));
    EXPECT_EQ(Record().stage, c.stage + (c.watched ? 1 : 0));
    EXPECT_EQ(Record().adCount, adCount + (c.watched ? 1 : 0));
    if (c.watched) {
        EXPECT_EQ(sink_->atShowAd.adCount, Record().adCount) << "saved as the video ended";
    }
    EXPECT_EQ(sink_->Count("\"StageClear\",\"params\":{\"stage\":6"), c.watched ? 1 : 0);
    EXPECT_EQ(sink_->Count("\"ad_type\":\"skip\""), c.watched ? 1 : 0);
    if (!c.watched) {
        // Nothing is offered: not the stage skin a failed skip stays short of, nor one owned.
        Frames(60);
        EXPECT_FALSE(AnyDialog());
        if (c.wearsTheStageSkin) {
            EXPECT_EQ(Record().avatarId, 2);
        }
        return;
    }
    // The title offers the skin of 5 cleared stages; watching gives it and puts it on at once.
    ASSERT_TRUE(WaitFor([&] { return Button(kOffer, "OnYes") != nullptr; }));
    Frames(30);
    Shot("16-title-stage-skip-offer");
    Press(kOffer, "OnYes");
    ASSERT_TRUE(WaitFor([&] { return !AnyDialog(); }));
    Frames(30);
    Shot("16-title-new-skin-worn");
    EXPECT_TRUE(Owns(2));
    EXPECT_EQ(Record().avatarId, 2);
    EXPECT_EQ(Game()->state, GameState::Waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Skips, StageSkip,
    ::testing::Values(SkipCase{"Watched", M::Ready, true}, SkipCase{"Failed", M::Fail, false},
                      SkipCase{"ClosedEarly", M::ClosedEarly, false}, SkipCase{"NoVideoNoButton", M::None, false},
                      SkipCase{"FailedOnAStageWhoseSkinIsWorn", M::Fail, false, 6, true},
                      SkipCase{"ClosedEarlyOnAStageWhoseSkinIsWorn", M::ClosedEarly, false, 6, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the title's offers

TEST_F(RewardFlow, ANewDayAndAStageSkipOnOneTitleMakeTwoOffersOneAfterTheOther) {
    ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
    Record().stage = 5;
    engine::Ref<GameManager> old = Game();
    Game()->ChangeState(GameState::Jumping);
    Frames(2);
    Game()->Dead();
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    ASSERT_TRUE(Game()->skipButton->gameObject()->activeSelf());
    // Midnight passed while this stage was played.
    Record().lastPlayTime = record_time::FromUnixSeconds(record_time::ToUnixSeconds(record_time::Now()) - 26 * 3600);
    old = Game();
    Game()->skipButton->Press();
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    ASSERT_TRUE(WaitFor([&] { return Game()->state == GameState::Waiting; }));
    EXPECT_EQ(Record().dailyLoginCount, 2);
    // First the second day's skin (14), then the skin of 5 stages (2); each grant is worn at once.
    for (int id : {14, 2}) {
        SCOPED_TRACE(id);
        Press(kOffer, "OnYes");
        ASSERT_TRUE(WaitFor([&] { return Owns(id); }));
        ASSERT_TRUE(WaitFor([&] { return Record().avatarId == id; }));
    }
    ASSERT_TRUE(WaitFor([&] { return !AnyDialog(); }));
    Frames(60);
    EXPECT_FALSE(AnyDialog());
    EXPECT_EQ(Record().avatarId, 2);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(RewardFlow, AGrillStandHandedOverAsASkinGoesOnAsTheGrillStand) {
    ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
    const auto grill = AvatarRules::Find(AvatarRules::Sheet(), 1005);
    ASSERT_TRUE(grill);
    const int avatarId = Record().avatarId;
    int calls = 0;
    bool added = false;
    Game()->GetAvatar(*grill, [&](bool isAdded) {
        ++calls;
        added = isAdded;
    });
    Press(kOffer, "OnYes");
    ASSERT_TRUE(WaitFor([&] { return calls > 0; }));
    Frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(added);
    EXPECT_TRUE(Owns(1005));
    EXPECT_EQ(Record().brazierId, 1005);
    // A grill stand's id in the character's slot would leave the character without a skin.
    EXPECT_EQ(Record().avatarId, avatarId);
}

// ---------------------------------------------------------------- every skin

// Every skin of the shipped sheet, got the ways a player gets them: owned from the start, at the
// goal that reaches a stage skin, on the title of a day of play, and with the collection's
// grill-stand videos. A row that names no way of the game fails the content check; one whose way
// does not deliver fails here.
TEST_F(RewardFlow, EveryShippedSkinIsGotTheWaysAPlayerGetsThem) {
    ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
    using Way = AvatarRules::WayToGet;
    const AvatarRows rows = AvatarRules::Sheet();
    size_t listed = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("skin " + std::to_string(row->id));
        const Way way = AvatarRules::HowToGet(*row);
        ASSERT_NE(way, Way::None);
        if (way == Way::NotListed) continue;
        ++listed;
        if (way == Way::OwnedFromTheStart) {
            EXPECT_TRUE(Owns(row->id));
        } else if (way == Way::StageResult) {
            Record().stage = row->value;
            ASSERT_NO_FATAL_FAILURE(GoalAndResult());
            engine::Ref<GameManager> old = Game();
            Tap();
            Press(kOffer, "OnYes");
            ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
            EXPECT_TRUE(Owns(row->id));
        } else if (way == Way::TitleOnADayOfPlay) {
            // The day before it, last played yesterday: the next transition opens its title.
            Record().dailyLoginCount = row->value - 1;
            Record().lastPlayTime =
                record_time::FromUnixSeconds(record_time::ToUnixSeconds(record_time::Now()) - 26 * 3600);
            engine::Ref<GameManager> old = Game();
            Game()->OnResetToMain();
            ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
            Press(kOffer, "OnYes");
            ASSERT_TRUE(WaitFor([&] { return !AnyDialog(); }));
            EXPECT_TRUE(Owns(row->id));
        }
    }
    // The grill stands, one video a tap in the collection's grill tab.
    engine::Ref<GameManager> old = Game();
    Game()->OnResetToMain();
    ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
    ASSERT_TRUE(WaitFor([&] { return Game()->state == GameState::Waiting && !AnyDialog(); }));
    Game()->OnOpenAvatarDialog();
    auto dialog = [] {
        engine::Scene* s = engine::SceneManager::GetSceneByName("AvatarDialog");
        for (engine::GameObject* root : s ? s->GetRootGameObjects() : std::vector<engine::GameObject*>{})
            if (auto* d = root->GetComponent<AvatarDialogManager>()) return d;
        return static_cast<AvatarDialogManager*>(nullptr);
    };
    ASSERT_TRUE(WaitFor([&] { return dialog() != nullptr; }));
    Frames(25);
    dialog()->OnBrazier();
    Frames(3);
    for (const auto& row : rows) {
        if (AvatarRules::HowToGet(*row) != Way::CollectionVideos) continue;
        SCOPED_TRACE("grill stand " + std::to_string(row->id));
        for (int watched = 0; watched < row->value; ++watched) {
            AvatarNode* slot = nullptr;
            for (const auto& n : dialog()->nodeList)
                if (n && n->Id() == row->id) slot = n.get();
            ASSERT_TRUE(slot);
            slot->button->Press();
            ASSERT_TRUE(WaitFor([&] { return Record().watchedAdCountDictionary[row->id] == watched + 1; }));
            Frames(40);  // the gauge
        }
        ASSERT_TRUE(WaitFor([&] { return !AnyDialog() && Record().brazierId == row->id; }));
        Frames(5);
        EXPECT_TRUE(Owns(row->id));
    }
    size_t owned = 0;
    for (const auto& row : rows) owned += AvatarRules::HowToGet(*row) != Way::NotListed && Owns(row->id) ? 1 : 0;
    EXPECT_EQ(owned, listed);
    EXPECT_GT(listed, 20u);
}

// ---------------------------------------------------------------- the title around the settings

// The title's objects step aside while the settings show and come back as they were: stage 1 has
// no graffiti board, and a new player's title no stage label, before and after.
TEST_F(RewardFlow, TheTitleComesBackAsItWasWhenTheSettingsClose) {
    struct Case {
        const char* name;
        int stage;  // 0: a new player, nothing saved yet
    } cases[] = {{"a new player", 0}, {"stage 1 saved", 1}, {"stage 3", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndTheGame(true);
        if (c.stage > 0) {
            Record().stage = c.stage;
            GameDataManager::SaveGameData();
            GameDataManager::Unload();
        }
        ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
        Frames(10);
        std::vector<bool> before;
        for (const auto& o : Game()->titleObjectArray) before.push_back(o && o->activeSelf());
        const auto* board = Game()->stageManager->graffitiBoard.get();
        ASSERT_TRUE(board);
        EXPECT_EQ(board->activeSelf(), c.stage > 1);
        Game()->OpenSettingsDialog();
        ASSERT_TRUE(WaitFor([&] { return Loaded("SettingsDialog"); }));
        for (const auto& o : Game()->titleObjectArray) EXPECT_FALSE(o && o->activeSelf()) << o->name();
        Press("SettingsDialog", "OnHide");
        ASSERT_TRUE(WaitFor([&] { return !Loaded("SettingsDialog"); }));
        Frames(10);
        std::vector<bool> after;
        for (const auto& o : Game()->titleObjectArray) after.push_back(o && o->activeSelf());
        EXPECT_EQ(after, before);
        EXPECT_EQ(board->activeSelf(), c.stage > 1);
    }
}

// ---------------------------------------------------------------- days of play

// Midnight passes during a stage; however the stage ends, the transition opens the title, which
// counts the day and offers the skin due for it once. A goal saves (and stamps the record) before
// its transition, as does the close of the offer its stage skin makes.
TEST_F(RewardFlow, ADayThatBeginsWhileTheGameRunsOpensTheTitleWithItsSkin) {
    enum class End { Fall, Goal, GoalThatEarnsAStageSkin };
    struct Case {
        const char* name;
        End end;
        int stage;
    } cases[] = {
        {"a fall", End::Fall, 3},
        {"a goal", End::Goal, 3},
        {"a goal whose stage skin is declined", End::GoalThatEarnsAStageSkin, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndTheGame(true);
        ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
        ASSERT_EQ(Record().dailyLoginCount, 1);
        Record().stage = c.stage;
        engine::Ref<GameManager> old = Game();
        Game()->ChangeState(GameState::Jumping);
        Frames(2);
        // Midnight passes during play: the record was last stamped yesterday.
        Record().lastPlayTime =
            record_time::FromUnixSeconds(record_time::ToUnixSeconds(record_time::Now()) - 26 * 3600);
        if (c.end == End::Fall) {
            Game()->Dead();
        } else {
            Game()->ChangeState(GameState::Goal);
            ASSERT_TRUE(WaitFor([&] { return Game()->tapPrompt && Game()->tapPrompt->activeSelf(); }));
            EXPECT_EQ(Record().dailyLoginCount, 2) << "the goal's save counts the day";
            Tap();
            if (c.end == End::GoalThatEarnsAStageSkin) Press(kOffer, "OnNo");
        }
        ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
        // A play-days skin is due for the second day (id 14): the title opens instead of the stage
        // and offers the skin once.
        ASSERT_TRUE(WaitFor([&] { return Game()->state == GameState::Waiting; }));
        EXPECT_EQ(Record().dailyLoginCount, 2);
        ASSERT_TRUE(WaitFor([&] { return Button(kOffer, "OnYes") != nullptr; }));
        Frames(30);
        if (c.end == End::Fall) Shot("16-title-play-days-offer");
        Press(kOffer, "OnYes");
        ASSERT_TRUE(WaitFor([&] { return !AnyDialog(); }));
        EXPECT_TRUE(Owns(14));
        EXPECT_EQ(Record().avatarId, 14);
        // The next title the same day counts nothing and offers nothing.
        old = Game();
        Game()->OnResetToMain();
        ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
        ASSERT_TRUE(WaitFor([&] { return Game()->state == GameState::Waiting; }));
        Frames(60);
        EXPECT_EQ(Record().dailyLoginCount, 2);
        EXPECT_FALSE(AnyDialog());
    }
}

// A day that begins while the game runs is kept on disk even when the game ends before any title
// comes: the stamp that crosses midnight counts it. Day 4 has no skin of its own, so a restart goes
// straight back to the stage.
TEST_F(RewardFlow, ADayThatBeginsWhileTheGameRunsIsKeptWhenTheGameEndsBeforeATitle) {
    enum class Crossing { RestartAfterAFall, OnTheTitle, DuringTheStage };
    struct Case {
        const char* name;
        Crossing crossing;
    } cases[] = {
        {"a fall restarts the stage, then the game ends", Crossing::RestartAfterAFall},
        {"the game ends on the title", Crossing::OnTheTitle},
        {"the game ends during the stage", Crossing::DuringTheStage},
    };
    const int64_t yesterday = record_time::FromUnixSeconds(record_time::ToUnixSeconds(record_time::Now()) - 26 * 3600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndTheGame(true);
        // A player on the third day of play, whose record was last stamped today.
        Record().dailyLoginCount = 3;
        GameDataManager::SaveGameData();
        EndTheGame();
        ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
        ASSERT_EQ(Record().dailyLoginCount, 3);
        // Midnight passes: the record was last stamped yesterday.
        if (c.crossing != Crossing::OnTheTitle) {
            Game()->ChangeState(GameState::Jumping);
            Frames(2);
        }
        Record().lastPlayTime = yesterday;
        if (c.crossing == Crossing::RestartAfterAFall) {
            engine::Ref<GameManager> old = Game();
            Game()->Dead();
            ASSERT_NO_FATAL_FAILURE(WaitForNewMain(old));
            ASSERT_EQ(Game()->state, GameState::Jumping) << "no title between";
            Frames(2);
        }
        EndTheGame();
        EXPECT_EQ(Record().dailyLoginCount, 4) << "the day reached the disk";
        // The next start is the same day: it counts nothing more.
        ASSERT_NO_FATAL_FAILURE(Boot(M::Ready));
        Frames(60);
        EXPECT_EQ(Record().dailyLoginCount, 4);
        EXPECT_FALSE(AnyDialog());
    }
}

}  // namespace
}  // namespace zelvint
