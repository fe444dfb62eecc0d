// The game binary run on the test's data folder as a person runs it, for tests of what the
// process does with its folder: started without a shell, waited for with a deadline.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/data_folder_lock.h"
#include "data/game_data_manager.h"
#include "data_test_support.h"
#include "engine/io/resources.h"

extern char** environ;

namespace gameprocess {

class GameProcessTest : public zelvint::testing::DataFolderTest {
protected:
    // Starts the game on the data folder with these arguments and environment additions.
    pid_t Start(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        const std::string binary = std::string(ZELVINT_BINARY_DIR) + "/app/zelvint";
        args.insert(args.begin(), binary);
        if (std::find(args.begin(), args.end(), "--data-dir") == args.end())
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

}  // namespace gameprocess
