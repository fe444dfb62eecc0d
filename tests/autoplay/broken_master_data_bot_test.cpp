// The bot on master data that cannot make the stage: it gives up at once instead of waiting for a
// character or a goal that will never come, reports the stage as not cleared (the game's exit
// code is then 3), and the record has not moved.
#include <fstream>
#include <nlohmann/json.hpp>

#include "data/spreadsheet_data_manager.h"
#include "data/text_encryptor.h"
#include "tests/autoplay/autoplay_test_support.h"

namespace {

using zelvint::autoplay::AutoplayBot;
using zelvint::autoplay::AutoplayOptions;

class BrokenSheetBot : public autoplaytest::AutoplayTest {
protected:
    void TearDown() override {
        AutoplayTest::TearDown();
        if (!extra_.empty()) std::filesystem::remove_all(extra_);
        zelvint::SpreadsheetDataManager::Sheets().ClearCache();
    }
    // The sheet's asset in a resource folder ahead of the shipped one.
    void Damage(const std::string& sheet, const std::string& assetText) {
        const auto dir = dataDir_.parent_path() / (dataDir_.filename().string() + "_res");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "Data");
        std::ofstream(dir / "Data" / (sheet + ".txt")) << assetText;
        engine::Resources::AddRoot(dir, true);
        zelvint::SpreadsheetDataManager::Sheets().ClearCache();
        extra_ = dir;
    }
    std::filesystem::path extra_;
};

TEST_F(BrokenSheetBot, GivesUpOnTheStageAndTheRecordStays) {
    struct Case {
        const char* sheet;
        std::string asset;
    };
    const Case cases[] = {
        {"StageData", "not an envelope"},
        {"StageData", zelvint::TextEncryptor::Encrypt(R"([{"id": 1, "stage": 1, "gimmickGroupIds": "1,x"}])")},
        {"AvatarData", "not an envelope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        Fresh();
        Damage(c.sheet, c.asset);
        AutoplayOptions o;
        o.stages = 3;
        AutoplayBot bot(o);
        // A few seconds of frames are plenty: it must not wait for the frame cap.
        const auto report = nlohmann::json::parse(Play(bot, 60 * 20));
        EXPECT_TRUE(bot.finished());
        EXPECT_FALSE(bot.allCleared());
        ASSERT_EQ(report["stages"].size(), 1u);
        EXPECT_EQ(report["stages"][0]["stage"], 1);
        EXPECT_EQ(report["stages"][0]["cleared"], false);
        EXPECT_EQ(report["stages"][0]["throws"], 0);
        EXPECT_EQ(report.value("stopped", ""), "masterData");
        EXPECT_EQ(zelvint::GameDataManager::GameData().stage, 1);
    }
}

}  // namespace
