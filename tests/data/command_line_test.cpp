// The game and the data tool, run as a player runs them, on data folders in trouble: they refuse
// what cannot work with a clear message and a non-zero exit, and play on when storage fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "data/data_folder_lock.h"
#include "engine/io/resources.h"

namespace fs = std::filesystem;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zelvint_cli_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        zelvint::DataFolderLock::Release();
        fs::remove_all(dir);
    }
    // Runs a program of the build with the arguments; the exit code, stderr in err.
    int Run(const std::string& program, const std::string& args) {
        std::string cmd = std::string(ZELVINT_BINARY_DIR) + "/app/" + program + " " + args + " > " +
                          (dir / "stdout").string() + " 2> " + (dir / "stderr").string() + " < /dev/null";
        int status = std::system(cmd.c_str());
        err = engine::ReadFileBytes(dir / "stderr").value_or("");
        out = engine::ReadFileBytes(dir / "stdout").value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Data() { return (dir / "data").string(); }
    std::map<std::string, std::string> Listing(const fs::path& folder) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out[e.path().filename().string()] = engine::ReadFileBytes(e.path()).value_or("<folder>");
        return out;
    }
    fs::path dir;
    std::string err, out;
};

TEST_F(CommandLineTest, TheGameRefusesWhatCannotWork) {
    std::ofstream(dir / "afile") << "x";
    const std::string file = (dir / "afile").string();
    const std::string folder = (dir / "data").string();
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--data-dir ''", "--data-dir needs a folder"},
        {"--data-dir " + file, "is a file, not a folder"},
        {"--audio-out " + folder, "--audio-out names a folder"},
        {"--input " + folder, "--input names a folder"},
        {"--frames 10 --screenshot 11:" + (dir / "s.png").string(), "comes after the last frame"},
        {"--screenshot 0:" + (dir / "s.png").string(), "count from 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run("zelvint", "--headless --frames 10 " + c.args), 2);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(engine::ReadFileBytes(file), "x");
}

// Two games on one folder would overwrite each other's progress: the second one is refused.
TEST_F(CommandLineTest, ASecondGameOnAFolderInUseIsRefused) {
    std::string detail;
    ASSERT_EQ(zelvint::DataFolderLock::Acquire(Data(), detail), zelvint::DataFolderLock::Result::Acquired);
    std::ofstream(dir / "data" / "Main_Data.tavlo.tmp.77") << "a save under way";
    auto before = Listing(dir / "data");
    EXPECT_EQ(Run("zelvint", "--headless --frames 10 --data-dir " + Data()), 4);
    EXPECT_NE(err.find("Another zelvint (process " + std::to_string(::getpid()) + ") is using the data folder"),
              std::string::npos)
        << err;
    EXPECT_EQ(Listing(dir / "data"), before) << "the refused game touched nothing";
    zelvint::DataFolderLock::Release();
    EXPECT_EQ(Run("zelvint", "--headless --frames 10 --data-dir " + Data()), 0) << err;
    EXPECT_FALSE(fs::exists(dir / "data" / "Main_Data.tavlo.tmp.77")) << "the holder clears stale temporaries";
}

// Storage that cannot be used never stops the game: it plays, and exits normally.
TEST_F(CommandLineTest, TheGamePlaysOnUnusableStorage) {
    struct Case {
        const char* name;
        bool storeIsFolder, mainUndecodable, mainIsFolder;
    } cases[] = {
        {"store is a folder", true, false, false},
        {"store is a folder, main undecodable", true, true, false},
        {"main is a folder", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        if (c.storeIsFolder) fs::create_directories(dir / "data" / "PlayerPrefs.sqlite" / "x");
        if (c.mainIsFolder) fs::create_directories(dir / "data" / "Main_Data.tavlo" / "x");
        if (c.mainUndecodable)
            std::ofstream(dir / "data" / "Main_Data.tavlo")
                << R"({"target":[{"tag":"GameData","data":"{\"target\":[\"bm90\"]}"}]})";
        EXPECT_EQ(Run("zelvint", "--headless --frames 90 --data-dir " + Data()), 0) << err;
    }
}

TEST_F(CommandLineTest, TheDataToolReadsWithoutTouchingAnything) {
    // A missing folder is an error, and is not created.
    EXPECT_EQ(Run("zelvint-data", "record show --data-dir " + (dir / "nothing").string()), 1);
    EXPECT_NE(err.find("no such folder"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "nothing"));
    std::ofstream(dir / "afile") << "x";
    EXPECT_EQ(Run("zelvint-data", "record show --data-dir " + (dir / "afile").string()), 1);
    EXPECT_NE(err.find("not a folder"), std::string::npos) << err;

    // A played folder with a damaged main file and a save under way: shown, and left as it is.
    ASSERT_EQ(Run("zelvint", "--headless --frames 30 --data-dir " + Data()), 0) << err;
    ASSERT_EQ(Run("zelvint-data", "record new --force --data-dir " + Data()), 0) << err;
    std::ofstream(dir / "data" / "Main_Data.tavlo") << "{ damaged";
    std::ofstream(dir / "data" / "Main_Data.tavlo.tmp.77") << "a save under way";
    auto before = Listing(dir / "data");
    EXPECT_EQ(Run("zelvint-data", "record show --data-dir " + Data()), 0) << err;
    EXPECT_NE(out.find("\"mainLoadState\": \"ExistsClashed\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"backupLoadState\": \"Succeeded\""), std::string::npos) << out;
    EXPECT_EQ(Listing(dir / "data"), before);

    // A folder where the preference store belongs: the tool says what the game says.
    fs::remove(dir / "data" / "PlayerPrefs.sqlite");
    fs::create_directories(dir / "data" / "PlayerPrefs.sqlite" / "x");
    before = Listing(dir / "data");
    EXPECT_EQ(Run("zelvint-data", "record show --data-dir " + Data()), 0) << err;
    EXPECT_NE(out.find("\"backupLoadState\": \"ExistsClashed\""), std::string::npos) << out;
    EXPECT_EQ(Listing(dir / "data"), before);

    // A key must be the 16 characters of an AES-128 key.
    for (const char* key : {"short", "0123456789abcdefX", ""}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Run("zelvint-data", std::string("envelope encrypt --key '") + key + "'"), 2);
        EXPECT_NE(err.find("16 characters"), std::string::npos) << err;
    }
}

// The data tool's read-only copy needs a private folder, which it makes in $TMPDIR or, when that
// is missing, in the system's temporary folder.
TEST_F(CommandLineTest, RecordShowWorksWithoutItsTemporaryFolder) {
    ASSERT_EQ(Run("zelvint", "--headless --frames 30 --data-dir " + Data()), 0) << err;
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    for (const char* tmp : {"/nonexistent-zelvint-tmp", "relative-tmp", ""}) {
        SCOPED_TRACE(tmp);
        if (*tmp)
            ::setenv("TMPDIR", tmp, 1);
        else
            ::unsetenv("TMPDIR");
        const int code = Run("zelvint-data", "record show --data-dir " + Data());
        if (previous)
            ::setenv("TMPDIR", kept.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        EXPECT_EQ(code, 0) << err;
        EXPECT_NE(out.find("\"backupLoadState\": \"Succeeded\""), std::string::npos) << out << err;
    }
}

}  // namespace
