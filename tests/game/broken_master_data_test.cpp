// Damaged master data in the real main scene: a stage sheet, gimmick sheet or skin sheet that
// cannot make the play stops it cleanly. The notice is on screen and names the problem, a tap
// does not start the play (nor does a restart), no goal line remains, and the record stays at
// the stage it was on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/spreadsheet_data_manager.h"
#include "data/text_encryptor.h"
#include "engine/io/log.h"
#include "play_test_support.h"
#include "ui/master_data_notice.h"

namespace zelvint {
namespace {

namespace fs = std::filesystem;

struct Damage {
    const char* name;
    const char* sheet;
    const char* text;     // what the asset holds
    bool encrypt;         // an envelope of the text, or the raw text
    const char* problem;  // a fragment of what the notice says
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class BrokenMasterData : public playtest::PlayTest, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        engine::Log::SetQuiet(true);
        // A resource folder in front of the shipped one, holding the damaged sheet.
        fs::create_directories(dataDir_ / "res" / "Data");
        const Damage& d = GetParam();
        std::ofstream(dataDir_ / "res" / "Data" / (std::string(d.sheet) + ".txt"))
            << (d.encrypt ? TextEncryptor::Encrypt(d.text) : std::string(d.text));
        engine::Resources::AddRoot(dataDir_ / "res", true);
        SpreadsheetDataManager::Sheets().ClearCache();
    }
    void TearDown() override {
        PlayTest::TearDown();
        engine::Resources::ResetRootsToDefault();
        engine::Resources::ClearCache();
        // The other tests read the shipped sheets again.
        SpreadsheetDataManager::Sheets().ClearCache();
        engine::Log::SetQuiet(false);
    }

    void Tap() {
        Down({375, 700});
        Frame();
        Up({375, 700});
        Frame();
    }
};

TEST_P(BrokenMasterData, StopsThePlayAndKeepsTheRecord) {
    const Damage& d = GetParam();
    LoadMain();
    Frames(5);
    ASSERT_TRUE(Game());
    ASSERT_TRUE(MasterDataNotice::Showing());
    bool named = false;
    for (const auto& p : MasterDataNotice::Problems()) named = named || p.find(d.problem) != std::string::npos;
    EXPECT_TRUE(named) << "the notice says: "
                       << (MasterDataNotice::Problems().empty() ? "" : MasterDataNotice::Problems()[0]);

    // A tap on the play area meets the notice, not the game.
    for (int i = 0; i < 3; ++i) Tap();
    Frames(120);
    EXPECT_EQ(Game()->state, GameState::Waiting);
    // Nothing is left that could count the stage as cleared.
    if (Game()->stageManager && Game()->stageManager->goal && std::string(d.sheet) != "AvatarData") {
        EXPECT_FALSE(Game()->stageManager->goal->gameObject()->activeInHierarchy());
    }
    EXPECT_EQ(GameDataManager::GameData().stage, 1);

    // A restart (as after a fall) does not start the play either.
    LocalCacheManager::Save(GameManager::RestartTag, true);
    LoadMain();
    Frames(60);
    ASSERT_TRUE(Game());
    EXPECT_TRUE(MasterDataNotice::Showing());
    EXPECT_NE(Game()->state, GameState::Jumping);
    EXPECT_NE(Game()->state, GameState::Goal);
    EXPECT_EQ(GameDataManager::GameData().stage, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, BrokenMasterData,
    ::testing::Values(
        Damage{"StageNotAnEnvelope", "StageData", "this is not an envelope", false, "StageData: "},
        Damage{"StageNotJson", "StageData", "[{\"id\": 1, \"stage\": 1,", true, "StageData: malformed sheet JSON"},
        Damage{"StageBadIdList", "StageData", R"([{"id": 1, "stage": 1, "gimmickGroupIds": "1,two"}])", true,
               "StageData: row 1 (id 1), column gimmickGroupIds"},
        Damage{"StageNoRows", "StageData", "[]", true, "the stage sheet has no row for stage 1"},
        Damage{"StageUnknownGroups", "StageData", R"([{"id": 1, "stage": 1, "gimmickGroupIds": "9001,9002"}])", true,
               "stage 1 has no gimmick group"},
        Damage{"GroupsNotAnEnvelope", "GimmickGroupData", "garbage", false, "GimmickGroupData: "},
        Damage{"SkinsNotAnEnvelope", "AvatarData", "garbage", false, "AvatarData: "},
        Damage{"SkinsWithoutTheCharacter", "AvatarData",
               R"([{"id": 1001, "category": 2, "prefabName": "brazier_001"}])", true, "nor the default skin 1"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvint
