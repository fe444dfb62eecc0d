#include "data/master_data_sheets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/avatar_data.h"
#include "data/background_data.h"
#include "data/const.h"
#include "data/gimmick_group_data.h"
#include "data/json_helper.h"
#include "data/language_data.h"
#include "data/result_food_data.h"
#include "data/stage_data.h"
#include "data/text_encryptor.h"
#include "engine/io/resources.h"

using namespace zelvint;
namespace fs = std::filesystem;

namespace {

// A resource folder of our own in front of the shipped one.
class SheetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zelvint_sheets_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "Data");
        engine::Resources::ClearCache();
        engine::Resources::AddRoot(root, true);
    }
    void TearDown() override {
        engine::Resources::ResetRootsToDefault();
        engine::Resources::ClearCache();
        fs::remove_all(root);
    }
    void Put(const std::string& name, const std::string& plainJson) {
        std::ofstream(root / "Data" / (name + ".txt")) << TextEncryptor::Encrypt(plainJson);
    }
    fs::path root;
    MasterDataSheets manager;
};

TEST_F(SheetFolder, EveryShippedSheetLoadsAsItsRowType) {
    for (const auto* list : {&Const::BaseSheetNameList(), &Const::LanguageSheetNameList()})
        for (const auto& sheet : *list) {
            RowArray rows = JsonHelper::GetJsonArray(manager.LoadData(sheet.name), sheet.className);
            EXPECT_FALSE(rows.rows.empty()) << sheet.name;
        }
    EXPECT_EQ(Const::BaseSheetNameList().size(), 5u);
    EXPECT_EQ(Const::LanguageSheetNameList().size(), 8u);
    manager.ReadDownloadDate();
    ASSERT_TRUE(manager.DownloadDateString().has_value());
    EXPECT_FALSE(manager.DownloadDateString()->empty());
    auto words = manager.GetBaseDataList<LanguageData>(Const::LangJapanDataSheet);
    EXPECT_EQ(words.front()->word, "あかきのこ");
}

TEST_F(SheetFolder, ASheetIsDecryptedOnceAndItsRowsAreShared) {
    auto a = manager.GetBaseDataList<StageData>(Const::StageDataSheet);
    auto b = manager.GetBaseDataList<StageData>(Const::StageDataSheet);
    EXPECT_EQ(manager.decryptCount(), 1);
    EXPECT_NE(&a, &b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].get(), b[i].get());
    EXPECT_TRUE(manager.ExistsDataList(Const::StageDataSheet));
    // Rows keep their sheet order.
    for (size_t i = 1; i < a.size(); ++i) EXPECT_LT(a[i - 1]->stage, a[i]->stage);
    EXPECT_THROW(manager.GetBaseDataList<AvatarData>(Const::StageDataSheet), DataError);
}

TEST_F(SheetFolder, EmptySheetIsCachedEmpty) {
    Put("Empty", "[]");
    EXPECT_TRUE(manager.GetBaseDataList<LanguageData>("Empty").empty());
    EXPECT_TRUE(manager.ExistsDataList("Empty"));
}

TEST_F(SheetFolder, BadSheetsRaiseAndCacheNothing) {
    struct Case {
        const char* name;
        std::string text;  // encrypted unless raw
        bool raw;
    } cases[] = {
        {"NoSuchSheet", "", true},
        {"NotEnvelope", "plain text, not an envelope", true},
        {"NotArray", "{\"id\":1}", false},
        {"NotJson", "[{\"id\":1,", false},
        {"RowNotObject", "[1,2]", false},
        {"WrongType", "[{\"id\":\"one\"}]", false},
        {"Fraction", "[{\"id\":1.5}]", false},
        {"TooBig", "[{\"id\":4294967296}]", false},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) != "NoSuchSheet") {
            if (c.raw)
                std::ofstream(root / "Data" / (std::string(c.name) + ".txt")) << c.text;
            else
                Put(c.name, c.text);
        }
        EXPECT_THROW(manager.GetBaseDataList<LanguageData>(c.name), DataError) << c.name;
        EXPECT_FALSE(manager.ExistsDataList(c.name)) << c.name;
    }
    // Fixed on disk, the next request loads it.
    Put("Later", "[{\"id\":1,\"word\":\"ok\"}]");
    EXPECT_EQ(manager.GetBaseDataList<LanguageData>("Later").size(), 1u);
}

TEST_F(SheetFolder, MissingColumnsKeepDefaultsAndUnknownOnesAreIgnored) {
    auto rows = JsonHelper::JsonToArray<GimmickGroupData>(
        R"([{"id":3,"extra":"x","whiteList":"3,5,8","ratio":2.5},{"id":4,"whiteList":null},{"id":5,"whiteList":""}])");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].WhiteList(), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(rows[0].ratio, 2.5f);
    EXPECT_EQ(rows[0].prefabName, "");
    EXPECT_FALSE(rows[0].isChooseableFirst);
    EXPECT_TRUE(rows[1].WhiteList().empty());
    EXPECT_THROW(rows[2].WhiteList(), DataError);
    EXPECT_EQ(rows[0].TemplatePath(), "GimmickGroups/");
    EXPECT_THROW(JsonHelper::GetJsonArray("[]", "NoSuchRow"), DataError);
}

TEST_F(SheetFolder, StageAndBackgroundHelpers) {
    auto stages = JsonHelper::JsonToArray<StageData>(R"([{"gimmickGroupIds":"1, 2,3"},{},{"gimmickGroupIds":"1,x"}])");
    EXPECT_EQ(stages[0].GimmickGroupIdList(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(stages[1].GimmickGroupIdList().empty());
    EXPECT_THROW(stages[2].GimmickGroupIdList(), DataError);

    auto bgs = JsonHelper::JsonToArray<BackgroundData>(
        R"([{"color":"#336699","spriteColor":"bad"},{"spriteName":"","color":"#33669980"},{"spriteName":"bg_a"}])");
    EXPECT_FALSE(bgs[0].HasSprite());
    EXPECT_TRUE(bgs[1].HasSprite());
    EXPECT_EQ(bgs[2].SpritePath(), "Backgrounds/bg_a");
    EXPECT_EQ(bgs[0].GetColor(), engine::Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1));
    EXPECT_EQ(bgs[1].GetColor(), engine::Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0x80 / 255.0f));
    EXPECT_EQ(bgs[0].GetSpriteColor(), engine::Color::white());
    EXPECT_EQ(bgs[2].GetColor(), engine::Color::white());
}

TEST_F(SheetFolder, RowsFindTheirTemplatesAndPictures) {
    fs::create_directories(root / "GimmickGroups");
    std::ofstream(root / "GimmickGroups" / "gg_test.json") << R"({"root": {"name": "gg_test"}})";
    auto groups = JsonHelper::JsonToArray<GimmickGroupData>(R"([{"prefabName":"gg_test"},{"prefabName":"gg_none"}])");
    EXPECT_NE(groups[0].GetTemplate(), nullptr);
    EXPECT_EQ(groups[1].GetTemplate(), nullptr);
    auto dishes = JsonHelper::JsonToArray<ResultFoodData>(R"([{"prefabName":"food_none"}])");
    EXPECT_EQ(dishes[0].TemplatePath(), "ResultFoods/food_none");
    EXPECT_EQ(dishes[0].GetTemplate(), nullptr);
    auto bgs = JsonHelper::JsonToArray<BackgroundData>(R"([{"spriteName":"bg_none"}])");
    EXPECT_EQ(bgs[0].GetSprite(), nullptr);
}

TEST_F(SheetFolder, DownloadDateIsAbsentWhenItsAssetIsDamaged) {
    std::ofstream(root / "Data" / "DownloadDate.txt") << "garbage";
    manager.ReadDownloadDate();
    EXPECT_FALSE(manager.DownloadDateString().has_value());
}

}  // namespace
