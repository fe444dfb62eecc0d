// The record under storage faults: unusable preference stores, failed writes, damaged and huge
// files, and a second process on the folder. Writes are made to fail through the storage layer's
// fault points (tests run as root, where file permissions stop nothing), or by what really stands
// in the folder. In every case the game goes on, says so once, and the progress on disk survives.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

#include "data/data_folder_lock.h"
#include "data/text_encryptor.h"
#include "data_test_support.h"
#include "engine/io/log.h"

using namespace zelvint;
using zelvint::testing::DataFolderTest;
namespace fs = std::filesystem;

namespace {

constexpr auto kMain = TavloStorageFilename::Main_Data;
using LS = LoadState;
using Fault = engine::PlayerPrefs::Fault;

bool Logged(const engine::ScopedLogCapture& log, engine::LogLevel level, std::string_view part) {
    for (const auto& line : log.lines())
        if (line.level == level && line.text.find(part) != std::string::npos) return true;
    return false;
}

class StorageFaultTest : public DataFolderTest {
protected:
    // A player at the stage, saved into both copies by a run that ended normally.
    void SavedPlayer(int stage) {
        GameDataManager::GameData().stage = stage;
        GameDataManager::SaveGameData();
        ASSERT_TRUE(reports.saveWarnings.empty());
        Restart();
    }
    // An emptied folder holding only a player at the stage, from a run that has ended.
    void FolderOfAPlayerWhoQuit(int stage) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        Restart();
        SavedPlayer(stage);
        TavloStorageManager::Shutdown();
    }
    void Restart() {
        ForgetEverything();
        reports = {};
    }
    // What each copy holds on disk, read as a new process would (-1: nothing readable).
    int MainStage() {
        auto text = engine::ReadFileBytes(TavloStorageManager::ToPath(kMain));
        try {
            auto list = TavloStorageManager::DeserializeList(text.value_or(""));
            return list.empty() ? -1 : GameDataManager::StringToGameData(list[0].Load<std::string>()).stage;
        } catch (const DataError&) {
            return -1;
        }
    }
    int BackupStage() {
        ForgetEverything();
        try {
            if (!TavloStorageManager::ExistsBackup(kMain, "GameData")) return -1;
            return GameDataManager::StringToGameData(TavloStorageManager::LoadBackup(kMain, "GameData")).stage;
        } catch (const DataError&) {
            return -1;
        }
    }
    void PlayTo(int stage) {
        GameDataManager::GameData().stage = stage;
        GameDataManager::SaveGameData();
    }
    std::set<std::string> Names() {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    void Damage(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

// A preference store that cannot be used: the game starts and plays, keeps the record in memory,
// reports once, and the next saves try again.
TEST_F(StorageFaultTest, AnUnusableStoreNeverStopsTheGame) {
    struct Case {
        const char* name;
        int savedStage;  // 0: a new player
        enum { Folder, Locked, BarePage } store;
        int loadedStage;
        LS backupState;
        std::vector<std::pair<std::string, SaveState>> saveWarnings;
        int mainAfter, backupAfter;  // on disk after the store is usable again and one more save
    } cases[] = {
        {"new player, store is a folder",
         0,
         Case::Folder,
         1,
         LS::ExistsClashed,
         {{"GameData", SaveState::BackupFailed}},
         4,
         -1},
        {"new player, store locked",
         0,
         Case::Locked,
         1,
         LS::ExistsClashed,
         {{"GameData", SaveState::MainAndBackupFailed}},
         4,
         4},
        {"saved player, store is a folder",
         10,
         Case::Folder,
         10,
         LS::ExistsClashed,
         {{"GameData", SaveState::BackupFailed}},
         13,
         -1},
        // A store whose creation failed on a full disk: a bare first page holds no progress.
        {"new player, store only begun",
         0,
         Case::BarePage,
         1,
         LS::ExistsClashed,
         {{"GameData", SaveState::BackupFailed}},
         4,
         4},
        {"saved player, store locked",
         10,
         Case::Locked,
         10,
         LS::ExistsClashed,
         {{"GameData", SaveState::BackupFailed}},
         13,
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        Restart();
        if (c.savedStage) SavedPlayer(c.savedStage);
        if (c.store == Case::Folder) {
            fs::remove(TavloStorageManager::PreferencesPath());
            fs::create_directories(TavloStorageManager::PreferencesPath() + "/x");
        } else if (c.store == Case::BarePage) {
            std::string page(4096, '\0');
            page.replace(0, 18, std::string("SQLite format 3\0\x10\0", 18));
            Damage(TavloStorageManager::PreferencesPath(), page);
            engine::PlayerPrefs::SetFault(Fault::Open);
        } else {
            // A store that exists and that another program holds: it may hold the progress.
            if (!c.savedStage) {
                engine::PlayerPrefs::Open(TavloStorageManager::PreferencesPath());
                engine::PlayerPrefs::Close();
            }
            engine::PlayerPrefs::SetFault(Fault::Open);
        }
        bool exists = true;
        EXPECT_NO_THROW(exists = GameDataManager::ExistsGameData());
        EXPECT_EQ(exists, c.savedStage != 0);
        EXPECT_EQ(GameDataManager::GameData().stage, c.loadedStage);
        EXPECT_EQ(GameDataManager::LastLoadStates().backup, c.backupState);
        PlayTo(c.loadedStage + 1);
        PlayTo(c.loadedStage + 2);  // the same failure again: not reported twice
        EXPECT_EQ(reports.saveWarnings, c.saveWarnings);
        EXPECT_EQ(reports.dialogs.size(), c.saveWarnings[0].second == SaveState::MainAndBackupFailed ? 1u : 0u);
        // The store comes back (the folder stays a folder): the next save tries again.
        engine::PlayerPrefs::SetFault(Fault::None);
        PlayTo(c.loadedStage + 3);
        EXPECT_EQ(MainStage(), c.mainAfter);
        EXPECT_EQ(BackupStage(), c.backupAfter);
    }
}

// Main copy undecodable while the store is briefly locked: the new record must not replace the
// good backup, neither now nor at the next start.
TEST_F(StorageFaultTest, ANewRecordNeverReplacesACopyThatCouldNotBeRead) {
    SavedPlayer(10);
    const std::string mainPath = TavloStorageManager::ToPath(kMain);
    Damage(mainPath, TavloStorageManager::SerializeList({TavloStorageManager::DataSet::CreateInstance<std::string>(
                         "GameData", std::string("bm90IGFuIGVudmVsb3Bl"))}));
    const std::string damaged = engine::ReadFileBytes(mainPath).value();
    engine::PlayerPrefs::SetFault(Fault::Open);

    EXPECT_EQ(GameDataManager::GameData().stage, 1);
    EXPECT_EQ(GameDataManager::LastLoadStates().main, LS::DeserializeFailed);
    EXPECT_EQ(GameDataManager::LastLoadStates().backup, LS::ExistsClashed);
    PlayTo(2);
    PlayTo(3);
    EXPECT_EQ(reports.saveWarnings,
              (std::vector<std::pair<std::string, SaveState>>{{"GameData", SaveState::MainAndBackupFailed}}));
    ASSERT_EQ(reports.dialogs.size(), 1u);
    EXPECT_EQ(engine::ReadFileBytes(mainPath).value(), damaged) << "nothing written while the backup is unreadable";

    // The lock goes away: the save finds the player's record, keeps it, and saves nothing over it.
    engine::PlayerPrefs::SetFault(Fault::None);
    engine::ScopedLogCapture log;
    PlayTo(4);
    EXPECT_TRUE(Logged(log, engine::LogLevel::Warning, "could be read again (stage 10)"));
    EXPECT_EQ(engine::ReadFileBytes(mainPath).value(), damaged);
    Restart();
    EXPECT_EQ(GameDataManager::GameData().stage, 10);
    EXPECT_EQ(GameDataManager::LastLoadStates().backup, LS::Succeeded);
    // That start may replace the undecodable main file, which is kept aside first.
    PlayTo(11);
    EXPECT_EQ(MainStage(), 11);
    EXPECT_EQ(BackupStage(), 11);
    bool kept = false;
    for (const auto& name : Names())
        if (name.rfind("Main_Data.tavlo.damaged-", 0) == 0) kept = engine::ReadFileBytes(dir / name) == damaged;
    EXPECT_TRUE(kept);
}

// A store that was briefly locked and turns out to hold nothing: the new player's record is saved.
TEST_F(StorageFaultTest, ANewRecordIsSavedOnceTheUnreadableCopyTurnsOutEmpty) {
    engine::PlayerPrefs::Open(TavloStorageManager::PreferencesPath());
    engine::PlayerPrefs::Close();
    engine::PlayerPrefs::SetFault(Fault::Open);
    EXPECT_EQ(GameDataManager::GameData().stage, 1);
    PlayTo(2);
    EXPECT_EQ(MainStage(), -1);
    engine::PlayerPrefs::SetFault(Fault::None);
    PlayTo(3);
    EXPECT_EQ(MainStage(), 3);
    EXPECT_EQ(BackupStage(), 3);
}

// A record save is durable: the main file's bytes are synced before the rename and its folder
// after it (a dropped sync is otherwise seen by nothing short of a power cut).
TEST_F(StorageFaultTest, ARecordSaveSyncsTheFileAndThenItsFolder) {
    std::vector<std::pair<engine::SyncedStep, fs::path>> synced;
    engine::SetSyncObserver([&](engine::SyncedStep step, const fs::path& p) { synced.emplace_back(step, p); });
    PlayTo(4);
    engine::SetSyncObserver(nullptr);
    const fs::path main = TavloStorageManager::ToPath(kMain);
    std::vector<std::pair<engine::SyncedStep, fs::path>> ofMain;
    for (size_t i = 0; i < synced.size(); ++i)
        if (synced[i].first == engine::SyncedStep::File &&
            synced[i].second.string().rfind(main.string() + ".tmp.", 0) == 0 && i + 1 < synced.size())
            ofMain = {synced[i], synced[i + 1]};
    ASSERT_EQ(ofMain.size(), 2u) << "the main file's bytes were synced";
    EXPECT_EQ(ofMain[1].first, engine::SyncedStep::Folder) << "and then the folder it was renamed in";
    EXPECT_EQ(fs::weakly_canonical(ofMain[1].second), fs::weakly_canonical(main.parent_path()));
    EXPECT_EQ(MainStage(), 4);
}

// A failed write of the main file (full disk, failed rename or sync) leaves it older than the
// backup; the next start takes the newer backup, and the next save brings both level. A failed
// folder sync comes after the rename: the new bytes are there, yet the save is reported failed
// (they may not survive a power cut) and the next save writes them again.
TEST_F(StorageFaultTest, AFailedMainWriteLosesNothing) {
    for (engine::WriteFault fault : {engine::WriteFault::Create, engine::WriteFault::Write, engine::WriteFault::Sync,
                                     engine::WriteFault::Rename, engine::WriteFault::FolderSync}) {
        SCOPED_TRACE(static_cast<int>(fault));
        const int mainAfterFault = fault == engine::WriteFault::FolderSync ? 11 : 10;
        fs::remove_all(dir);
        fs::create_directories(dir);
        Restart();
        record_time::SetNowForTests(record_time::FromUnixSeconds(1700000000));
        SavedPlayer(10);
        engine::SetWriteFault(fault);
        record_time::SetNowForTests(record_time::FromUnixSeconds(1700000100));
        GameDataManager::GameData().lastPlayTime = record_time::Now();
        PlayTo(11);
        EXPECT_EQ(reports.saveWarnings,
                  (std::vector<std::pair<std::string, SaveState>>{{"GameData", SaveState::MainFailed}}));
        EXPECT_TRUE(reports.dialogs.empty());
        engine::SetWriteFault(engine::WriteFault::None);
        EXPECT_EQ(MainStage(), mainAfterFault);
        EXPECT_EQ(BackupStage(), 11);
        for (const auto& name : Names()) EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
        Restart();
        EXPECT_EQ(GameDataManager::GameData().stage, 11) << "the newer backup wins";
        PlayTo(12);
        EXPECT_EQ(MainStage(), 12);
        EXPECT_EQ(BackupStage(), 12);
    }
    record_time::SetNowForTests(0);
}

// A full disk fails both copies: reported once (with the dialog), and saved again when space is back.
TEST_F(StorageFaultTest, AFullDiskIsReportedOnceAndSavingResumes) {
    SavedPlayer(5);
    GameDataManager::GameData();
    engine::SetWriteFault(engine::WriteFault::Write);
    engine::PlayerPrefs::SetFault(Fault::Commit);
    for (int stage = 6; stage <= 8; ++stage) PlayTo(stage);
    EXPECT_EQ(reports.saveWarnings,
              (std::vector<std::pair<std::string, SaveState>>{{"GameData", SaveState::MainAndBackupFailed}}));
    ASSERT_EQ(reports.dialogs.size(), 1u);
    EXPECT_NE(reports.dialogs[0].first.find("No space left on device"), std::string::npos) << reports.dialogs[0].first;
    EXPECT_NE(reports.dialogs[0].second.find("full"), std::string::npos) << reports.dialogs[0].second;
    EXPECT_EQ(GameDataManager::GameData().stage, 8) << "kept in memory";
    ClearFaults();
    engine::ScopedLogCapture log;
    PlayTo(9);
    EXPECT_TRUE(Logged(log, engine::LogLevel::Info, "saved again"));
    EXPECT_EQ(MainStage(), 9);
    EXPECT_EQ(BackupStage(), 9);
    // A new failure after a good save is reported anew.
    engine::SetWriteFault(engine::WriteFault::Rename);
    Restart();
    PlayTo(10);
    EXPECT_EQ(reports.saveWarnings.size(), 1u);
}

// The real thing where the machine allows it: a small tmpfs as the data folder, filled up.
TEST_F(StorageFaultTest, ARealFullDiskLosesNothing) {
    const fs::path mnt = fs::temp_directory_path() / ("zelvint_full_" + std::to_string(::getpid()));
    fs::create_directories(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) {
        fs::remove(mnt);
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    struct Unmount {
        fs::path mnt;
        std::string dir;
        ~Unmount() {
            ForgetEverything();
            engine::Application::SetPersistentDataPath(dir);
            ::umount(mnt.c_str());
            std::error_code ec;
            fs::remove(mnt, ec);
        }
    } unmount{mnt, dirName()};
    engine::Application::SetPersistentDataPath(mnt.string());
    Restart();
    PlayTo(7);
    ASSERT_TRUE(reports.saveWarnings.empty());
    Restart();
    GameDataManager::GameData();
    {
        std::ofstream fill(mnt / "filler", std::ios::binary);
        std::string block(4096, 'x');
        for (int i = 0; i < 128 && fill; ++i) fill << block;
    }
    PlayTo(8);
    PlayTo(9);
    EXPECT_EQ(reports.saveWarnings.size(), 1u);
    EXPECT_NE(reports.saveWarnings[0].second, SaveState::BackupFailed);
    Restart();
    EXPECT_GE(GameDataManager::GameData().stage, 7) << "what was saved before is still there";
    fs::remove(mnt / "filler");
    reports = {};
    PlayTo(10);
    EXPECT_TRUE(reports.saveWarnings.empty()) << static_cast<int>(reports.saveWarnings[0].second);
    Restart();
    EXPECT_EQ(GameDataManager::GameData().stage, 10);
}

// Which copy was saved later is not told by the clock: with the clock set back a day and one
// failed write of the main file, the backup (stage 8) is newer than the main file (stage 4) though
// its play time is earlier. Copies from before the save sequence still decide by play time.
TEST_F(StorageFaultTest, TheCopySavedLaterWinsWhenTheClockWentBack) {
    struct Clock {
        ~Clock() { record_time::SetNowForTests(0); }
    } restore;
    const int64_t today = record_time::FromUnixSeconds(1800000000);
    const int64_t yesterday = record_time::FromUnixSeconds(1800000000 - 86400);
    auto play = [](int stage) {
        GameData& d = GameDataManager::GameData();
        d.stage = stage;
        d.StampPlayTime();
        GameDataManager::SaveGameData();
    };
    record_time::SetNowForTests(today);
    Restart();
    play(4);
    record_time::SetNowForTests(yesterday);
    engine::SetWriteFault(engine::WriteFault::Rename);
    play(8);
    engine::SetWriteFault(engine::WriteFault::None);
    ASSERT_EQ(MainStage(), 4);
    ASSERT_EQ(BackupStage(), 8);
    Restart();
    EXPECT_EQ(GameDataManager::GameData().stage, 8) << "the backup was saved later";
    GameDataManager::SaveGameData();
    EXPECT_EQ(MainStage(), 8);
    EXPECT_EQ(BackupStage(), 8);

    // The same copies as an older version left them, without a sequence: the play time decides.
    Restart();
    auto strip = [] {
        auto list = TavloStorageManager::DeserializeList(
            engine::ReadFileBytes(TavloStorageManager::ToPath(kMain)).value_or(""));
        std::erase_if(list, [](const auto& d) { return d.tag != "GameData"; });
        engine::WriteFileAtomically(TavloStorageManager::ToPath(kMain), TavloStorageManager::SerializeList(list));
    };
    record_time::SetNowForTests(today);
    play(4);
    record_time::SetNowForTests(yesterday);
    engine::SetWriteFault(engine::WriteFault::Rename);
    play(8);
    engine::SetWriteFault(engine::WriteFault::None);
    strip();
    sqlite3* db = nullptr;
    ForgetEverything();
    ASSERT_EQ(sqlite3_open(TavloStorageManager::PreferencesPath().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "DELETE FROM prefs WHERE key LIKE '%SaveSequence'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Restart();
    EXPECT_EQ(GameDataManager::GameData().stage, 4) << "without a sequence the later play time wins";
    // The next save gives both copies a sequence again, one past any seen.
    play(5);
    Restart();
    record_time::SetNowForTests(record_time::FromUnixSeconds(1800000000 - 10 * 86400));
    engine::SetWriteFault(engine::WriteFault::Rename);
    play(6);
    engine::SetWriteFault(engine::WriteFault::None);
    Restart();
    EXPECT_EQ(GameDataManager::GameData().stage, 6);
}

// Two users of one machine. The player runs the data tool's read-only load (`zelvint-data record
// show`), which copies the preference store to a private place; the other user has made, in the
// shared temporary folder, the folder that copy used to go to, with a link in it to the player's
// own file. The player's file must come through untouched, and the copy must still read.
TEST_F(StorageFaultTest, TheReadOnlyCopyCannotBeTurnedOntoAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
    constexpr uid_t kPlayer = 64021, kOther = 64022;
    SavedPlayer(5);
    TavloStorageManager::Shutdown();
    const fs::path shared = dir.parent_path() / (dir.filename().string() + "-shared-tmp");
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    struct Remove {
        fs::path p;
        ~Remove() { fs::remove_all(p); }
    } removeShared{shared};
    const fs::path notes = shared / "players-notes.txt";
    std::ofstream(notes) << "the player's own notes";
    for (const auto& e : fs::recursive_directory_iterator(dir)) ::chown(e.path().c_str(), kPlayer, kPlayer);
    ::chown(dir.c_str(), kPlayer, kPlayer);
    ::chown(notes.c_str(), kPlayer, kPlayer);

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    ForgetEverything();
    const pid_t player = fork();
    if (player == 0) {
        char c;
        ::close(go[1]);
        if (::read(go[0], &c, 1) != 1) _exit(100);
        if (::setgid(kPlayer) != 0 || ::setuid(kPlayer) != 0) _exit(101);
        ::setenv("TMPDIR", shared.c_str(), 1);
        int stage = -1;
        [&]() noexcept {
            TavloStorageManager::SetReadOnly(true);
            try {
                stage = GameDataManager::StringToGameData(TavloStorageManager::LoadBackup(kMain, "GameData")).stage;
            } catch (const DataError&) {
            }
            TavloStorageManager::Shutdown();
        }();
        _exit(stage < 0 ? 102 : stage);
    }
    ::close(go[0]);
    // The other user prepares the name the copy took: a folder only its owner may empty, and in it
    // a link where the copy is written.
    const pid_t other = fork();
    if (other == 0) {
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) _exit(1);
        const fs::path trap = shared / ("zelvint-prefs-" + std::to_string(player));
        if (::mkdir(trap.c_str(), 0777) != 0 || ::chmod(trap.c_str(), 01777) != 0) _exit(2);
        _exit(::symlink(notes.c_str(), (trap / "PlayerPrefs.sqlite").c_str()) == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(other, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    waitpid(player, &status, 0);
    EXPECT_TRUE(engine::ReadFileBytes(notes) == "the player's own notes") << "the player's file was written over";
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 5) << "the record read from the private copy";
    // Nothing of the player's copy is left in the shared folder.
    for (const auto& e : fs::directory_iterator(shared)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "players-notes.txt" || name == "zelvint-prefs-" + std::to_string(player)) << name;
    }
}

// A main file found unreadable is moved aside before a save replaces it; the last three are kept.
TEST_F(StorageFaultTest, ADamagedMainFileIsKeptAsideBeforeItIsReplaced) {
    SavedPlayer(10);
    const std::string mainPath = TavloStorageManager::ToPath(kMain);
    for (int i = 0; i < 5; ++i) {
        const std::string junk = "{ damaged " + std::to_string(i);
        Damage(mainPath, junk);
        EXPECT_EQ(GameDataManager::GameData().stage, 10 + i) << "from the backup";
        EXPECT_EQ(TavloStorageManager::Condition(kMain), FileCondition::Damaged);
        PlayTo(11 + i);
        EXPECT_EQ(MainStage(), 11 + i);
        bool kept = false;
        for (const auto& name : Names())
            if (name.rfind("Main_Data.tavlo.damaged-", 0) == 0 && engine::ReadFileBytes(dir / name) == junk)
                kept = true;
        EXPECT_TRUE(kept) << i;
        Restart();
    }
    int damagedFiles = 0;
    for (const auto& name : Names()) damagedFiles += name.rfind("Main_Data.tavlo.damaged-", 0) == 0;
    EXPECT_EQ(damagedFiles, TavloStorageManager::KeptDamagedFiles);
}

// Files far larger than any record are damage, recognised without being read whole.
TEST_F(StorageFaultTest, HugeFilesAreDamagedWithoutBeingRead) {
    SavedPlayer(10);
    for (const std::string& path : {TavloStorageManager::ToPath(kMain)}) {
        // Sparse: 300 MB on paper, nothing on disk; reading it whole would take long and much memory.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "{\"target\":[";
        fs::resize_file(path, 300ull * 1024 * 1024);
    }
    EXPECT_TRUE(GameDataManager::ExistsGameData());  // the title asks first, as in the game
    EXPECT_EQ(GameDataManager::GameData().stage, 10);
    EXPECT_EQ(GameDataManager::LastLoadStates().main, LS::ExistsClashed);
    EXPECT_EQ(TavloStorageManager::Condition(kMain), FileCondition::Damaged);
    PlayTo(11);
    EXPECT_EQ(MainStage(), 11);
    EXPECT_LT(fs::file_size(TavloStorageManager::ToPath(kMain)), 64u * 1024);

    // The preference store likewise: moved aside as damaged, and reported as a damaged backup.
    Restart();
    fs::resize_file(TavloStorageManager::PreferencesPath(), 300ull * 1024 * 1024);
    EXPECT_EQ(GameDataManager::GameData().stage, 11);
    EXPECT_EQ(GameDataManager::LastLoadStates().backup, LS::DeserializeFailed);
}

// Damage to the preference database is a damaged backup, not a missing one.
TEST_F(StorageFaultTest, ADamagedPreferenceStoreIsReportedAsADamagedBackup) {
    struct Case {
        bool mainPresent;
        int stage;
        std::vector<std::vector<LS>> reports;
    } cases[] = {
        {false, 1, {{LS::NoFile, LS::DeserializeFailed}}},
        {true, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainPresent);
        fs::remove_all(dir);
        fs::create_directories(dir);
        Restart();
        SavedPlayer(10);
        if (!c.mainPresent) fs::remove(TavloStorageManager::ToPath(kMain));
        std::string db = engine::ReadFileBytes(TavloStorageManager::PreferencesPath()).value();
        for (size_t i = 100; i < db.size(); i += 97) db[i] = static_cast<char>(db[i] ^ 0x5A);
        Damage(TavloStorageManager::PreferencesPath(), db);
        EXPECT_EQ(GameDataManager::GameData().stage, c.stage);
        EXPECT_EQ(GameDataManager::LastLoadStates().backup, LS::DeserializeFailed);
        EXPECT_EQ(reports.loadWarnings, c.reports);
    }
}

// On a normal exit the backup is in the database file itself, not only in its write-ahead log.
TEST_F(StorageFaultTest, TheBackupIsInTheDatabaseFileAfterShutdown) {
    GameDataManager::GameData().stage = 6;
    GameDataManager::SaveGameData();
    TavloStorageManager::Shutdown();
    const std::string wal = TavloStorageManager::PreferencesPath() + "-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
    // The database file alone, copied elsewhere, holds the backup.
    const fs::path alone = dir / "alone";
    fs::create_directories(alone);
    fs::copy_file(TavloStorageManager::PreferencesPath(), alone / "PlayerPrefs.sqlite");
    ForgetEverything();
    engine::Application::SetPersistentDataPath((alone).string());
    EXPECT_EQ(BackupStage(), 6);
    engine::Application::SetPersistentDataPath(dirName());
}

// The data tool's reading mode writes, moves, creates and deletes nothing, whatever it finds.
TEST_F(StorageFaultTest, ReadOnlyLoadingLeavesTheFolderAsItIs) {
    struct Case {
        const char* name;
        bool damageMain, damageStore, storeIsFolder;
        int stage;
        LS main, backup;
    } cases[] = {
        {"both good", false, false, false, 10, LS::Succeeded, LS::Succeeded},
        {"main damaged", true, false, false, 10, LS::ExistsClashed, LS::Succeeded},
        {"store damaged", false, true, false, 10, LS::Succeeded, LS::DeserializeFailed},
        {"both damaged", true, true, false, 1, LS::ExistsClashed, LS::DeserializeFailed},
        {"no store", false, false, true, 10, LS::Succeeded, LS::NoFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FolderOfAPlayerWhoQuit(10));
        if (c.damageMain) Damage(TavloStorageManager::ToPath(kMain), "{ damaged");
        if (c.damageStore) Damage(TavloStorageManager::PreferencesPath(), "SQLite format 3 but not really");
        if (c.storeIsFolder) fs::remove(TavloStorageManager::PreferencesPath());
        // A save under way in another process.
        Damage(TavloStorageManager::ToPath(kMain) + ".tmp.999999", "half");
        std::map<std::string, std::string> before;
        for (const auto& name : Names()) before[name] = engine::ReadFileBytes(dir / name).value_or("");

        TavloStorageManager::SetReadOnly(true);
        TavloStorageManager::OpenPreferencesInBackground();  // as at the game's start: never in this mode
        EXPECT_EQ(GameDataManager::GameData().stage, c.stage);
        EXPECT_EQ(GameDataManager::LastLoadStates().main, c.main);
        EXPECT_EQ(GameDataManager::LastLoadStates().backup, c.backup);
        TavloStorageManager::RemoveStaleTemporaries();
        GameDataManager::SaveGameData();
        TavloStorageManager::Shutdown();
        TavloStorageManager::SetReadOnly(false);

        std::map<std::string, std::string> after;
        for (const auto& name : Names()) after[name] = engine::ReadFileBytes(dir / name).value_or("");
        EXPECT_EQ(after, before);
    }
}

// The data tool reads a folder as the game does: the same load state for each copy and the same
// record, whatever stands in the folder (each side reads its own copy of it, since the game's
// reading replaces what is damaged).
TEST_F(StorageFaultTest, ReadOnlyLoadingReportsWhatTheGameReports) {
    const std::string mainName = fs::path(TavloStorageManager::ToPath(kMain)).filename().string();
    const std::string storeName = fs::path(TavloStorageManager::PreferencesPath()).filename().string();
    auto folder = [](const fs::path& p) {
        fs::remove_all(p);
        fs::create_directories(p / "x");
    };
    auto text = [](const std::string& bytes) {
        return [bytes](const fs::path& p) { std::ofstream(p, std::ios::binary) << bytes; };
    };
    auto gone = [](const fs::path& p) { fs::remove(p); };
    auto asItIs = [](const fs::path&) {};
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> main, store;
        LS mainState, backupState;
        int stage;
    } cases[] = {
        {"both good", asItIs, asItIs, LS::Succeeded, LS::Succeeded, 10},
        {"store is a folder", asItIs, folder, LS::Succeeded, LS::ExistsClashed, 10},
        {"store is a folder, no main", gone, folder, LS::NoFile, LS::ExistsClashed, 1},
        {"store is a folder, main damaged", text("{ damaged"), folder, LS::ExistsClashed, LS::ExistsClashed, 1},
        {"main is a folder", folder, asItIs, LS::NoFile, LS::Succeeded, 10},
        {"main empty", text(""), asItIs, LS::ExistsClashed, LS::Succeeded, 10},
        {"main foreign JSON", text(R"({"target": 5})"), asItIs, LS::ExistsClashed, LS::Succeeded, 10},
        {"store empty", asItIs, text(""), LS::Succeeded, LS::NoFile, 10},
        {"store foreign", asItIs, text("SQLite format 3 but not really"), LS::Succeeded, LS::DeserializeFailed, 10},
        {"nothing", gone, gone, LS::NoFile, LS::NoFile, 1},
    };
    const fs::path played = dir.string() + "_copy";  // beside the folder, not inside it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FolderOfAPlayerWhoQuit(10));
        c.main(dir / mainName);
        c.store(dir / storeName);
        struct Seen {
            LS main, backup;
            int stage;
        };
        auto load = [&](bool readOnly, const fs::path& where) {
            fs::copy(dir, where, fs::copy_options::recursive);
            engine::Application::SetPersistentDataPath(where.string());
            ForgetEverything();
            TavloStorageManager::SetReadOnly(readOnly);
            const int stage = GameDataManager::GameData().stage;
            const Seen seen{GameDataManager::LastLoadStates().main, GameDataManager::LastLoadStates().backup, stage};
            ForgetEverything();
            TavloStorageManager::SetReadOnly(false);
            engine::Application::SetPersistentDataPath(dirName());
            return seen;
        };
        fs::remove_all(played);
        const Seen tool = load(true, played.string() + "_tool");
        const Seen game = load(false, played.string() + "_game");
        fs::remove_all(played.string() + "_tool");
        fs::remove_all(played.string() + "_game");
        EXPECT_EQ(ToString(game.main), ToString(c.mainState));
        EXPECT_EQ(ToString(game.backup), ToString(c.backupState));
        EXPECT_EQ(game.stage, c.stage);
        EXPECT_EQ(ToString(tool.main), ToString(game.main));
        EXPECT_EQ(ToString(tool.backup), ToString(game.backup));
        EXPECT_EQ(tool.stage, game.stage);
    }
}

// A start that opens the store on another thread meets what a start without it meets, whatever
// stands where the store belongs: the same record, load states, backup condition, reports and
// warnings, and the same files afterwards.
TEST_F(StorageFaultTest, OpeningTheStoreInTheBackgroundChangesNothingTheGameSees) {
    const std::string storeName = fs::path(TavloStorageManager::PreferencesPath()).filename().string();
    auto text = [](const std::string& bytes) {
        return [bytes](const fs::path& p) { std::ofstream(p, std::ios::binary) << bytes; };
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> store;
        bool adopted;
    } cases[] = {
        {"a saved store", [](const fs::path&) {}, true},
        {"no store", [](const fs::path& p) { fs::remove(p); }, true},
        {"an empty file", text(""), true},
        {"damaged pages",
         [](const fs::path& p) {
             std::string db = engine::ReadFileBytes(p).value();
             for (size_t i = 100; i < db.size(); i += 97) db[i] = static_cast<char>(db[i] ^ 0x5A);
             std::ofstream(p, std::ios::binary) << db;
         },
         false},
        {"not a database", text("SQLite format 3 but not really"), false},
        {"larger than the limit", [](const fs::path& p) { fs::resize_file(p, 300ull * 1024 * 1024); }, false},
        {"a folder",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directories(p / "x");
         },
         false},
        {"another program's prefs table",
         [](const fs::path& p) {
             fs::remove(p);
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE prefs(name, score)", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
         },
         false},
    };
    struct Seen {
        int stage;
        LS main, backup;
        FileCondition condition;
        std::vector<std::vector<LS>> loadWarnings;
        std::vector<std::pair<std::string, SaveState>> saveWarnings;
        std::vector<std::string> warnings;
        std::set<std::string> names;
        int backupAfter;
        bool operator==(const Seen&) const = default;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FolderOfAPlayerWhoQuit(10));
        c.store(dir / storeName);
        auto start = [&](bool inBackground, bool& adopted) {
            const fs::path where = dir.string() + (inBackground ? "_background" : "_here");
            fs::remove_all(where);
            fs::copy(dir, where, fs::copy_options::recursive);
            engine::Application::SetPersistentDataPath(where.string());
            Restart();
            engine::ScopedLogCapture log;
            if (inBackground) TavloStorageManager::OpenPreferencesInBackground();
            Seen seen{};
            seen.stage = GameDataManager::GameData().stage;
            adopted = engine::PlayerPrefs::OpenedInBackground();
            seen.main = GameDataManager::LastLoadStates().main;
            seen.backup = GameDataManager::LastLoadStates().backup;
            seen.condition = TavloStorageManager::BackupCondition();
            PlayTo(seen.stage + 1);
            seen.loadWarnings = reports.loadWarnings;
            seen.saveWarnings = reports.saveWarnings;
            TavloStorageManager::Shutdown();
            for (const auto& line : log.lines()) {
                std::string t = line.text;
                for (size_t at; (at = t.find(where.string())) != std::string::npos;)
                    t.replace(at, where.string().size(), "<dir>");
                seen.warnings.push_back(t);
            }
            for (const auto& e : fs::directory_iterator(where)) seen.names.insert(e.path().filename().string());
            seen.backupAfter = BackupStage();
            ForgetEverything();
            engine::Application::SetPersistentDataPath(dirName());
            fs::remove_all(where);
            return seen;
        };
        bool adoptedHere = true, adopted = false;
        const Seen here = start(false, adoptedHere);
        const Seen background = start(true, adopted);
        EXPECT_FALSE(adoptedHere);
        EXPECT_EQ(adopted, c.adopted);
        EXPECT_TRUE(background == here) << "stage " << background.stage << " / " << here.stage << ", backup "
                                        << ToString(background.condition) << " / " << ToString(here.condition)
                                        << ", log lines " << background.warnings.size() << " / "
                                        << here.warnings.size();
    }
}

// One game per folder: a second one is refused while the first holds it, and only the holder
// removes what interrupted saves left.
TEST_F(StorageFaultTest, OneGamePerDataFolder) {
    const std::string tmp = TavloStorageManager::ToPath(kMain) + ".tmp.424242";
    Damage(tmp, "a save under way");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string detail;
        char c = DataFolderLock::Acquire(dirName(), detail) == DataFolderLock::Result::Acquired ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        if (::read(done[0], &c, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // The child took the folder after the temporary file was made: it cleared it. A new one is a
    // save of the holder under way.
    Damage(tmp, "a save under way");
    std::string detail;
    EXPECT_EQ(DataFolderLock::Acquire(dirName(), detail), DataFolderLock::Result::HeldByAnother);
    EXPECT_EQ(detail, "process " + std::to_string(child));
    EXPECT_FALSE(DataFolderLock::Held());
    GameDataManager::GameData();  // reading touches no temporary file
    EXPECT_TRUE(fs::exists(tmp));

    ASSERT_EQ(::write(done[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(DataFolderLock::Acquire(dirName(), detail), DataFolderLock::Result::Acquired);
    EXPECT_FALSE(fs::exists(tmp)) << "the holder clears what a dead process left";
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

}  // namespace
