// A slow play on storage that takes nothing more: the lowered resolution cannot be stored as the
// scene ends, and the game still quits at once, with the record's own save having run and the
// folder free for the next start. Each case is a process of its own (forked), ended the way the
// game's main ends it, so a quit that aborts or never ends shows as such.
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "data/data_folder_lock.h"
#include "tests/autoplay/autoplay_test_support.h"

namespace {

namespace fs = std::filesystem;
using zelvint::autoplay::AutoplayBot;
using zelvint::autoplay::AutoplayOptions;
using zelvint::autoplay::StageResult;

// Writes into the folder until the disk takes nothing more.
void FillUp(const fs::path& folder) {
    std::ofstream fill(folder / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) fill.flush();
}

class QuitOnFullDisk : public autoplaytest::AutoplayTest {
protected:
    // The game in a child process: the bot plays two stages on slow frames (30 a second), then
    // the run ends as main ends it. Returns the exit status; -1 when it did not end in time.
    int RunChild(bool fillAfterFirstGoal, const fs::path& logPath) {
        pid_t child = fork();
        if (child == 0) {
            [&]() noexcept {
                engine::Log::SetFile(logPath.string());
                std::string detail;
                zelvint::DataFolderLock::Acquire(dataDir_.string(), detail);
                AutoplayOptions o;
                o.stages = 2;
                AutoplayBot bot(o);
                bot.onStageEnd = [&](const StageResult& r) {
                    if (fillAfterFirstGoal && r.stage == 1) FillUp(dataDir_);
                };
                engine::platform::RunOptions options;
                options.frameTime = 1.0f / 30;
                Play(bot, 60 * 60 * 4, options);
                engine::Engine::ResetWorld();
                zelvint::TavloStorageManager::Shutdown();
                zelvint::DataFolderLock::Release();
                engine::Log::SetFile("");
            }();
            _exit(0);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
};

TEST_F(QuitOnFullDisk, ASlowPlayQuitsCleanlyWithTheRecordSaved) {
    struct Case {
        const char* name;
        bool tmpfs;
        int stageAtLeast;  // what the next start finds in the record
    } cases[] = {
        // The record's files are fine: both stages are saved, the last one by the scene's end.
        {"the settings file made a folder", false, 3},
        // The first goal's save went through before the disk filled; it is what the next start finds.
        {"a full disk after the first goal", true, 2},
    };
    const fs::path logPath = testsupport::TestTempPath("zelvint_full_disk_log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        fs::remove(logPath);
        bool mounted = false;
        if (c.tmpfs) {
            if (::mount("tmpfs", dataDir_.c_str(), "tmpfs", 0, "size=1m") != 0) {
                std::printf("skipped: %s (no tmpfs can be mounted here)\n", c.name);
                continue;
            }
            mounted = true;
        } else {
            fs::create_directories(dataDir_ / "Settings_Data.tavlo");
        }
        zelvint::TavloStorageManager::Reset();
        const int status = RunChild(c.tmpfs, logPath);
        const std::string log = engine::ReadFileBytes(logPath).value_or("");
        EXPECT_NE(status, -1) << "the process never ended";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << (WIFSIGNALED(status) ? " (signal)" : "") << "\n"
            << log;
        EXPECT_NE(log.find("Could not store SavedRate"), std::string::npos) << "the slow play was measured\n" << log;
        EXPECT_EQ(log.find("failed ("), std::string::npos) << "no teardown hook threw\n" << log;

        // The next start: the folder is free and the record holds the progress.
        if (mounted) fs::remove(dataDir_ / "filler");
        zelvint::GameDataManager::Unload();
        zelvint::TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();
        std::string detail;
        EXPECT_EQ(zelvint::DataFolderLock::Acquire(dataDir_.string(), detail),
                  zelvint::DataFolderLock::Result::Acquired)
            << detail;
        EXPECT_GE(zelvint::GameDataManager::GameData().stage, c.stageAtLeast);
        zelvint::DataFolderLock::Release();
        zelvint::GameDataManager::Unload();
        engine::PlayerPrefs::Close();
        if (mounted) ::umount(dataDir_.c_str());
    }
    fs::remove(logPath);
}

}  // namespace
