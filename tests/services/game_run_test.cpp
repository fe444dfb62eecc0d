// The game binary, run headless the way a person checks it: what reaches analytics.jsonl,
// zelvint.log and the run report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sqlite3.h>

#include "data/game_data.h"
#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/application.h"
#include "engine/io/player_prefs.h"
#include "fake_ntp_server.h"
#include "services/ntp_packet.h"
#include "tests/support/temp_path.h"
#include "without_network.h"

extern char** environ;

namespace zelvint {
namespace {

namespace fs = std::filesystem;

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::TestTempPath("zelvint_run");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs zelvint with these arguments (no shell) and returns its exit code; -1 when it had to
    // be stopped after two minutes.
    int Run(std::vector<std::string> args) {
        const std::string binary = std::string(ZELVINT_BINARY_DIR) + "/app/zelvint";
        args.insert(args.begin(), binary);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -2;
        int status = 0;
        for (int i = 0; i < 12000; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

TEST_F(GameRunTest, TheReportNamesTheResultOfTheClockCheckAgainstTheGivenServer) {
    struct Case {
        int64_t deviceAheadMs;
        const char* result;
    };
    // The fake server's clock is set relative to this machine's; a minute of margin on each side
    // of the boundary keeps the test independent of how long the run takes.
    const Case cases[] = {
        {0, "Success"}, {6 * 60000, "HardwareTimeShiftLater"}, {-6 * 60000, "HardwareTimeShiftFaster"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        servicestest::FakeNtpServer silent;
        silent.SetReplies({servicestest::FakeNtpServer::Reply::Silent});
        servicestest::FakeNtpServer server;
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        server.SetTime(now - c.deviceAheadMs + NtpEpochToUnixMilliseconds);
        const fs::path report = dir_ / "report.json";
        fs::remove(report);
        // The primary answers, so the silent second server is never needed.
        ASSERT_EQ(Run({"--headless", "--frames", "90", "--data-dir", (dir_ / "data").string(), "--report",
                       report.string(), "--ntp-server", server.address(), "--ntp-server", silent.address()}),
                  0);
        EXPECT_NE(Read(report).find(std::string("\"timeValidation\": \"") + c.result + "\"}"), std::string::npos)
            << Read(report);
        EXPECT_EQ(server.requests(), 1);
        EXPECT_EQ(silent.requests(), 0);
    }
}

// --now moves the clock the record goes by; the clock check compares the server with that clock,
// not with the machine's. The server answers the real time or the run's time, as each case says;
// March 2036 is after the network time's seconds roll over into their second era.
TEST_F(GameRunTest, TheClockCheckGoesByTheRunsClock) {
    struct Case {
        const char* now;
        bool serverAtRunsTime;
        const char* result;
    };
    const Case cases[] = {
        {"2035-06-01T12:00:00", false, "HardwareTimeShiftLater"},
        {"2035-06-01T12:00:00", true, "Success"},
        {"2036-03-10T12:00:00", true, "Success"},
        {"2020-06-01T12:00:00", false, "HardwareTimeShiftFaster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.now) + (c.serverAtRunsTime ? " (server agrees)" : " (server at the real time)"));
        servicestest::FakeNtpServer server;
        const int64_t real =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const int64_t runs = *record_time::ParseLocalIso(c.now) * 1000;
        server.SetTime((c.serverAtRunsTime ? runs : real) + NtpEpochToUnixMilliseconds);
        const fs::path report = dir_ / "report.json";
        fs::remove(report);
        ASSERT_EQ(Run({"--headless", "--frames", "90", "--data-dir", (dir_ / "data").string(), "--report",
                       report.string(), "--now", c.now, "--ntp-server", server.address()}),
                  0);
        EXPECT_NE(Read(report).find(std::string("\"timeValidation\": \"") + c.result + "\"}"), std::string::npos)
            << Read(report);
    }
}

// On a machine without network the check ends OffLine at once: within a few frames, long before
// the first server's three seconds are up.
TEST_F(GameRunTest, AMachineWithoutNetworkReportsOffLineAtOnce) {
    for (const char* server : {"127.0.0.1:9", "time.example.net"}) {
        SCOPED_TRACE(server);
        const fs::path report = dir_ / "report.json";
        fs::remove(report);
        std::vector<std::string> args = {std::string(ZELVINT_BINARY_DIR) + "/app/zelvint",
                                         "--headless",
                                         "--frames",
                                         "20",
                                         "--data-dir",
                                         (dir_ / "data").string(),
                                         "--report",
                                         report.string(),
                                         "--ntp-server",
                                         server};
        const int code = servicestest::WithoutNetwork([&args] {
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            return 76;
        });
        if (code == servicestest::kNoNetworkNamespace) GTEST_SKIP() << "no network namespace can be made here";
        ASSERT_EQ(code, 0);
        EXPECT_NE(Read(report).find("\"timeValidation\": \"OffLine\""), std::string::npos) << Read(report);
    }
}

// One reminder across quit and restart, the way a player meets it: a run that ends (the game
// quits) leaves the reminder scheduled; a start after it came due shows it once (a headless run
// writes it to the log), and the starts after that show nothing more.
TEST_F(GameRunTest, AReminderThatCameDueWhileTheGameWasClosedIsShownOnceAtTheNextStart) {
    const fs::path data = dir_ / "data";
    auto reminders = [&] {
        size_t n = 0;
        std::istringstream log(Read(data / "zelvint.log"));
        for (std::string line; std::getline(log, line);)
            if (line.find("Reminder: ") != std::string::npos) ++n;
        return n;
    };
    auto run = [&](const char* now) {
        return Run({"--headless", "--frames", "30", "--data-dir", data.string(), "--now", now});
    };
    // How many reminders the file holds.
    auto scheduled = [&] {
        const std::string text = Read(data / "notifications.json");
        size_t n = 0;
        for (size_t at = text.find("\"fireTime\""); at != std::string::npos; at = text.find("\"fireTime\"", at + 1))
            ++n;
        return n;
    };
    ASSERT_EQ(run("2027-03-01T10:00:00"), 0);
    ASSERT_EQ(run("2027-03-01T10:05:00"), 0);  // a returning player: the record exists now
    EXPECT_EQ(scheduled(), 1u) << Read(data / "notifications.json");
    EXPECT_EQ(reminders(), 0u);
    // Two days later: the reminder came due while the game was closed.
    ASSERT_EQ(run("2027-03-03T09:00:00"), 0);
    EXPECT_EQ(reminders(), 1u) << Read(data / "zelvint.log");
    EXPECT_EQ(scheduled(), 1u) << "only the one this quit scheduled: " << Read(data / "notifications.json");
    // Later that day: nothing more to show; the visit before was too recent.
    ASSERT_EQ(run("2027-03-03T12:00:00"), 0);
    EXPECT_EQ(reminders(), 1u) << Read(data / "zelvint.log");
    EXPECT_EQ(scheduled(), 1u);
}

TEST_F(GameRunTest, AHeadlessRunWithoutAServerAsksNobodyAndReportsNoCheck) {
    const fs::path report = dir_ / "report.json";
    ASSERT_EQ(
        Run({"--headless", "--frames", "30", "--data-dir", (dir_ / "data").string(), "--report", report.string()}), 0);
    const std::string text = Read(report);
    EXPECT_NE(text.find("\"frames\": 30"), std::string::npos) << text;
    EXPECT_EQ(text.find("timeValidation"), std::string::npos) << text;
}

TEST_F(GameRunTest, ABadServerAddressIsRefused) {
    for (const char* bad : {"host:0", "host:99999", ":123", "a b"})
        EXPECT_EQ(Run({"--headless", "--frames", "1", "--data-dir", (dir_ / "data").string(), "--ntp-server", bad}), 2)
            << bad;
}

// The bot's skill is chosen on the command line and named in its report; another word is refused.
TEST_F(GameRunTest, TheBotsSkillIsChosenOnTheCommandLine) {
    const fs::path report = dir_ / "novice.json";
    ASSERT_EQ(Run({"--headless", "--autoplay", "--autoplay-skill", "novice", "--seed", "3", "--data-dir",
                   (dir_ / "data").string(), "--report", report.string()}),
              0);
    const std::string text = Read(report);
    EXPECT_NE(text.find("\"skill\": \"novice\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"seconds\": "), std::string::npos) << text;
    for (const char* bad : {"wizard", "Expert", ""})
        EXPECT_EQ(Run({"--headless", "--autoplay", "--autoplay-skill", bad, "--data-dir", (dir_ / "bad").string()}), 2)
            << bad;
}

// Every load warning of the record reaches analytics.jsonl and zelvint.log alike. A damaged main
// file beside a good backup gives the record's two reports ([main] and [main, Succeeded]); with
// the backup damaged too there is one.
TEST_F(GameRunTest, TheRecordsLoadWarningsReachAnalyticsAndTheLog) {
    struct Case {
        bool damageBackup;
        size_t reports;
        const char* lastEnding;  // how the last report's state ends
    };
    for (const Case& c : {Case{false, 2, "_Succeeded"}, Case{true, 1, "_DeserializeFailed"}}) {
        SCOPED_TRACE(c.damageBackup ? "both copies damaged" : "main copy damaged");
        const fs::path data = dir_ / (c.damageBackup ? "both" : "main");
        ASSERT_EQ(Run({"--headless", "--frames", "30", "--data-dir", data.string()}), 0);
        ASSERT_TRUE(fs::exists(data / "Main_Data.tavlo"));
        std::ofstream(data / "Main_Data.tavlo", std::ios::binary | std::ios::trunc) << "{\"target\":[{\"tag\":";
        if (c.damageBackup) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((data / "PlayerPrefs.sqlite").c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 'not a record' WHERE key = 'Main_Data?tag=GameData'",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            EXPECT_EQ(sqlite3_changes(db), 1);
            sqlite3_close(db);
        }
        fs::remove(data / "analytics.jsonl");
        fs::remove(data / "zelvint.log");

        ASSERT_EQ(Run({"--headless", "--frames", "30", "--data-dir", data.string()}), 0);
        std::vector<std::string> events, logged;
        std::istringstream analytics(Read(data / "analytics.jsonl"));
        const std::string eventHead = "{\"event\":\"DataLoadWarning\",\"params\":{\"state\":\"";
        for (std::string line; std::getline(analytics, line);)
            if (line.rfind(eventHead, 0) == 0)
                events.push_back(line.substr(eventHead.size(), line.size() - eventHead.size() - 3));
        std::istringstream log(Read(data / "zelvint.log"));
        for (std::string line; std::getline(log, line);)
            if (auto at = line.find("Load Warning :"); at != std::string::npos) logged.push_back(line.substr(at + 14));
        ASSERT_EQ(events.size(), c.reports) << Read(data / "analytics.jsonl");
        EXPECT_EQ(logged, events);
        const std::string& last = events.back();
        EXPECT_TRUE(last.size() > std::strlen(c.lastEnding) &&
                    last.compare(last.size() - std::strlen(c.lastEnding), std::string::npos, c.lastEnding) == 0)
            << last;
    }
}

// The goal flow reports StageClear with the new stage number and the record's counters, sampled:
// from stage 29 on, two cleared stages report stage 30 and nothing for 31.
TEST_F(GameRunTest, ClearedStagesAreReportedUpToThirtyInTheGoalFlow) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    {
        // The record the game will find: stage 29, a few days and videos behind it.
        const std::string previous = engine::Application::persistentDataPath();
        engine::Application::SetPersistentDataPath(data.string());
        TavloStorageManager::Reset();
        GameDataManager::Unload();
        GameData record = GameDataManager::CreateData();
        record.stage = 29;
        record.dailyLoginCount = 4;
        GameDataManager::Replace(record);
        GameDataManager::SaveGameData();
        GameDataManager::Unload();
        TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();
        engine::Application::SetPersistentDataPath(previous);
    }
    ASSERT_EQ(Run({"--headless", "--autoplay", "--stages", "2", "--offers", "decline", "--data-dir", data.string()}),
              0);
    std::vector<std::string> clears;
    std::istringstream analytics(Read(data / "analytics.jsonl"));
    for (std::string line; std::getline(analytics, line);)
        if (line.find("\"event\":\"StageClear\"") != std::string::npos) clears.push_back(line);
    ASSERT_EQ(clears.size(), 1u) << Read(data / "analytics.jsonl");
    EXPECT_EQ(clears[0].rfind("{\"event\":\"StageClear\",\"params\":{\"stage\":30,\"daily_login_count\":", 0), 0u)
        << clears[0];
    EXPECT_NE(clears[0].find(",\"ad_count\":"), std::string::npos) << clears[0];
}

}  // namespace
}  // namespace zelvint
