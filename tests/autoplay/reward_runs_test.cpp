// Whole runs of `zelvint --headless --autoplay --stages 12 --ads … --offers …` on a fresh data
// folder: what the record owns afterwards, what analytics.jsonl holds, and a second run a day
// later that is handed the play-days skin on the title.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "autoplay_test_support.h"
#include "collection/avatar_rules.h"
#include "data/game_data.h"
#include "services/analytics_manager.h"
#include "services/scripted_ad_network.h"
#include "ui/ad_manager.h"
#include "ui/overlap_dialog_manager.h"

namespace {

using zelvint::AcquisitionCondition;
using zelvint::AvatarRules;
using zelvint::ScriptedAdMode;
using zelvint::autoplay::AutoplayBot;
using zelvint::autoplay::AutoplayOptions;

// Each test calls Run one or more times and then inspects what is left on disk: the record through
// GameData() and the event log through Analytics(). Run does not empty the data folder, so several
// calls in one test act as successive launches by the same player.
class RewardRuns : public autoplaytest::AutoplayTest {
protected:
    // The ad network, analytics sink and wall clock set by Run are static state that outlives the
    // fixture, so they are put back here before the base class clears the rest.
    void TearDown() override {
        zelvint::AdManager::UseNetwork(nullptr);
        zelvint::AnalyticsManager::SetSink(nullptr);
        zelvint::record_time::ResetWallClock();
        autoplaytest::AutoplayTest::TearDown();
    }
    // One process's run on the data folder as it stands; the record is read back from disk.
    AutoplayBot Run(ScriptedAdMode ads, bool accept, int stages, const char* now) {
        // Drops what an earlier run left in memory but keeps the files, so the bot starts from the
        // saved record as a new process would.
        engine::Engine::ResetWorld();
        zelvint::GameDataManager::Unload();
        zelvint::TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();
        zelvint::LocalCacheManager::Clear();
        zelvint::DialogManager::ResetAll();
        zelvint::OverlapDialogManager::ResetAll();
        zelvint::AnalyticsManager::SetSink(nullptr);  // analytics.jsonl of this data folder
        zelvint::AdManager::UseNetwork(std::make_shared<zelvint::ScriptedAdNetwork>(ads));
        // The parse result is dereferenced unchecked, so now must be a valid local time such as
        // 2027-01-05T10:00:00.
        zelvint::record_time::SetWallClock(*zelvint::record_time::ParseLocalIso(now));
        AutoplayOptions o;
        o.stages = stages;
        o.acceptOffers = accept;
        AutoplayBot bot(o);
        // 72000 frames, 20 minutes at 60 per second and twice the default cap of Play.
        Play(bot, 60 * 60 * 20);
        engine::Engine::ResetWorld();  // the main scene saves the record as it goes
        // With the record unloaded and the stores closed, the caller's next GameData() has to load
        // what was really saved.
        zelvint::GameDataManager::Unload();
        zelvint::TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();
        return bot;
    }
    // A log that does not exist yields an empty list, so a count of zero means something only
    // beside a count that is not.
    std::vector<std::string> Analytics() {
        std::ifstream in(dataDir_ / "analytics.jsonl");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Counts matching lines, not occurrences: a line holding part twice adds one.
    static int Count(const std::vector<std::string>& lines, const std::string& part) {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    // Stage skins within the stages cleared.
    static std::vector<int> StageSkinsUpTo(int stages) {
        // Taken from the sheet, so the expectations follow the master data. The limit is
        // inclusive: with stages = 12, a skin whose value is 12 is in the list and one at 13 is
        // not.
        std::vector<int> ids;
        for (const auto& r : AvatarRules::Sheet())
            if (r->Condition() == AcquisitionCondition::Stage && r->value <= stages) ids.push_back(r->id);
        return ids;
    }
    static bool Owns(int id) {
        const auto& owned = zelvint::GameDataManager::GameData().avatarIdList;
        return std::find(owned.begin(), owned.end(), id) != owned.end();
    }
};

TEST_F(RewardRuns, TwelveStagesWithVideosEarnEveryStageSkinOnTheWay) {
    const AutoplayBot bot = Run(ScriptedAdMode::Ready, true, 12, "2027-01-05T10:00:00");
    ASSERT_TRUE(bot.allCleared()) << bot.ReportJson();
    zelvint::GameData& record = zelvint::GameDataManager::GameData();
    EXPECT_EQ(record.stage, 13);
    const std::vector<int> skins = StageSkinsUpTo(12);
    // Keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GE(skins.size(), 2u);
    for (int id : skins) EXPECT_TRUE(Owns(id)) << id;
    const auto lines = Analytics();
    // The event carries the stage reached, not the one cleared: clearing stage 1 logs 2 and
    // clearing stage 12 logs 13. The comma in the pattern closes the number, so 2 cannot match 20.
    for (int stage = 2; stage <= 13; ++stage)
        EXPECT_EQ(Count(lines, "\"StageClear\",\"params\":{\"stage\":" + std::to_string(stage) + ","), 1) << stage;
    // With one line found for each of the 12 values above, a total of 12 rules out extra clears.
    EXPECT_EQ(Count(lines, "\"StageClear\""), 12);
    EXPECT_EQ(Count(lines, "\"ad_type\":\"avatar\""), static_cast<int>(skins.size()));
}

TEST_F(RewardRuns, TwelveStagesWithoutVideosEarnNoStageSkinAndStillClearEveryStage) {
    const AutoplayBot bot = Run(ScriptedAdMode::None, true, 12, "2027-01-05T10:00:00");
    ASSERT_TRUE(bot.allCleared()) << bot.ReportJson();
    EXPECT_EQ(zelvint::GameDataManager::GameData().stage, 13);
    for (int id : StageSkinsUpTo(12)) EXPECT_FALSE(Owns(id)) << id;
    const auto lines = Analytics();
    // The 12 clears also prove that the log was written, so the zero for ShowAd is not just a
    // missing file.
    EXPECT_EQ(Count(lines, "\"StageClear\""), 12);
    EXPECT_EQ(Count(lines, "\"ShowAd\""), 0);
}

TEST_F(RewardRuns, DecliningKeepsTheSkinsOnOffer) {
    const AutoplayBot bot = Run(ScriptedAdMode::Ready, false, 6, "2027-01-05T10:00:00");
    ASSERT_TRUE(bot.allCleared()) << bot.ReportJson();
    for (int id : StageSkinsUpTo(6)) EXPECT_FALSE(Owns(id)) << id;
    // Videos were ready here, so zero shows that declining an offer plays none.
    EXPECT_EQ(zelvint::GameDataManager::GameData().adCount, 0);
}

// Three launches on one data folder: morning, evening of the same day, next morning. The login
// count goes 1, 1, 2, so it follows the calendar day and not the number of launches.
TEST_F(RewardRuns, TheNextDaysRunIsHandedThePlayDaysSkinOnTheTitle) {
    ASSERT_TRUE(Run(ScriptedAdMode::Ready, true, 1, "2027-01-05T10:00:00").allCleared());
    EXPECT_EQ(zelvint::GameDataManager::GameData().dailyLoginCount, 1);
    // The same day again counts nothing.
    ASSERT_TRUE(Run(ScriptedAdMode::Ready, true, 1, "2027-01-05T22:00:00").allCleared());
    EXPECT_EQ(zelvint::GameDataManager::GameData().dailyLoginCount, 1);
    ASSERT_TRUE(Run(ScriptedAdMode::Ready, true, 1, "2027-01-06T09:00:00").allCleared());
    // Fetched after the last Run, which unloads the record on its way in and out.
    zelvint::GameData& record = zelvint::GameDataManager::GameData();
    EXPECT_EQ(record.dailyLoginCount, 2);
    // The skin is looked up by its rule, play days equal to 2, so the test does not depend on its
    // id. If several rows match, the last one is checked.
    std::shared_ptr<const zelvint::AvatarData> daySkin;
    for (const auto& r : AvatarRules::Sheet())
        if (r->Condition() == AcquisitionCondition::PlayDays && r->value == 2) daySkin = r;
    ASSERT_TRUE(daySkin);
    EXPECT_TRUE(Owns(daySkin->id));
}

}  // namespace
