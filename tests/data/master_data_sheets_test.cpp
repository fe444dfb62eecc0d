/*
 * Checks how encrypted sheets of game data become typed rows, which results are kept, and how bad
 * input is reported. The fixture puts a temporary resource folder ahead of the shipped one, so a
 * test that writes nothing there reads the shipped sheets, while Put or a raw stream supplies a
 * sheet of the test's own. Requests then go through the fixture's manager, which serves shared
 * rows or remembers a reason for failure under the sheet's name. Several later tests hand plain
 * JSON straight to JsonHelper and look at the helpers of the row types, with no sheet or
 * encryption involved. A file has to be written before the first request for it, since loaded rows
 * are served again without another decryption.
 */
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
#include "engine/io/log.h"
#include "engine/io/resources.h"

using namespace zelvint;
namespace fs = std::filesystem;

namespace {

// Whether an error line holding the fragment was logged.
bool Logged(const engine::ScopedLogCapture& log, const std::string& fragment) {
    // The level has to match as well as the text, so the same words logged as a warning do not
    // count.
    for (const auto& l : log.lines())
        if (l.level == engine::LogLevel::Error && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

// A resource folder of our own in front of the shipped one.
class SheetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time, or one after
        // another, out of each other's folders.
        root = fs::temp_directory_path() / ("zelvint_sheets_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "Data");
        // The cache is shared by the whole process, so what an earlier test loaded is dropped
        // before this test's folder joins the roots.
        engine::Resources::ClearCache();
        engine::Resources::AddRoot(root, true);
    }
    void TearDown() override {
        // The roots go back to the default before the folder is deleted, so that no root is left
        // naming a folder that is gone.
        engine::Resources::ResetRootsToDefault();
        engine::Resources::ClearCache();
        fs::remove_all(root);
    }
    void Put(const std::string& name, const std::string& plainJson) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so a
        // load on the next line sees the complete file.
        std::ofstream(root / "Data" / (name + ".txt")) << TextEncryptor::Encrypt(plainJson);
    }
    fs::path root;
    // GoogleTest builds a new fixture for each test, so the manager starts without rows, errors or
    // counted decryptions.
    MasterDataSheets manager;
};

// Nothing is put into the temporary folder here, so the shipped assets themselves are tested.
TEST_F(SheetFolder, EveryShippedSheetLoadsAsItsRowType) {
    for (const auto* list : {&Const::BaseSheetNameList(), &Const::LanguageSheetNameList()})
        for (const auto& sheet : *list) {
            // The row type is picked at run time from the class name in the list, so a sheet
            // listed with the wrong class or with no rows shows up here.
            RowArray rows = JsonHelper::GetJsonArray(manager.LoadData(sheet.name), sheet.className);
            EXPECT_FALSE(rows.rows.empty()) << sheet.name;
        }
    // The sizes are pinned: a sheet added to or taken from either list needs its number changed
    // here too.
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
    // The two calls return separate vectors whose elements point to the same row objects, so a
    // change made through one would be seen through the other.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].get(), b[i].get());
    EXPECT_TRUE(manager.ExistsDataList(Const::StageDataSheet));
    // Rows keep their sheet order.
    for (size_t i = 1; i < a.size(); ++i) EXPECT_LT(a[i - 1]->stage, a[i]->stage);
    // Asking for the wrong row type is our bug: no rows and an error, never a cast.
    engine::ScopedLogCapture log;
    EXPECT_TRUE(manager.GetBaseDataList<AvatarData>(Const::StageDataSheet).empty());
    EXPECT_TRUE(Logged(log, "holds rows of StageData, not AvatarData"));
}

TEST_F(SheetFolder, EmptySheetIsCachedEmpty) {
    Put("Empty", "[]");
    // No rows is a valid result here. It counts as loaded, unlike the failures in the next test,
    // which also give no rows but leave ExistsDataList false.
    EXPECT_TRUE(manager.GetBaseDataList<LanguageData>("Empty").empty());
    EXPECT_TRUE(manager.ExistsDataList("Empty"));
}

TEST_F(SheetFolder, BadSheetsGiveNoRowsSayWhyAndCacheNothing) {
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
    // The cases go from the outside in: no file, text that does not decrypt, JSON of the wrong
    // shape, then values that do not fit their column. 4294967296 is 2^32, one more than the
    // largest unsigned 32-bit number, so it must be refused and not wrapped round to 0.
    for (const Case& c : cases) {
        if (std::string(c.name) != "NoSuchSheet") {
            if (c.raw)
                std::ofstream(root / "Data" / (std::string(c.name) + ".txt")) << c.text;
            else
                Put(c.name, c.text);
        }
        // The capture starts anew for each case, so the count of one below covers exactly the two
        // requests that follow.
        engine::ScopedLogCapture log;
        EXPECT_TRUE(manager.GetBaseDataList<LanguageData>(c.name).empty()) << c.name;
        EXPECT_TRUE(manager.GetBaseDataList<LanguageData>(c.name).empty()) << c.name;
        EXPECT_FALSE(manager.ExistsDataList(c.name)) << c.name;
        ASSERT_TRUE(manager.SheetError(c.name).has_value()) << c.name;
        EXPECT_FALSE(manager.SheetError(c.name)->empty()) << c.name;
        // Said once in the log, however often the game asks.
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << c.name;
        EXPECT_TRUE(Logged(log, std::string("sheet ") + c.name + " cannot be read")) << c.name;
        // The data tool reads the same failure as an exception.
        EXPECT_THROW(manager.ReadRows<LanguageData>(c.name), DataError) << c.name;
    }
    // Fixed on disk, the next request loads it, and the error is gone.
    Put("Later", "[{\"id\":1,\"word\":\"ok\"}]");
    EXPECT_EQ(manager.GetBaseDataList<LanguageData>("Later").size(), 1u);
    EXPECT_FALSE(manager.SheetError("Later").has_value());
}

// Id lists are parsed when the sheet loads, so the game's calls on served rows cannot throw: a
// sheet with one bad list is refused whole, and the reason names the row and the column.
TEST_F(SheetFolder, RowsWhoseIdListsDoNotParseAreRefusedAtLoad) {
    struct Case {
        const char* name;
        const char* rows;
        const char* reason;  // empty: the sheet loads
    };
    // Rows are counted from 1 in the reason: in StagesBadPiece the first row parses and the
    // second, with id 7, fails on the piece x, which gives "row 2 (id 7)". A space after a comma
    // and a missing column are both accepted, a trailing comma is not.
    const Case stages[] = {
        {"StagesGood", R"([{"id":1,"stage":1,"gimmickGroupIds":"1, 2"},{"id":2,"stage":5}])", ""},
        {"StagesBadPiece", R"([{"id":1,"stage":1,"gimmickGroupIds":"1,2"},{"id":7,"stage":5,"gimmickGroupIds":"3,x"}])",
         "row 2 (id 7), column gimmickGroupIds \"3,x\""},
        {"StagesTrailingComma", R"([{"id":4,"stage":1,"gimmickGroupIds":"1,"}])",
         "row 1 (id 4), column gimmickGroupIds"},
    };
    for (const Case& c : stages) {
        Put(c.name, c.rows);
        const auto rows = manager.GetBaseDataList<StageData>(c.name);
        if (*c.reason == 0) {
            EXPECT_FALSE(rows.empty()) << c.name;
            for (const auto& r : rows) EXPECT_NO_THROW(r->GimmickGroupIdList()) << c.name;
        } else {
            EXPECT_TRUE(rows.empty()) << c.name;
            // This has to be an ASSERT, because the next line dereferences the optional.
            ASSERT_TRUE(manager.SheetError(c.name)) << c.name;
            EXPECT_NE(manager.SheetError(c.name)->find(c.reason), std::string::npos) << *manager.SheetError(c.name);
        }
    }
    // A whiteList that is absent or null is accepted, so GroupsGood yields all three rows.
    // 99999999999 has only digits but is too large for a 32-bit int, so it is refused like text
    // that is no number.
    const Case groups[] = {
        {"GroupsGood", R"([{"id":1,"whiteList":"2,3"},{"id":2},{"id":3,"whiteList":null}])", ""},
        {"GroupsEmptyList", R"([{"id":1},{"id":9,"whiteList":""}])", "row 2 (id 9), column whiteList \"\""},
        {"GroupsTooBig", R"([{"id":5,"whiteList":"1,99999999999"}])", "row 1 (id 5), column whiteList"},
    };
    for (const Case& c : groups) {
        Put(c.name, c.rows);
        const auto rows = manager.GetBaseDataList<GimmickGroupData>(c.name);
        if (*c.reason == 0) {
            EXPECT_EQ(rows.size(), 3u) << c.name;
            for (const auto& r : rows) EXPECT_NO_THROW(r->WhiteList()) << c.name;
        } else {
            EXPECT_TRUE(rows.empty()) << c.name;
            ASSERT_TRUE(manager.SheetError(c.name)) << c.name;
            EXPECT_NE(manager.SheetError(c.name)->find(c.reason), std::string::npos) << *manager.SheetError(c.name);
        }
    }
}

TEST_F(SheetFolder, MissingColumnsKeepDefaultsAndUnknownOnesAreIgnored) {
    // JsonToArray does not check the id lists as a sheet load does. A row with a bad list
    // therefore comes out of it, and the error is thrown when the list is asked for.
    auto rows = JsonHelper::JsonToArray<GimmickGroupData>(
        R"([{"id":3,"extra":"x","whiteList":"3,5,8","ratio":2.5},{"id":4,"whiteList":null},{"id":5,"whiteList":""}])");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].WhiteList(), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(rows[0].ratio, 2.5f);
    EXPECT_EQ(rows[0].prefabName, "");
    EXPECT_FALSE(rows[0].isChooseableFirst);
    EXPECT_TRUE(rows[1].WhiteList().empty());
    EXPECT_THROW(rows[2].WhiteList(), DataError);
    // The row names no prefab, so the path is the folder prefix with nothing after it.
    EXPECT_EQ(rows[0].TemplatePath(), "GimmickGroups/");
    EXPECT_THROW(JsonHelper::GetJsonArray("[]", "NoSuchRow"), DataError);
}

TEST_F(SheetFolder, StageAndBackgroundHelpers) {
    // Three forms of one column: a list with a space in it, no column at all, which means no ids,
    // and a piece that is not a number.
    auto stages = JsonHelper::JsonToArray<StageData>(R"([{"gimmickGroupIds":"1, 2,3"},{},{"gimmickGroupIds":"1,x"}])");
    EXPECT_EQ(stages[0].GimmickGroupIdList(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(stages[1].GimmickGroupIdList().empty());
    EXPECT_THROW(stages[2].GimmickGroupIdList(), DataError);

    auto bgs = JsonHelper::JsonToArray<BackgroundData>(
        R"([{"color":"#336699","spriteColor":"bad"},{"spriteName":"","color":"#33669980"},{"spriteName":"bg_a"}])");
    EXPECT_FALSE(bgs[0].HasSprite());
    EXPECT_TRUE(bgs[1].HasSprite());
    EXPECT_EQ(bgs[2].SpritePath(), "Backgrounds/bg_a");
    // Two hex digits make one channel: 0x33 is 51, and 51 / 255 is 0.2; in the same way 0x66 gives
    // 0.4 and 0x99 gives 0.6. Six digits leave alpha at 1, while the last pair of eight sets it,
    // 0x80 giving 128 / 255, about 0.5.
    EXPECT_EQ(bgs[0].GetColor(), engine::Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1));
    EXPECT_EQ(bgs[1].GetColor(), engine::Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0x80 / 255.0f));
    // A colour that cannot be read and a colour that is not given both come out white, without an
    // exception.
    EXPECT_EQ(bgs[0].GetSpriteColor(), engine::Color::white());
    EXPECT_EQ(bgs[2].GetColor(), engine::Color::white());
}

TEST_F(SheetFolder, RowsFindTheirTemplatesAndPictures) {
    fs::create_directories(root / "GimmickGroups");
    // The template is found because the temporary folder is a resource root; the prefab name
    // becomes the file name under GimmickGroups.
    std::ofstream(root / "GimmickGroups" / "gg_test.json") << R"({"root": {"name": "gg_test"}})";
    auto groups = JsonHelper::JsonToArray<GimmickGroupData>(R"([{"prefabName":"gg_test"},{"prefabName":"gg_none"}])");
    // A name without a file gives a null pointer and no exception, so callers have to test the
    // result before using it.
    EXPECT_NE(groups[0].GetTemplate(), nullptr);
    EXPECT_EQ(groups[1].GetTemplate(), nullptr);
    auto dishes = JsonHelper::JsonToArray<ResultFoodData>(R"([{"prefabName":"food_none"}])");
    EXPECT_EQ(dishes[0].TemplatePath(), "ResultFoods/food_none");
    EXPECT_EQ(dishes[0].GetTemplate(), nullptr);
    auto bgs = JsonHelper::JsonToArray<BackgroundData>(R"([{"spriteName":"bg_none"}])");
    EXPECT_EQ(bgs[0].GetSprite(), nullptr);
}

TEST_F(SheetFolder, DownloadDateIsAbsentWhenItsAssetIsDamaged) {
    // This file stands in front of the shipped DownloadDate, which the first test reads with
    // success, so a damaged copy must not fall back to the shipped one.
    std::ofstream(root / "Data" / "DownloadDate.txt") << "garbage";
    manager.ReadDownloadDate();
    EXPECT_FALSE(manager.DownloadDateString().has_value());
}

}  // namespace
