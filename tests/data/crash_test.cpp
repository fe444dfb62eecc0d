// A process that saves the record in a loop is killed at many different moments; the record must
// always load afterwards from one of its copies.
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

[[noreturn]] void SaveForever() {
    GameData& d = GameDataManager::GameData();
    for (int i = 0;; ++i) {
        d.stage = i;
        d.watchedAdCountDictionary[1000 + i % 50] = i;
        GameDataManager::SaveGameData();
    }
}

TEST_F(CrashTest, KilledWhileSavingTheRecordAlwaysLoadsFromACopy) {
    constexpr int kKills = 200;
    int loadedStages = 0;
    for (int k = 0; k < kKills; ++k) {
        ForgetEverything();  // no open database or cached list crosses the fork
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) SaveForever();
        // Moments spread over the child's start-up and many saves (0 to ~40 ms).
        std::this_thread::sleep_for(std::chrono::microseconds((k * 7919) % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        reports = {};
        // As the next game starts: it takes the folder, which clears what the killed save left.
        std::string detail;
        ASSERT_EQ(DataFolderLock::Acquire(dirName(), detail), DataFolderLock::Result::Acquired) << detail;
        GameData& d = GameDataManager::GameData();
        auto states = GameDataManager::LastLoadStates();
        ASSERT_NE(states.main, LoadState::DeserializeFailed) << "kill " << k;
        ASSERT_NE(states.backup, LoadState::DeserializeFailed) << "kill " << k;
        ASSERT_NE(states.main, LoadState::ExistsClashed) << "kill " << k;
        if (states.main == LoadState::Succeeded || states.backup == LoadState::Succeeded) {
            ++loadedStages;
            EXPECT_GE(d.stage, 0);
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
