// The game binary told to stop by a signal: a grill video watched in the collection is on disk
// at once, and SIGTERM, SIGINT, SIGHUP and SIGQUIT are a quit like the window's close (the record
// saved, the folder let go, exit code 0), headless and in a window.
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game_process_support.h"

namespace {

namespace fs = std::filesystem;

// Opens the collection, turns to the grill stands and watches one video for the second stand
// (the headless run's videos end at once).
constexpr const char* kGrillVideo =
    "100 down 90 1220\n102 up 90 1220\n"
    "180 down 525 450\n182 up 525 450\n"
    "260 down 375 810\n262 up 375 810\n";

using QuitSignalsTest = gameprocess::GameProcessTest;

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
