/*
 * Exercises the key-value store that PlayerPrefs keeps in an SQLite file: values across reopening,
 * damaged and unusable files, how a new file is made, and opening on another thread. PlayerPrefs
 * is static state shared by all the tests, so they close the store, and the last one also resets
 * the durability and fault settings it changes. Files are prepared through PlayerPrefs itself, as
 * raw bytes or with SQLite directly, then opened, and the result is judged by values, log lines
 * and the names left in the folder. The background tests run the same file through a plain open
 * and a background open and require equal outcomes.
 */
#include "engine/io/player_prefs.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <set>

#include "data_test_support.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

using engine::PlayerPrefs;
using zelvint::testing::DataFolderTest;

namespace {

class PlayerPrefsTest : public DataFolderTest {
protected:
    // Gives the path only; the file does not exist until a test creates it or opens the store.
    std::string File() { return (dir / "prefs.sqlite").string(); }
};

TEST_F(PlayerPrefsTest, ValuesOfEachTypePersistAcrossReopening) {
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    PlayerPrefs::SetString("s", "しいたけ");
    PlayerPrefs::SetInt("i", -3);
    PlayerPrefs::SetFloat("f", 0.8f);
    EXPECT_EQ(PlayerPrefs::GetInt("s", 9), 9);  // another type reads as the default
    ASSERT_TRUE(PlayerPrefs::Save());
    // This set and the delete below come after the save, so they reach the disk only if Close
    // writes both kinds of pending change.
    PlayerPrefs::SetString("unsaved", "x");
    PlayerPrefs::DeleteKey("i");
    PlayerPrefs::Close();  // saves what is pending
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    EXPECT_EQ(PlayerPrefs::GetString("s"), "しいたけ");
    EXPECT_FALSE(PlayerPrefs::HasKey("i"));
    // The comparison is exact on purpose: the float has to come back as the same value, not merely
    // close to it.
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.8f);
    EXPECT_EQ(PlayerPrefs::GetString("unsaved"), "x");
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    EXPECT_FALSE(PlayerPrefs::HasKey("s"));
}

TEST_F(PlayerPrefsTest, ADamagedDatabaseIsMovedAsideAndReplaced) {
    {
        std::ofstream out(File(), std::ios::binary);
        // A valid SQLite file begins with a fixed header text, which this filler lacks. The block
        // around it closes the stream, so the bytes are on disk before the open.
        out << std::string(8192, '\x5a');
    }
    engine::ScopedLogCapture log;
    // Damage does not make the open fail: the old file is kept under a new name, one warning is
    // logged, and the fresh store can be saved and reopened.
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(std::filesystem::exists(File() + ".damaged"));
    PlayerPrefs::SetInt("i", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(File()));
    EXPECT_EQ(PlayerPrefs::GetInt("i"), 5);
}

TEST_F(PlayerPrefsTest, AnUnusableLocationFailsSaveWithoutCrashing) {
    // A folder standing at the file's own path cannot be opened as a database.
    std::filesystem::create_directories(File());
    engine::ScopedLogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(File()));
    // Without a database the values still live in memory for the running game; only Save reports
    // that they cannot be kept.
    PlayerPrefs::SetString("k", "v");
    EXPECT_EQ(PlayerPrefs::GetString("k"), "v");
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::LastError().empty());
}

// A new store is made beside its place and appears whole: in write-ahead-log mode, holding the
// table, with nothing left beside it, whatever a crashed making left there; when it cannot be made
// there, it is made in place as before.
TEST_F(PlayerPrefsTest, ANewStoreAppearsWholeWhateverStandsBesideIt) {
    const std::string made = File() + ".new";
    auto garbage = [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(5000, '\x5a'); };
    struct Case {
        const char* name;
        std::function<void()> beside;
        std::set<std::string> left;  // what stays beside the store once closed
    } cases[] = {
        {"nothing", [] {}, {}},
        {"a making that a crash interrupted",
         [&] {
             garbage(made);
             garbage(made + "-wal");
             garbage(made + "-journal");
         },
         {}},
        {"a folder in the way", [&] { std::filesystem::create_directories(made + "/x"); }, {"prefs.sqlite.new"}},
    };
    // The last case puts an entry inside the folder, so that it is not empty and a plain remove
    // cannot clear it. The store must then be made in place, and the folder is still there at the
    // end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty folder, as the file names are compared exactly below.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        c.beside();
        engine::ScopedLogCapture log;
        ASSERT_TRUE(PlayerPrefs::Open(File()));
        // Garbage beside the store is not damage to the store, so it is neither reported here nor
        // logged.
        EXPECT_FALSE(PlayerPrefs::FoundDamaged());
        PlayerPrefs::SetInt("i", 4);
        EXPECT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
        EXPECT_TRUE(log.lines().empty());
        std::set<std::string> names;
        // The folder is listed after Close because an open store in write-ahead-log mode has side
        // files next to it.
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
        std::set<std::string> expected = c.left;
        expected.insert("prefs.sqlite");
        EXPECT_EQ(names, expected);
        sqlite3* db = nullptr;
        // A connection of its own reads what the file itself says: SQLite records write-ahead-log
        // mode in the database, so it outlives the connection that set it.
        ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &q, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "wal");
        // The text read above belongs to the statement, so it is compared before this. The
        // statement in turn has to be finalized before the close, which SQLite refuses while one
        // is still live.
        sqlite3_finalize(q);
        sqlite3_close(db);
        ASSERT_TRUE(PlayerPrefs::Open(File()));
        EXPECT_EQ(PlayerPrefs::GetInt("i"), 4);
        PlayerPrefs::Close();
    }
}

// Writes a database with the given SQL, as another program would have left it.
void ForeignDatabase(const std::string& file, const char* sql) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Everything an open shows to its callers and leaves on disk, with the folder's name taken out so
// that two folders compare.
struct Outcome {
    bool opened, damaged, saved;
    std::string error, s;
    int i;
    float f;
    std::vector<std::string> warnings;
    std::set<std::string> names;
    // Holds the value of "after" once reopened, -1 when the store opened without that key, and -2
    // when it did not open.
    int savedAfterReopening;
    // The defaulted comparison takes in each member, so a field added here is compared between the
    // two kinds of open without further work.
    bool operator==(const Outcome&) const = default;
};

class BackgroundOpenTest : public PlayerPrefsTest {
protected:
    // Makes the file, opens it in one of the two ways, then reads, writes, saves, closes and
    // reopens it. Whether the background open was taken over is handed back through adopted and
    // not in the Outcome, because it is the one thing allowed to differ between the two runs.
    Outcome OpenOnce(const std::filesystem::path& folder, const std::function<void(const std::string&)>& make,
                     bool inBackground, bool& adopted) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "prefs.sqlite").string();
        make(file);
        // A make that stopped at a failed ASSERT may have left its store open, and
        // OpenInBackground refuses to start while one is.
        PlayerPrefs::Close();
        // Started after make, so that what the preparation logs is not taken for a result of the
        // open.
        engine::ScopedLogCapture log;
        if (inBackground) {
            EXPECT_TRUE(PlayerPrefs::OpenInBackground(file));
        }
        Outcome o{};
        // The same call serves both runs: after a background start it waits for that open and
        // takes it over or opens the file again.
        o.opened = PlayerPrefs::Open(file);
        adopted = PlayerPrefs::OpenedInBackground();
        o.damaged = PlayerPrefs::FoundDamaged();
        o.error = o.opened ? "" : PlayerPrefs::LastError();
        o.s = PlayerPrefs::GetString("s");
        o.i = PlayerPrefs::GetInt("i");
        o.f = PlayerPrefs::GetFloat("f");
        PlayerPrefs::SetInt("after", 7);
        o.saved = PlayerPrefs::Save();
        PlayerPrefs::Close();
        auto strip = [&](std::string text) {
            // Replaces the folder wherever it occurs. The loop ends because the replacement does
            // not contain the folder's path.
            for (size_t at; (at = text.find(folder.string())) != std::string::npos;)
                text.replace(at, folder.string().size(), "<dir>");
            return text;
        };
        for (const auto& line : log.lines())
            if (line.level == engine::LogLevel::Warning) o.warnings.push_back(strip(line.text));
        // The names are collected before the reopening below, so they show what the first open and
        // close left behind.
        for (const auto& e : std::filesystem::directory_iterator(folder)) o.names.insert(e.path().filename().string());
        o.savedAfterReopening = PlayerPrefs::Open(file) ? PlayerPrefs::GetInt("after", -1) : -2;
        PlayerPrefs::Close();
        return o;
    }
};

// An open made on another thread is taken over only when it worked; every other file is opened
// again where it always was, with the same result, the same warnings and the same files left.
TEST_F(BackgroundOpenTest, IsTakenOverOnlyWhenItWorkedAndChangesNothingElse) {
    auto good = [](const std::string& file) {
        ASSERT_TRUE(PlayerPrefs::Open(file));
        PlayerPrefs::SetString("s", "しいたけ");
        PlayerPrefs::SetInt("i", -3);
        PlayerPrefs::SetFloat("f", 0.8f);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool adopted;
    } cases[] = {
        {"a saved store", good, true},
        {"no file yet", [](const std::string&) {}, true},
        {"another program's database", [](const std::string& f) { ForeignDatabase(f, "CREATE TABLE scores(n)"); },
         true},
        {"not a database",
         [](const std::string& f) { std::ofstream(f, std::ios::binary) << std::string(8192, '\x5a'); }, false},
        {"damaged pages",
         [&](const std::string& f) {
             good(f);
             std::string db = engine::ReadFileBytes(f).value();
             // SQLite's header takes up the first 100 bytes and stays whole, so the file still
             // looks like a database while its pages are damaged. XOR with a nonzero value changes
             // every byte it touches, here one in 97.
             for (size_t i = 100; i < db.size(); i += 97) db[i] = static_cast<char>(db[i] ^ 0x5A);
             std::ofstream(f, std::ios::binary) << db;
         },
         false},
        {"larger than the limit",
         [&](const std::string& f) {
             good(f);
             // The file begins as a valid store and is only made longer, so its size is the sole
             // reason to turn it down.
             std::filesystem::resize_file(f, PlayerPrefs::MaxFileBytes + 4096);
         },
         false},
        {"a folder", [](const std::string& f) { std::filesystem::create_directories(f + "/x"); }, false},
        {"another program's prefs table",
         [](const std::string& f) { ForeignDatabase(f, "CREATE TABLE prefs(name, score)"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // adoptedHere starts as true so that the check for false below proves that OpenOnce really
        // wrote it.
        bool adoptedHere = true, adopted = false;
        const Outcome here = OpenOnce(dir / "here", c.make, false, adoptedHere);
        const Outcome background = OpenOnce(dir / "background", c.make, true, adopted);
        EXPECT_FALSE(adoptedHere);
        EXPECT_EQ(adopted, c.adopted);
        EXPECT_TRUE(background == here) << "warnings " << background.warnings.size() << " / " << here.warnings.size()
                                        << ", error \"" << background.error << "\" / \"" << here.error << "\"";
        // Equal outcomes could both be wrong in the same way, so the one case with known contents
        // is also checked against the saved values.
        if (std::string(c.name) == "a saved store") {
            EXPECT_EQ(background.s, "しいたけ");
            EXPECT_EQ(background.i, -3);
            EXPECT_EQ(background.f, 0.8f);
        }
    }
}

// Whatever comes first after the open was started waits for it and leaves no connection behind:
// once closed, the write-ahead log is folded back into the file and removed.
TEST_F(BackgroundOpenTest, WhatComesFirstWaitsForItAndClosesIt) {
    const std::string a = File(), b = (dir / "other.sqlite").string();
    // The two files hold different values, 1 and 2, so a value read later shows which file is
    // open.
    for (const auto& [file, value] : {std::pair{a, 1}, std::pair{b, 2}}) {
        ASSERT_TRUE(PlayerPrefs::Open(file));
        PlayerPrefs::SetInt("i", value);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
    }
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool closesIt;  // the background connection is closed by the time it returns
        int valueOfA;   // as Open(a) then reads it (-1: cannot be opened)
        bool adopted;
        const char* warning;
    } cases[] = {
        {"Close", [] { PlayerPrefs::Close(); }, true, 1, false, nullptr},
        {"Open of another file",
         [&] {
             ASSERT_TRUE(PlayerPrefs::Open(b));
             EXPECT_FALSE(PlayerPrefs::OpenedInBackground());
             EXPECT_EQ(PlayerPrefs::GetInt("i"), 2);
             PlayerPrefs::Close();
         },
         true, 1, false, nullptr},
        {"a fault set", [] { PlayerPrefs::SetFault(PlayerPrefs::Fault::Open); }, false, -1, false,
         "database is locked"},
        {"SetDurable", [] { PlayerPrefs::SetDurable(false); }, false, 1, true, nullptr},
    };
    // Close and the open of another file both end the background connection, so the later open of
    // a starts afresh and reads 1. A fault set in the meantime makes that open fail, which counts
    // as -1. SetDurable leaves the finished connection in place to be taken over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ScopedLogCapture log;
        ASSERT_TRUE(PlayerPrefs::OpenInBackground(a));
        EXPECT_FALSE(PlayerPrefs::OpenInBackground(a));  // one at a time
        // A background open does not count as an open store until Open takes it over.
        EXPECT_FALSE(PlayerPrefs::IsOpen());
        c.meanwhile();
        if (c.closesIt) {
            // SQLite removes this file when the last connection closes cleanly, so finding it
            // would mean that the background connection is still there.
            EXPECT_FALSE(std::filesystem::exists(a + "-wal"));
        }
        const bool opened = PlayerPrefs::Open(a);
        EXPECT_EQ(opened ? PlayerPrefs::GetInt("i") : -1, c.valueOfA);
        EXPECT_EQ(PlayerPrefs::OpenedInBackground(), c.adopted);
        if (c.warning) {
            // Exactly one line is allowed in the whole log, so a failure that is reported twice is
            // caught as well.
            EXPECT_TRUE(log.lines().size() == 1 && log.lines()[0].text.find(c.warning) != std::string::npos);
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
        if (opened) {
            EXPECT_FALSE(PlayerPrefs::OpenInBackground(a));  // a store is open
            // Writes the value the file already had, so the next case starts from the same
            // contents.
            PlayerPrefs::SetInt("i", 1);
            EXPECT_TRUE(PlayerPrefs::Save());
        }
        PlayerPrefs::Close();
        EXPECT_FALSE(std::filesystem::exists(a + "-wal"));
        // Both settings are static and outlive the store, so they are put back before the next
        // case, whichever of them this one changed.
        PlayerPrefs::SetDurable(true);
        PlayerPrefs::SetFault(PlayerPrefs::Fault::None);
    }
    // No store is open and the file is a good one, so the fault alone is the reason for the
    // refusal. It is cleared again for the tests that run afterwards.
    PlayerPrefs::SetFault(PlayerPrefs::Fault::Commit);
    EXPECT_FALSE(PlayerPrefs::OpenInBackground(a));  // never while a fault is set
    PlayerPrefs::SetFault(PlayerPrefs::Fault::None);
}

}  // namespace
