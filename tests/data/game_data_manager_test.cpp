/*
 * Runs GameDataManager against real files in a fresh folder, where a record has a main copy in a
 * storage file and a backup copy in the preference store. The tests plant, damage or block either
 * copy, then compare the record, the load states and the warnings that the fixture collected.
 * Storage, preferences and the loaded record are cached for the whole process, so a test that
 * wants to read from disk calls ForgetEverything after writing. The first GameData() call then
 * does the load, and later calls return the same object.
 */
#include "data/game_data_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "data/avatar_data.h"
#include "data/const.h"
#include "data/spreadsheet_data_manager.h"
#include "data/text_encryptor.h"
#include "data_test_support.h"
#include "engine/io/resources.h"

using namespace zelvint;
using zelvint::testing::DataFolderTest;

namespace {

constexpr auto kMain = TavloStorageFilename::Main_Data;
using LS = LoadState;

// The skins every player owns from the start: the two defaults, then the shipped sheet's
// Included skins in sheet order. Read from the sheet so new content does not break the test.
std::vector<int32_t> StartingSkins() {
    std::vector<int32_t> ids{Const::DefaultAvatarId, Const::DefaultBrazierId};
    for (const auto& row : SpreadsheetDataManager::Sheets().GetBaseDataList<AvatarData>(Const::AvatarDataSheet))
        if (row->acquisitionCondition == 9 && std::find(ids.begin(), ids.end(), row->id) == ids.end())
            ids.push_back(row->id);
    return ids;
}

// Cuts off the two defaults, which relies on StartingSkins putting them first: {1, 1001, 5} would
// give {5}. The defaults are owned from the start but do not count as new.
std::vector<int32_t> StartingNewSkins() {
    auto ids = StartingSkins();
    return {ids.begin() + 2, ids.end()};
}

// What stands in place of one copy before a load. Older and Newer are readable copies one second
// of play time away from Valid. The last four are broken at different depths: the encrypted text,
// the XML inside it, the map built from that XML, or the storage file as a whole.
enum class Copy { Absent, Valid, Older, Newer, BadEnvelope, BadXml, RepeatedKey, FileNotJson };

const int64_t kPlayTime = record_time::FromUnixSeconds(1700000000);

// Plants the copies for the load tests. The main copy is given stage 7 and the backup stage 9, so
// the stage that loads tells which copy was chosen, and stage 1 means that neither was.
class GameDataManagerTest : public DataFolderTest {
protected:
    std::string RecordText(int stage, bool repeatedKey = false, int64_t lastPlayTime = kPlayTime) {
        GameData d = GameDataManager::CreateData();
        d.stage = stage;
        d.lastPlayTime = lastPlayTime;
        std::string text = GameDataManager::GameDataToString(d);
        if (!repeatedKey) return text;
        std::string xml = TextEncryptor::DecryptString(text);
        size_t p = xml.find("</Data16>");
        // A new record already holds flag 1 with the value 2, so a second item with key 1 makes
        // the map invalid while the XML stays well formed. The item has the short name because the
        // decrypted text is in its stored, shortened form.
        xml.insert(p, "<KVOii><Key>1</Key><Value>1</Value></KVOii>");
        return TextEncryptor::Encrypt(xml);
    }
    std::string CopyText(Copy c, int stage) {
        switch (c) {
            case Copy::Valid: return RecordText(stage);
            case Copy::Older: return RecordText(stage, false, kPlayTime - 10000000);
            case Copy::Newer: return RecordText(stage, false, kPlayTime + 10000000);
            case Copy::BadEnvelope: return "bm90IGFuIGVudmVsb3Bl";
            case Copy::BadXml:
                return TextEncryptor::Encrypt("<GameData xmlns=\"http://schemas.datacontract.org/2004/07/\">");
            case Copy::RepeatedKey: return RecordText(stage, true);
            default: return "";
        }
    }
    void PutMain(Copy c) {
        if (c == Copy::Absent) return;
        if (c == Copy::FileNotJson) {
            // Written past TavloStorageManager, so the file itself cannot be parsed. That is
            // expected as ExistsClashed, while a sound file holding a bad record gives
            // DeserializeFailed.
            std::ofstream(TavloStorageManager::ToPath(kMain)) << "{ damaged";
            return;
        }
        TavloStorageManager::Save(kMain, "GameData", CopyText(c, 7));
    }
    void PutBackup(Copy c) {
        if (c != Copy::Absent) TavloStorageManager::SaveBackup(kMain, "GameData", CopyText(c, 9));
    }
};

// The warnings depend on the main copy first: when it loads there are none, even if the backup is
// damaged. When only the backup loads, two come, the main state alone and then both states:
// BadEnvelope with Valid gives {DeserializeFailed}, then {DeserializeFailed, Succeeded}, and stage
// 9. When the main copy fails and the backup is damaged, one warning carries both states. When the
// main copy fails and there is no backup, a new record is used without a warning.
TEST_F(GameDataManagerTest, EveryPairOfCopiesLoadsTheRightOneAndReportsWhatFailed) {
    struct Case {
        Copy main, backup;
        int stage;  // 1: a new record
        LS mainState, backupState;
        std::vector<std::vector<LS>> reports;
    } cases[] = {
        {Copy::Absent, Copy::Absent, 1, LS::NoFile, LS::NoFile, {}},
        // Both load: the later lastPlayTime wins, the main copy on a tie.
        {Copy::Valid, Copy::Valid, 7, LS::Succeeded, LS::Succeeded, {}},
        {Copy::Valid, Copy::Newer, 9, LS::Succeeded, LS::Succeeded, {}},
        {Copy::Valid, Copy::Older, 7, LS::Succeeded, LS::Succeeded, {}},
        {Copy::Older, Copy::Valid, 9, LS::Succeeded, LS::Succeeded, {}},
        {Copy::Valid, Copy::Absent, 7, LS::Succeeded, LS::NoFile, {}},
        {Copy::Valid, Copy::BadEnvelope, 7, LS::Succeeded, LS::DeserializeFailed, {}},
        {Copy::Absent, Copy::Valid, 9, LS::NoFile, LS::Succeeded, {{LS::NoFile}, {LS::NoFile, LS::Succeeded}}},
        {Copy::BadEnvelope,
         Copy::Valid,
         9,
         LS::DeserializeFailed,
         LS::Succeeded,
         {{LS::DeserializeFailed}, {LS::DeserializeFailed, LS::Succeeded}}},
        {Copy::BadXml,
         Copy::Valid,
         9,
         LS::DeserializeFailed,
         LS::Succeeded,
         {{LS::DeserializeFailed}, {LS::DeserializeFailed, LS::Succeeded}}},
        {Copy::RepeatedKey,
         Copy::Valid,
         9,
         LS::DeserializeFailed,
         LS::Succeeded,
         {{LS::DeserializeFailed}, {LS::DeserializeFailed, LS::Succeeded}}},
        {Copy::BadEnvelope,
         Copy::BadXml,
         1,
         LS::DeserializeFailed,
         LS::DeserializeFailed,
         {{LS::DeserializeFailed, LS::DeserializeFailed}}},
        {Copy::BadEnvelope, Copy::Absent, 1, LS::DeserializeFailed, LS::NoFile, {}},
        {Copy::Absent, Copy::BadEnvelope, 1, LS::NoFile, LS::DeserializeFailed, {{LS::NoFile, LS::DeserializeFailed}}},
        {Copy::FileNotJson,
         Copy::Valid,
         9,
         LS::ExistsClashed,
         LS::Succeeded,
         {{LS::ExistsClashed}, {LS::ExistsClashed, LS::Succeeded}}},
        {Copy::FileNotJson, Copy::Absent, 1, LS::ExistsClashed, LS::NoFile, {}},
        {Copy::FileNotJson,
         Copy::RepeatedKey,
         1,
         LS::ExistsClashed,
         LS::DeserializeFailed,
         {{LS::ExistsClashed, LS::DeserializeFailed}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The folder was just replaced, so the caches and the open preference store still belong
        // to the previous case. Without this the copies planted below could go to files already
        // deleted.
        ForgetEverything();
        PutMain(c.main);
        PutBackup(c.backup);
        ForgetEverything();
        reports = {};

        GameData& d = GameDataManager::GameData();
        EXPECT_EQ(d.stage, c.stage);
        EXPECT_EQ(GameDataManager::LastLoadStates().main, c.mainState);
        EXPECT_EQ(GameDataManager::LastLoadStates().backup, c.backupState);
        EXPECT_EQ(reports.loadWarnings, c.reports);
        EXPECT_EQ(d.brazierId, 1001);
        // The address must match: callers change the record through this reference, so a second
        // call may not load or copy it again.
        EXPECT_EQ(&d, &GameDataManager::GameData());
    }
}

TEST_F(GameDataManagerTest, FirstStartGivesTheNewRecord) {
    EXPECT_FALSE(GameDataManager::ExistsGameData());
    EXPECT_FALSE(GameDataManager::IsLoaded());
    GameData& d = GameDataManager::GameData();
    EXPECT_TRUE(GameDataManager::IsLoaded());
    EXPECT_EQ(d.stage, 1);
    EXPECT_EQ(d.avatarId, 1);
    EXPECT_EQ(d.brazierId, 1001);
    // Owned from the start: the two defaults, then the skins of the shipped sheet marked Included.
    EXPECT_EQ(d.avatarIdList, StartingSkins());
    EXPECT_EQ(d.newAvatarIdList, StartingNewSkins());
    EXPECT_GT(d.avatarIdList.size(), 2u) << "the shipped sheet has Included skins";
    EXPECT_EQ(d.dailyLoginCount, 1);
    EXPECT_EQ(d.timeSaleCount, -5);
    EXPECT_EQ(d.GetFlag(Const::FlagCategory::AddBrazier), 2);
    EXPECT_EQ(d.lastPlayedVersion, engine::Application::version());
    EXPECT_TRUE(reports.loadWarnings.empty());
    EXPECT_FALSE(TavloStorageManager::Exists(kMain));  // nothing is saved by loading
}

TEST_F(GameDataManagerTest, SaveWritesBothCopiesAndTheRecordComesBack) {
    GameData& d = GameDataManager::GameData();
    d.stage = 33;
    d.watchedAdCountDictionary[1003] = 2;
    GameDataManager::SaveGameData();
    EXPECT_TRUE(reports.saveWarnings.empty());
    // Both copies hold the same encrypted text, so either can stand in for the other with nothing
    // lost.
    EXPECT_EQ(TavloStorageManager::Load<std::string>(kMain, "GameData"),
              TavloStorageManager::LoadBackup(kMain, "GameData"));
    ForgetEverything();
    EXPECT_TRUE(GameDataManager::ExistsGameData());
    EXPECT_EQ(GameDataManager::GameData().stage, 33);
    EXPECT_EQ(GameDataManager::GameData().watchedAdCountDictionary, (std::map<int32_t, int32_t>{{1003, 2}}));
    EXPECT_EQ(GameDataManager::GameData().avatarIdList, StartingSkins());
}

// A failed save is reported and does not throw. Losing one copy gives only a warning, since the
// other still holds the record; losing both gives one warning and one dialog with a message for
// each copy.
TEST_F(GameDataManagerTest, SaveFailuresAreReportedAndOnlyTheLossOfBothReachesThePlayer) {
    struct Case {
        bool mainBlocked, backupBlocked;
        std::vector<std::pair<std::string, SaveState>> saveWarnings;
        bool dialog;
    } cases[] = {
        {false, false, {}, false},
        {true, false, {{"GameData", SaveState::MainFailed}}, false},
        {false, true, {{"GameData", SaveState::BackupFailed}}, false},
        {true, true, {{"GameData", SaveState::MainAndBackupFailed}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mainBlocked) + std::to_string(c.backupBlocked));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ForgetEverything();
        reports = {};
        // A folder where the file should be makes that copy's write fail.
        if (c.mainBlocked) std::filesystem::create_directories(TavloStorageManager::ToPath(kMain) + "/x");
        // The entry inside keeps the folder from being empty, so a plain remove cannot clear it
        // out of the way.
        if (c.backupBlocked) std::filesystem::create_directories(TavloStorageManager::PreferencesPath() + "/x");
        GameDataManager::GameData().stage = 4;
        EXPECT_NO_THROW(GameDataManager::SaveGameData());
        EXPECT_EQ(reports.saveWarnings, c.saveWarnings);
        ASSERT_EQ(reports.dialogs.size(), c.dialog ? 1u : 0u);
        if (c.dialog) {
            EXPECT_NE(reports.dialogs[0].first.find("Main_Data.tavlo"), std::string::npos);
            EXPECT_NE(reports.dialogs[0].second.find("backup"), std::string::npos);
        }
    }
}

// Goes round the loader to edit the stored text: decrypt, expand, change, shorten, encrypt. The
// steps back mirror the steps out; otherwise the planted record could fail for its form and say
// nothing about the missing member.
TEST_F(GameDataManagerTest, RecordsOfOlderVersionsAndWithoutNewerMembersLoad) {
    engine::Application::SetVersion("1.0.0");
    GameDataManager::GameData();
    GameDataManager::SaveGameData();
    ForgetEverything();
    engine::Application::SetVersion("1.0.1");
    EXPECT_EQ(GameDataManager::GameData().lastPlayedVersion, "1.0.1");
    ForgetEverything();
    // Only in memory until the next save.
    engine::Application::SetVersion("1.0.0");
    TavloStorageManager::Reset();
    std::string xml = GameDataManager::ExpandXml(
        TextEncryptor::DecryptString(TavloStorageManager::Load<std::string>(kMain, "GameData")));
    EXPECT_NE(xml.find("<Data1>1.0.0</Data1>"), std::string::npos);

    // A record without Data15 (timeSaleCount) and with an unparsable version text.
    size_t a = xml.find("<Data15>"), b = xml.find("</Data15>") + 9;
    // The 9 added to b is the length of the closing tag, so the whole element goes: for the value
    // -5 that is 8 + 2 + 9 = 19 characters.
    xml.erase(a, b - a);
    size_t v = xml.find("<Data1>1.0.0</Data1>");
    xml.replace(v, 20, "<Data1>beta</Data1>");
    TavloStorageManager::Save(kMain, "GameData", TextEncryptor::Encrypt(GameDataManager::ShortenXml(xml)));
    ForgetEverything();
    engine::Application::SetVersion("1.0.0");
    // A member absent from the XML gets its type's zero, not the -5 of a new record.
    EXPECT_EQ(GameDataManager::GameData().timeSaleCount, 0);
    EXPECT_EQ(GameDataManager::GameData().lastPlayedVersion, "1.0.0");
}

// The question decides only whether the title shows the stage: a damaged main file or an unusable
// preference store must not stop the game there.
TEST_F(GameDataManagerTest, ExistsGameDataNeverRaises) {
    std::ofstream(TavloStorageManager::ToPath(kMain)) << "garbage";
    std::filesystem::create_directories(TavloStorageManager::PreferencesPath());
    EXPECT_FALSE(GameDataManager::ExistsGameData());
    // Asked again because the first failure could leave a cached or half-open store behind for the
    // next call.
    EXPECT_FALSE(GameDataManager::ExistsGameData());
}

}  // namespace
