/*
 * Exercises a key-value store in which each value becomes JSON text with a one-element "target"
 * array, and that text is then kept as a string under its tag in the file's own "target" list. The
 * cases save through the manager and then look in one of three places: the manager's memory, the
 * bytes on disk, or a fresh load after the memory has been dropped. The manager's calls are
 * static, so its cached lists outlive a single call. A case about persistence therefore has to
 * forget them between saving and loading.
 */
#include "data/tavlo_storage_manager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>

#include "data_test_support.h"
#include "engine/io/resources.h"

using namespace zelvint;
using zelvint::testing::DataFolderTest;

namespace {

constexpr auto kMain = TavloStorageFilename::Main_Data;
constexpr auto kSettings = TavloStorageFilename::Settings_Data;

class StorageTest : public DataFolderTest {
protected:
    // An unreadable file becomes the text "<missing>", so a comparison fails with a readable
    // message instead of on an empty optional.
    std::string FileText(TavloStorageFilename f) {
        return engine::ReadFileBytes(TavloStorageManager::ToPath(f)).value_or("<missing>");
    }
    // Writes behind the manager's back, so the cases call it before their first access to that
    // file; a list already in memory would hide the new text. The temporary stream closes at the
    // end of the statement, which puts the bytes on disk before the next call.
    void WriteFile(TavloStorageFilename f, const std::string& text) {
        std::ofstream(TavloStorageManager::ToPath(f), std::ios::binary) << text;
    }
    // Parses the file rather than asking the manager, so the order returned is the order on disk.
    std::vector<std::string> Tags(TavloStorageFilename f) {
        std::vector<std::string> out;
        for (const auto& d : TavloStorageManager::DeserializeList(FileText(f))) out.push_back(d.tag);
        return out;
    }
};

TEST_F(StorageTest, FreshInstallReadsDefaultsAndCreatesNoFile) {
    EXPECT_TRUE(TavloStorageManager::LoadOrDefault(kSettings, "Vibration", true));
    // Falling back to a default must not write that default out.
    EXPECT_FALSE(TavloStorageManager::Exists(kSettings));
    EXPECT_THROW(TavloStorageManager::Load<bool>(kSettings, "Vibration"), DataError);
    EXPECT_THROW(TavloStorageManager::LoadRawString(kSettings), DataError);
    TavloStorageManager::Save(kSettings, "Vibration", false);
    EXPECT_TRUE(TavloStorageManager::Exists(kSettings));
    // The value is encoded twice: false becomes {"target":[false]}, and that text is then escaped
    // as the "data" string of its tag.
    EXPECT_EQ(FileText(kSettings), R"({"target":[{"tag":"Vibration","data":"{\"target\":[false]}"}]})");
    EXPECT_EQ(TavloStorageManager::ToPath(kSettings), dir.string() + "/Settings_Data.tavlo");
}

TEST_F(StorageTest, TagsKeepTheirFirstPositionAndRemovedTagsRejoinAtTheEnd) {
    TavloStorageManager::Save(kSettings, "A", 1);
    TavloStorageManager::Save(kSettings, "B", 2);
    TavloStorageManager::Save(kSettings, "C", 3);
    // Saving an existing tag replaces its value in place, so A stays first although it was written
    // last.
    TavloStorageManager::Save(kSettings, "A", 10);
    EXPECT_EQ(Tags(kSettings), (std::vector<std::string>{"A", "B", "C"}));
    TavloStorageManager::Remove(kSettings, "B");
    EXPECT_EQ(Tags(kSettings), (std::vector<std::string>{"A", "C"}));
    // Removing an unknown tag is a silent no-op.
    TavloStorageManager::Remove(kSettings, "nothing");
    TavloStorageManager::Save(kSettings, "B", 20);
    EXPECT_EQ(Tags(kSettings), (std::vector<std::string>{"A", "C", "B"}));
    ForgetEverything();
    EXPECT_EQ(TavloStorageManager::Load<int>(kSettings, "A"), 10);
    EXPECT_EQ(TavloStorageManager::Load<int>(kSettings, "B"), 20);
}

TEST_F(StorageTest, ValuesOfEveryTypeSurviveARestart) {
    TavloStorageManager::Save(kSettings, "bool", true);
    // INT_MIN is spelled as a subtraction because the literal 2147483648 does not fit an int.
    TavloStorageManager::Save(kSettings, "int", -2147483647 - 1);
    TavloStorageManager::Save(kSettings, "text", std::string("きのこ \"quoted\" \\ \n"));
    // Edge values for a decimal writer: a fraction with no finite decimal form, the largest finite
    // float, negative zero, the smallest normal and the smallest subnormal. 16777217 is 2^24 + 1,
    // which a float can't hold, so the array already contains 16777216.
    const float floats[] = {0.8f, 1.0f / 3.0f, 1e-38f, 3.4028235e38f, -0.0f, 16777217.0f, 1.17549435e-38f, 1e-45f};
    for (size_t i = 0; i < std::size(floats); ++i)
        TavloStorageManager::Save(kSettings, "f" + std::to_string(i), floats[i]);
    ForgetEverything();
    EXPECT_TRUE(TavloStorageManager::Load<bool>(kSettings, "bool"));
    EXPECT_EQ(TavloStorageManager::Load<int>(kSettings, "int"), -2147483647 - 1);
    EXPECT_EQ(TavloStorageManager::Load<std::string>(kSettings, "text"), "きのこ \"quoted\" \\ \n");
    for (size_t i = 0; i < std::size(floats); ++i) {
        float back = TavloStorageManager::Load<float>(kSettings, "f" + std::to_string(i));
        // Compares bits because -0.0f == 0.0f would let a lost sign pass.
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(floats[i])) << floats[i];
    }
    // The writer must pick a short text that reads back exactly: 0.8, not 0.800000011920929.
    EXPECT_NE(FileText(kSettings).find(R"({\"target\":[0.8]})"), std::string::npos);
}

TEST_F(StorageTest, EveryFloatBitPatternReadsBackBitIdentical) {
    // A spread of bit patterns across all exponents; the writer's text must read back exactly.
    for (uint64_t i = 0; i < 20000; ++i) {
        // The multiplication scatters neighbouring values of i over the 32-bit range, and the cast
        // keeps the low half. For i = 1 it gives 0x9E3779B1 ^ 0x80 = 0x9E377931.
        uint32_t bits = static_cast<uint32_t>(i * 2654435761u) ^ static_cast<uint32_t>(i << 7);
        float f = std::bit_cast<float>(bits);
        // JSON has no notation for infinity or NaN, so those patterns are skipped.
        if (!std::isfinite(f)) continue;
        std::string json = Serialization<float>({f}).ToJson();
        float back = Serialization<float>::FromJson(json).target.at(0);
        ASSERT_EQ(std::bit_cast<uint32_t>(back), bits) << json;
    }
}

TEST_F(StorageTest, FilesOfOtherJsonWritersLoad) {
    // Differs from the manager's own output in each way a reader has to tolerate: a UTF-8 byte
    // order mark, free whitespace, "data" ahead of "tag", a longer decimal and an exponent.
    WriteFile(kSettings,
              "\xEF\xBB\xBF{ \"target\" : [\n  { \"data\" : \"{ \\\"target\\\": [ 0.800000011920929 ] }\", \"tag\" : "
              "\"VolumeSE\" },\n  {\"tag\":\"Vibration\",\"data\":\"{\\\"target\\\":[false]}\"},\n"
              "  {\"tag\":\"SavedRate\",\"data\":\"{\\\"target\\\":[8E-1]}\"}\n] }\n");
    EXPECT_EQ(TavloStorageManager::Load<float>(kSettings, "VolumeSE"), 0.8f);
    EXPECT_EQ(TavloStorageManager::Load<float>(kSettings, "SavedRate"), 0.8f);
    EXPECT_FALSE(TavloStorageManager::LoadOrDefault(kSettings, "Vibration", true));
}

TEST_F(StorageTest, DamagedSettingsReadAsDefaultsAndTheNextSaveReplacesThem) {
    WriteFile(kSettings, "this is not JSON");
    EXPECT_TRUE(TavloStorageManager::LoadOrDefault(kSettings, "Vibration", true));
    EXPECT_EQ(TavloStorageManager::LoadOrDefault(kSettings, "VolumeSE", 0.5f), 0.5f);
    // The unreadable text is dropped as a whole, so the new file holds just the tag saved here.
    TavloStorageManager::Save(kSettings, "EnabledSE", false);
    EXPECT_EQ(Tags(kSettings), (std::vector<std::string>{"EnabledSE"}));
}

TEST_F(StorageTest, AStoredValueOfAnotherTypeReadsAsTheDefault) {
    TavloStorageManager::Save(kSettings, "Vibration", std::string("yes"));
    EXPECT_TRUE(TavloStorageManager::LoadOrDefault(kSettings, "Vibration", true));
    EXPECT_THROW(TavloStorageManager::Load<bool>(kSettings, "Vibration"), DataError);
    // 1.5 is not cut down to 1 for an int; it counts as the wrong type and yields the default 7.
    TavloStorageManager::Save(kSettings, "Count", 1.5f);
    EXPECT_EQ(TavloStorageManager::LoadOrDefault(kSettings, "Count", 7), 7);
}

TEST_F(StorageTest, DamagedMainFileRaisesOnceThenCountsAsEmpty) {
    WriteFile(kMain, "{\"target\":[{\"tag\":");
    // The order of these two lines matters: the first access reports the damage, and from then on
    // the list is treated as empty.
    EXPECT_THROW(TavloStorageManager::Exists(kMain, "GameData"), DataError);
    EXPECT_FALSE(TavloStorageManager::Exists(kMain, "GameData"));
    TavloStorageManager::Save(kMain, "GameData", std::string("x"));
    EXPECT_EQ(Tags(kMain), (std::vector<std::string>{"GameData"}));
}

TEST_F(StorageTest, MalformedFilesOfEveryKindAreErrors) {
    // One fault per nesting level: no text, a wrong root, a "target" that is not an array, an
    // entry that is not an object, then a tag and a data field that are not strings.
    const char* cases[] = {"",
                           "[]",
                           "null",
                           "{\"target\":{}}",
                           "{\"target\":[1]}",
                           "{\"target\":[{\"tag\":5}]}",
                           "{\"target\":[{\"tag\":\"a\",\"data\":[]}]}"};
    for (const char* c : cases) EXPECT_THROW(TavloStorageManager::DeserializeList(c), DataError) << c;
    // An absent "target" means an empty list, unlike one of the wrong type.
    EXPECT_TRUE(TavloStorageManager::DeserializeList("{}").empty());
}

TEST_F(StorageTest, AFailedWriteRaisesButTheValueStaysInMemory) {
    // A directory takes the file's path, and the child inside keeps it from being replaced or
    // removed like an empty one.
    std::filesystem::create_directories(TavloStorageManager::ToPath(kSettings) + "/blocker");
    EXPECT_THROW(TavloStorageManager::Save(kSettings, "Vibration", false), StorageError);
    // The default passed is true, so false can only come from the value held in memory.
    EXPECT_FALSE(TavloStorageManager::LoadOrDefault(kSettings, "Vibration", true));
    EXPECT_THROW(TavloStorageManager::SaveRawString(kSettings, "x"), StorageError);
}

TEST_F(StorageTest, WritesLeaveNoTemporaryFiles) {
    for (int i = 0; i < 5; ++i) TavloStorageManager::Save(kMain, "GameData", std::to_string(i));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files += e.path().filename() == "Main_Data.tavlo" ? 0 : 1;
    EXPECT_EQ(files, 0u);
}

TEST_F(StorageTest, RawStringsBypassTheCache) {
    TavloStorageManager::Save(kSettings, "A", 1);
    // Replaces the file but not the cached list, so tag A is still found until Reset drops the
    // cache.
    TavloStorageManager::SaveRawString(kSettings, "{\"target\":[]}");
    EXPECT_EQ(TavloStorageManager::LoadRawString(kSettings), "{\"target\":[]}");
    EXPECT_TRUE(TavloStorageManager::Exists(kSettings, "A"));
    TavloStorageManager::Reset();
    EXPECT_FALSE(TavloStorageManager::Exists(kSettings, "A"));
}

TEST_F(StorageTest, BackupChannelLivesInThePreferenceStore) {
    EXPECT_FALSE(TavloStorageManager::ExistsBackup(kMain, "GameData"));
    EXPECT_EQ(TavloStorageManager::LoadBackup(kMain, "GameData"), "");
    std::string big(20000, 'k');
    TavloStorageManager::SaveBackup(kMain, "GameData", big);
    ForgetEverything();
    EXPECT_TRUE(TavloStorageManager::ExistsBackup(kMain, "GameData"));
    EXPECT_EQ(TavloStorageManager::LoadBackup(kMain, "GameData"), big);
    // The preference key is the file's name, "?tag=" and the tag.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Main_Data?tag=GameData"), big);
    EXPECT_FALSE(TavloStorageManager::Exists(kMain));  // nothing copies between the channels
}

TEST_F(StorageTest, SaveAndBackupWritesTheBackupEvenWhenTheFileFails) {
    std::filesystem::create_directories(TavloStorageManager::ToPath(kMain) + "/blocker");
    // The file error still reaches the caller, but only after the backup has been stored.
    EXPECT_THROW(TavloStorageManager::SaveAndBackup(kMain, "GameData", "text"), StorageError);
    EXPECT_EQ(TavloStorageManager::LoadBackup(kMain, "GameData"), "text");
}

}  // namespace
