// The game binary told to stop by a signal: a grill video watched in the collection is on disk
// at once, and SIGTERM, SIGINT, SIGHUP and SIGQUIT are a quit like the window's close (the record
// saved, the folder let go, exit code 0), headless and in a window.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/data_folder_lock.h"
#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "data_test_support.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zelvint::testing::DataFolderTest;

// Opens the collection, turns to the grill stands and watches one video for the second stand
// (the headless run's videos end at once).
constexpr const char* kGrillVideo =
    "100 down 90 1220\n102 up 90 1220\n"
    "180 down 525 450\n182 up 525 450\n"
    "260 down 375 810\n262 up 375 810\n";

class QuitSignalsTest : public DataFolderTest {
protected:
    // Starts the game on the data folder with these arguments and environment additions.
    pid_t Start(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        const std::string binary = std::string(ZELVINT_BINARY_DIR) + "/app/zelvint";
        args.insert(args.begin(), binary);
        args.insert(args.end(), {"--data-dir", dirName()});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText(env);
        for (char** e = environ; *e; ++e) envText.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }
    // Waits up to a minute for a file of the data folder to hold the text.
    bool WaitFor(const std::string& file, const std::string& text) {
        for (int i = 0; i < 6000; ++i) {
            if (engine::ReadFileBytes(dir / file).value_or("").find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The exit status, or -1 when the process had to be killed after a minute.
    static int Wait(pid_t pid) {
        int status = 0;
        for (int i = 0; i < 6000; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    // What the next start finds: the folder free, and the record.
    zelvint::GameData& NextStart() {
        ForgetEverything();
        std::string detail;
        EXPECT_EQ(zelvint::DataFolderLock::Acquire(dirName(), detail), zelvint::DataFolderLock::Result::Acquired)
            << detail;
        zelvint::DataFolderLock::Release();
        return zelvint::GameDataManager::GameData();
    }
};

TEST_F(QuitSignalsTest, AGrillVideoIsOnDiskWhateverStopsTheGame) {
    const fs::path input = dir.parent_path() / (dir.filename().string() + ".input");
    engine::WriteFileAtomically(input, kGrillVideo);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const pid_t game = Start({"--headless", "--input", input.string()});
        ASSERT_GT(game, 0);
        // The event follows the reward's save, so once it is there the reward must be on disk.
        const bool watched = WaitFor("analytics.jsonl", "\"ShowAd\"");
        kill(game, signal);
        const int status = Wait(game);
        ASSERT_TRUE(watched) << "the video was never watched";
        if (signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status));
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_NE(engine::ReadFileBytes(dir / "zelvint.log")
                          .value_or("")
                          .find(std::string("SIG") + sigabbrev_np(signal) + " received"),
                      std::string::npos);
        }
        zelvint::GameData& record = NextStart();
        EXPECT_EQ(record.adCount, 1);
        int watchedCount = 0;
        for (const auto& [id, count] : record.watchedAdCountDictionary) watchedCount += count;
        EXPECT_EQ(watchedCount, 1);
        ForgetEverything();
    }
    fs::remove(input);
}

// A window (on SDL's dummy video driver) quits the same way: the record is saved as the game ends.
TEST_F(QuitSignalsTest, AWindowQuitsOnASignalAndSaves) {
    for (int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const pid_t game = Start({}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        ASSERT_GT(game, 0);
        const bool started = WaitFor("analytics.jsonl", "\"Initialize\"");
        // A few frames of the title, then the signal.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(game, signal);
        const int status = Wait(game);
        ASSERT_TRUE(started);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_TRUE(fs::exists(dir / "Main_Data.tavlo")) << "the record was saved as the game ended";
        NextStart();
        EXPECT_EQ(zelvint::GameDataManager::LastLoadStates().main, zelvint::LoadState::Succeeded);
        ForgetEverything();
    }
}

}  // namespace
