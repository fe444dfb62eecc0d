// What stands in the data folder in place of the game's own files: links planted there are never
// followed out of the folder, FIFOs and folders do not hold the start, a huge file is not read,
// and one game holds the folder even when its lock file is a folder or the folder is deleted.
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "game_process_support.h"

namespace {

namespace fs = std::filesystem;
std::string Read(const fs::path& p) { return engine::ReadFileBytes(p).value_or("<unreadable>"); }

class DataFolderFiles : public gameprocess::GameProcessTest {
protected:
    // Runs a short headless game on the folder; its exit status (-1: it did not end within a minute).
    int RunShort(const char* frames = "60") {
        const pid_t game = Start({"--headless", "--frames", frames});
        return game > 0 ? Wait(game) : -2;
    }
};

// Another user's files, or the player's own outside the folder: a link in the data folder in
// place of what the game writes must not lead a write there.
TEST_F(DataFolderFiles, LinksInTheFolderAreNeverFollowedOutOfIt) {
    const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside");
    fs::create_directories(outside);
    struct Remove {
        fs::path p;
        ~Remove() { fs::remove_all(p); }
    } removeOutside{outside};
    const char* names[] = {"zelvint.lock",           "zelvint.log",       "analytics.jsonl", "PlayerPrefs.sqlite",
                           "PlayerPrefs.sqlite-wal", "notifications.json"};
    for (const char* name : names) {
        std::ofstream(outside / name) << "someone else's " << name;
        fs::create_symlink(outside / name, dir / name);
    }
    const int status = RunShort();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const char* name : names) EXPECT_EQ(Read(outside / name), std::string("someone else's ") + name) << name;
    // The game's own files were made in the folder instead, and the record saved.
    for (const char* name : {"zelvint.log", "analytics.jsonl"}) {
        struct stat info {};
        EXPECT_TRUE(::lstat((dir / name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) << name;
    }
    EXPECT_NE(Read(dir / "zelvint.log").find("moved aside"), std::string::npos);
    EXPECT_EQ(NextStart().stage, 1);
    EXPECT_EQ(zelvint::GameDataManager::LastLoadStates().main, zelvint::LoadState::Succeeded);
}

// A FIFO would block the start until someone opened its other end; a huge file would be read
// whole. Each is moved aside and the game starts and ends as usual.
TEST_F(DataFolderFiles, FifosAndHugeFilesDoNotHoldTheStart) {
    struct Case {
        const char* name;
        bool huge;
    } cases[] = {{"notifications.json", false},
                 {"analytics.jsonl", false},
                 {"zelvint.log", false},
                 {"zelvint.lock", false},
                 {"notifications.json", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.huge ? " (6 GB)" : " (FIFO)"));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.huge) {
            // Sparse: six gigabytes on paper, nothing on the disk.
            std::ofstream(dir / c.name) << "{";
            fs::resize_file(dir / c.name, 6ull << 30);
        } else {
            ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0644), 0);
        }
        const int status = RunShort();
        ASSERT_NE(status, -1) << "the start hung";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        struct stat info {};
        EXPECT_TRUE(::lstat((dir / c.name).c_str(), &info) != 0 || S_ISREG(info.st_mode));
        if (::lstat((dir / c.name).c_str(), &info) == 0) {
            EXPECT_LT(info.st_size, 1 << 20);
        }
        bool kept = false;
        for (const auto& e : fs::directory_iterator(dir))
            kept = kept || (e.path().filename().string().rfind(c.name, 0) == 0 && e.path().filename() != c.name);
        EXPECT_TRUE(kept) << "what could not be used is kept aside";
    }
}

// A lock file that is a folder, and a data folder deleted under a running game: the running game
// saves as usual and says nothing of not saving, and a second game on the folder is refused.
TEST_F(DataFolderFiles, OneGameHoldsTheFolderWhateverBecomesOfItsLockFile) {
    enum class Trouble { LockFileIsAFolder, FolderDeleted };
    for (Trouble trouble : {Trouble::LockFileIsAFolder, Trouble::FolderDeleted}) {
        SCOPED_TRACE(trouble == Trouble::LockFileIsAFolder ? "the lock file is a folder" : "the folder deleted");
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (trouble == Trouble::LockFileIsAFolder) fs::create_directories(dir / "zelvint.lock" / "inside");
        const pid_t first = Start({"--headless"});
        ASSERT_GT(first, 0);
        ASSERT_TRUE(WaitFor("analytics.jsonl", "\"Initialize\""));
        if (trouble == Trouble::FolderDeleted) fs::remove_all(dir);
        EXPECT_EQ(WEXITSTATUS(RunShort("10")), 4) << "a second game started on the folder";
        kill(first, SIGTERM);
        const int status = Wait(first);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        if (trouble == Trouble::LockFileIsAFolder) {
            EXPECT_EQ(Read(dir / "zelvint.log").find("nothing can be saved"), std::string::npos);
            EXPECT_EQ(NextStart().stage, 1);
            EXPECT_EQ(zelvint::GameDataManager::LastLoadStates().main, zelvint::LoadState::Succeeded);
            ForgetEverything();
        }
    }
}

// SQLite names its files by paths of at most 512 bytes: a data folder of 490 characters and more
// held no backup copy. It holds one now.
TEST_F(DataFolderFiles, ADeepDataFolderStillGetsTheBackup) {
    fs::path deep = dir;
    while (deep.string().size() < 495) deep /= std::string(40, 'd');
    fs::create_directories(deep);
    const pid_t game = Start({"--headless", "--frames", "30", "--data-dir", deep.string()});
    ASSERT_GT(game, 0);
    const int status = Wait(game);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ForgetEverything();
    engine::Application::SetPersistentDataPath(deep.string());
    zelvint::GameDataManager::GameData();
    EXPECT_EQ(zelvint::GameDataManager::LastLoadStates().backup, zelvint::LoadState::Succeeded);
    EXPECT_EQ(zelvint::GameDataManager::LastLoadStates().main, zelvint::LoadState::Succeeded);
    ForgetEverything();
    engine::Application::SetPersistentDataPath(dirName());
}

}  // namespace
