// A process that saves the record in a loop is killed at many different moments; the record must
// always load afterwards from one of its copies, and hold at least the last stage whose save had
// returned before the kill (the child reports each one down a pipe once its save is done).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "data/data_folder_lock.h"
#include "data_test_support.h"

using namespace zelvint;
using zelvint::testing::DataFolderTest;

namespace {

class CrashTest : public DataFolderTest {};

// Saves stage after stage and writes each stage to the pipe once its save has returned.
[[noreturn]] void SaveForever(int reportFd) {
    GameData& d = GameDataManager::GameData();
    for (int i = 1;; ++i) {
        d.stage = i;
        d.watchedAdCountDictionary[1000 + i % 50] = i;
        GameDataManager::SaveGameData();
        if (::write(reportFd, &i, sizeof i) != sizeof i) ::_exit(1);
    }
}

// The last stage the killed child reported as saved; 0 for none.
int LastReported(int readFd) {
    int last = 0, value = 0;
    size_t got = 0;
    char* bytes = reinterpret_cast<char*>(&value);
    for (;;) {
        const ssize_t n = ::read(readFd, bytes + got, sizeof value - got);
        if (n <= 0) break;  // the child is gone: its end is closed
        got += static_cast<size_t>(n);
        if (got == sizeof value) {
            last = value;
            got = 0;
        }
    }
    return last;
}

TEST_F(CrashTest, KilledWhileSavingTheRecordAlwaysLoadsFromACopy) {
    constexpr int kKills = 200;
    int loadedStages = 0;
    for (int k = 0; k < kKills; ++k) {
        ForgetEverything();  // no open database or cached list crosses the fork
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            SaveForever(report[1]);
        }
        ::close(report[1]);
        // Moments spread over the child's start-up and many saves (0 to ~40 ms).
        std::this_thread::sleep_for(std::chrono::microseconds((k * 7919) % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const int saved = LastReported(report[0]);
        ::close(report[0]);

        reports = {};
        // As the next game starts: it takes the folder, which clears what the killed save left.
        std::string detail;
        ASSERT_EQ(DataFolderLock::Acquire(dirName(), detail), DataFolderLock::Result::Acquired) << detail;
        GameData& d = GameDataManager::GameData();
        auto states = GameDataManager::LastLoadStates();
        ASSERT_NE(states.main, LoadState::DeserializeFailed) << "kill " << k;
        ASSERT_NE(states.backup, LoadState::DeserializeFailed) << "kill " << k;
        ASSERT_NE(states.main, LoadState::ExistsClashed) << "kill " << k;
        if (states.main == LoadState::Succeeded || states.backup == LoadState::Succeeded) ++loadedStages;
        if (saved > 0) {
            EXPECT_TRUE(states.main == LoadState::Succeeded || states.backup == LoadState::Succeeded)
                << "kill " << k << ": stage " << saved << " was saved, yet no copy loads";
            EXPECT_GE(d.stage, saved) << "kill " << k << ": a save that had returned was lost";
        }
        DataFolderLock::Release();
    }
    // Most kills land after the first save.
    EXPECT_GT(loadedStages, kKills / 2);
    // Temporary files of interrupted saves are cleared by the next holder of the folder.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

}  // namespace
