// The preference store: string, int and float values per key in an SQLite database.
//
// Values are held in memory and written by Save(), which commits them in one transaction
// (WAL journal, synchronous FULL), so a saved value survives a crash or power loss. A database
// that turns out damaged (unreadable, or larger than MaxFileBytes) is moved aside (to
// "<file>.damaged"), reported in the log and replaced by a fresh one holding the values in memory;
// the game never stops for it. Close() checkpoints the write-ahead log into the database file. A
// new database is made beside its place ("<file>.new"), synced and linked into place whole.
#pragma once

#include <string>

namespace engine {

class PlayerPrefs {
public:
    // Opens the database file (created when absent). Opening the file already open does nothing;
    // opening another one first saves and closes the current one. Returns false when no database
    // can be used (values then live in memory only and Save() fails).
    static bool Open(const std::string& file);
    // Starts opening and reading the file on another thread, so that the first Open of the same file
    // finds it done: it takes the connection and the values over when that open succeeded, and
    // otherwise opens the file itself as it always would (a damaged file is replaced there, with
    // its warning). Close, Open of another file, SetDurable and the end of the process wait for it.
    // Does nothing (false) while a store is open, an open is already under way or a fault is set.
    // Only the holder of the file may ask: what another program writes to it in between is not seen.
    static bool OpenInBackground(const std::string& file);
    // Whether the open database came from OpenInBackground.
    static bool OpenedInBackground();
    // Saves and closes. Values are forgotten.
    static void Close();
    static bool IsOpen();
    static const std::string& Path();

    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    // A key holding another type gives the default, as does an absent key.
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Commits every change since the last save; false (with LastError) when it could not.
    static bool Save();
    static const std::string& LastError();

    // false drops the disk sync of commits (benchmarks measure the work without the disk).
    static void SetDurable(bool durable);

    // Whether the database last opened was found damaged (and so moved aside and replaced).
    static bool FoundDamaged();

    // A database file larger than this is damaged: nothing this small store holds comes near it,
    // and it is never read whole.
    static constexpr long long MaxFileBytes = 16LL * 1024 * 1024;

    // Fault points, so tests can make the store fail without relying on file permissions (tests
    // run as root): Open fails as a database locked by another program does, Commit as a full
    // disk does. None, the default, works normally.
    enum class Fault { None, Open, Commit };
    static void SetFault(Fault fault);
};

}  // namespace engine
