#include "engine/io/player_prefs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "data_test_support.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

using zelvint::testing::DataFolderTest;
using engine::PlayerPrefs;

namespace {

class PlayerPrefsTest : public DataFolderTest {
protected:
    std::string File() { return (dir / "prefs.sqlite").string(); }
};

TEST_F(PlayerPrefsTest, ValuesOfEachTypePersistAcrossReopening) {
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    PlayerPrefs::SetString("s", "しいたけ");
    PlayerPrefs::SetInt("i", -3);
    PlayerPrefs::SetFloat("f", 0.8f);
    EXPECT_EQ(PlayerPrefs::GetInt("s", 9), 9);  // another type reads as the default
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetString("unsaved", "x");
    PlayerPrefs::DeleteKey("i");
    PlayerPrefs::Close();  // saves what is pending
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    EXPECT_EQ(PlayerPrefs::GetString("s"), "しいたけ");
    EXPECT_FALSE(PlayerPrefs::HasKey("i"));
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.8f);
    EXPECT_EQ(PlayerPrefs::GetString("unsaved"), "x");
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    EXPECT_FALSE(PlayerPrefs::HasKey("s"));
}

TEST_F(PlayerPrefsTest, ADamagedDatabaseIsMovedAsideAndReplaced) {
    {
        std::ofstream out(File(), std::ios::binary);
        out << std::string(8192, '\x5a');
    }
    engine::ScopedLogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(std::filesystem::exists(File() + ".damaged"));
    PlayerPrefs::SetInt("i", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    EXPECT_EQ(PlayerPrefs::GetInt("i"), 5);
}

TEST_F(PlayerPrefsTest, AnUnusableLocationFailsSaveWithoutCrashing) {
    std::filesystem::create_directories(File());
    engine::ScopedLogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(File()));
    PlayerPrefs::SetString("k", "v");
    EXPECT_EQ(PlayerPrefs::GetString("k"), "v");
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::LastError().empty());
}

}  // namespace
