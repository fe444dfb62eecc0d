#include "engine/io/player_prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "engine/io/log.h"

namespace engine {
namespace {

using Value = std::variant<std::string, int, float>;
enum ValueType { kString = 0, kInt = 1, kFloat = 2 };

struct Store {
    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;  // prepared once per connection
    sqlite3_stmt* del = nullptr;
    std::map<std::string, Value> values;
    std::set<std::string> dirty;  // keys changed or deleted since the last save
    bool dirtyAll = false;        // DeleteAll, or a replaced database: rewrite everything
    bool durable = true;
    std::string lastError;
    std::string reportedPath;  // the unusable file already named in the log
    bool foundDamaged = false;
    bool openedInBackground = false;  // the connection in use came from OpenInBackground
    PlayerPrefs::Fault fault = PlayerPrefs::Fault::None;
};

Store& S() {
    static Store s;
    return s;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// SQLite's unix files take names of at most 512 bytes, a journal's suffix included, so a data
// folder deeper than about 485 characters could hold no store. Such a store is opened as
// "/proc/self/fd/<the folder>/<name>", through a VFS that takes that short name as it is (the unix
// one would resolve the link back into the long name); everything else is the unix VFS's own.
constexpr size_t kLongestSqlitePath = 512 - 8;  // room for "-journal"

int KeepName(sqlite3_vfs*, const char* name, int size, char* out) {
    const size_t n = std::strlen(name);
    if (n + 1 > static_cast<size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, n + 1);
    return SQLITE_OK;
}

const char* ShortNameVfs() {
    static sqlite3_vfs vfs{};
    static const bool registered = [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base) return false;
        vfs = *base;  // its pAppData too: the unix methods read their own from it
        vfs.zName = "zelvint-short-name";
        vfs.pNext = nullptr;
        vfs.xFullPathname = KeepName;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered ? vfs.zName : nullptr;
}

// The name and VFS to open a store file by: itself and the default VFS when its name is short
// enough, else the short name through its folder's descriptor (kept open for the process).
struct SqliteName {
    std::string name;
    const char* vfs = nullptr;
};

SqliteName SqliteNameFor(const std::string& file) {
    if (file.size() <= kLongestSqlitePath) return {file, nullptr};
    const std::filesystem::path path(file);
    static std::mutex lock;
    static std::map<std::string, int> folders;
    std::lock_guard<std::mutex> guard(lock);
    int& fd = folders[path.parent_path().string()];
    if (fd <= 0) fd = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const char* vfs = ShortNameVfs();
    if (fd < 0 || !vfs) return {file, nullptr};
    return {"/proc/self/fd/" + std::to_string(fd) + "/" + path.filename().string(), vfs};
}

int OpenSqlite(const std::string& file, sqlite3** db) {
    const SqliteName n = SqliteNameFor(file);
    return sqlite3_open_v2(n.name.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, n.vfs);
}

bool IsDamage(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }

void CloseDb() {
    if (S().put) sqlite3_finalize(S().put);
    if (S().del) sqlite3_finalize(S().del);
    S().put = S().del = nullptr;
    if (S().db) sqlite3_close(S().db);
    S().db = nullptr;
}

// What opening a database file found: the connection and its values, or the SQLite result of the
// first failure and its text. Made without the shared store, so another thread can make it.
struct Opened {
    sqlite3* db = nullptr;
    std::map<std::string, Value> values;
    int rc = SQLITE_OK;
    std::string error;
    bool durable = true;  // the synchronous setting given to the connection

    Opened() = default;
    Opened(Opened&& o) noexcept { *this = std::move(o); }
    Opened& operator=(Opened&& o) noexcept {
        if (this != &o) {
            Close();
            db = std::exchange(o.db, nullptr);
            values = std::move(o.values);
            rc = o.rc;
            error = std::move(o.error);
            durable = o.durable;
        }
        return *this;
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    void Close() {
        if (db) sqlite3_close(db);
        db = nullptr;
    }
};

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";

bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void RemoveDatabase(const std::string& file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
}

// A new store is made under another name without a wait for the disk at each of its steps, synced
// once, and only then linked into place (never over a file that appeared meanwhile): the path never
// holds half a database, and the first start waits for the disk twice instead of seven times.
// False leaves nothing behind; the caller then makes the store where it belongs, as it always did.
bool MakeNewDatabase(const std::string& file, bool durable) {
    const std::string made = file + ".new";
    RemoveDatabase(made);  // a making that a crash interrupted
    sqlite3* db = nullptr;
    bool ok = OpenSqlite(made, &db) == SQLITE_OK && Exec(db, "PRAGMA synchronous=OFF") &&
              Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, kCreateTable);
    // The last connection's close folds the write-ahead log into the file and removes it.
    if (db) ok = sqlite3_close(db) == SQLITE_OK && ok;
    struct stat info {};
    ok = ok && ::stat((made + "-wal").c_str(), &info) != 0 && (!durable || SyncPath(made, O_RDONLY)) &&
         ::link(made.c_str(), file.c_str()) == 0;
    RemoveDatabase(made);
    if (!ok) return false;
    if (!durable) return true;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    SyncPath(folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY);
    return true;
}

// Opens the file and reads every value.
Opened OpenAndRead(const std::string& file, bool durable) {
    Opened out;
    out.durable = durable;
    auto failWith = [&](int code, std::string error) {
        out.rc = code;
        out.error = std::move(error);
        return std::move(out);
    };
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    if (!sizeError && size > static_cast<std::uintmax_t>(PlayerPrefs::MaxFileBytes))
        return failWith(SQLITE_CORRUPT,
                        "the database is larger than " + std::to_string(PlayerPrefs::MaxFileBytes) + " bytes");
    // No store and no log of one: it is made whole first, and then opened as any other.
    std::error_code walError;
    if (sizeError == std::errc::no_such_file_or_directory && !std::filesystem::exists(file + "-wal", walError) &&
        !walError)
        MakeNewDatabase(file, durable);
    sqlite3* db = nullptr;
    int rc = OpenSqlite(file, &db);
    if (rc != SQLITE_OK) {
        std::string error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (db) sqlite3_close(db);
        return failWith(rc, std::move(error));
    }
    // Short: a store held by another program must not stall a frame for long; the save retries.
    sqlite3_busy_timeout(db, 250);
    auto fail = [&](int code) {
        std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return failWith(code == SQLITE_OK ? SQLITE_ERROR : code, std::move(error));
    };
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(check);
    bool ok = rc == SQLITE_ROW && std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
    if (!ok) return fail(IsDamage(rc) || rc == SQLITE_ROW ? SQLITE_CORRUPT : rc);

    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &q, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    std::map<std::string, Value> read;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(q, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(q, 0)));
        switch (sqlite3_column_int(q, 1)) {
            case kInt: read[key] = sqlite3_column_int(q, 2); break;
            case kFloat: read[key] = static_cast<float>(sqlite3_column_double(q, 2)); break;
            default: {
                const unsigned char* t = sqlite3_column_text(q, 2);
                read[key] =
                    t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(q, 2)))
                      : std::string();
            }
        }
    }
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE) return fail(rc);
    Exec(db, durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    out.db = db;
    out.values = std::move(read);
    return out;
}

// An open started on another thread (OpenInBackground), until the first Open takes it over or
// something else drops it. Only the thread writes `result`, and only before it is joined; the main
// thread reads it only after the join, so the connection is never in two threads' hands at once.
struct BackgroundOpen {
    std::thread thread;
    std::string path;
    Opened result;
    bool pending = false;

    void Join() {
        if (thread.joinable()) thread.join();
    }
    // The successful open of `file`, once finished; anything else is closed and forgotten.
    std::optional<Opened> Take(const std::string& file) {
        Join();
        if (!pending) return std::nullopt;
        pending = false;
        if (result.rc == SQLITE_OK && path == file) return std::move(result);
        result.Close();
        return std::nullopt;
    }
    void Drop() { (void)Take(std::string()); }
    // A process that ends while the open still runs waits for it, so no thread outlives the store.
    ~BackgroundOpen() {
        Join();
        result.Close();
    }
};

BackgroundOpen& Background() {
    static BackgroundOpen b;
    return b;
}

// The open the main thread makes itself; an Open fault stands for a database another program holds.
Opened OpenHere(const std::string& file) {
    if (S().fault == PlayerPrefs::Fault::Open) {
        Opened locked;
        locked.rc = SQLITE_BUSY;
        locked.error = "database is locked";
        return locked;
    }
    return OpenAndRead(file, S().durable);
}

void MoveAside(const std::string& file) {
    std::error_code ec;
    std::filesystem::rename(file, file + ".damaged", ec);
    if (ec) std::filesystem::remove(file, ec);
    std::filesystem::remove(file + "-wal", ec);
    std::filesystem::remove(file + "-shm", ec);
}

// Moves a damaged database aside and starts a fresh one that will receive the values in memory.
bool ReplaceDamaged(const std::string& file) {
    CloseDb();
    S().foundDamaged = true;
    Log::Warning("The preference store " + file + " was damaged; it was moved aside and replaced.");
    MoveAside(file);
    Opened fresh = OpenHere(file);
    if (fresh.rc != SQLITE_OK) {
        S().lastError = fresh.error;
        Log::Warning("The preference store " + file + " cannot be created: " + S().lastError);
        return false;
    }
    S().db = std::exchange(fresh.db, nullptr);
    S().openedInBackground = false;
    S().dirtyAll = true;
    return true;
}

int WriteAll(sqlite3* db) {
    auto& s = S();
    int rc = SQLITE_OK;
    if (!s.put && (rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?, ?, ?)", -1,
                                           &s.put, nullptr)) != SQLITE_OK)
        return rc;
    if (!s.del && (rc = sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?", -1, &s.del, nullptr)) != SQLITE_OK)
        return rc;
    sqlite3_stmt* put = s.put;
    sqlite3_stmt* del = s.del;
    if (s.fault == PlayerPrefs::Fault::Commit) {
        s.lastError = "database or disk is full";
        return SQLITE_FULL;
    }
    rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        s.lastError = sqlite3_errmsg(db);
        return rc;
    }
    auto finish = [&](int code) {
        if (code != SQLITE_OK) {
            // Read before the resets below, which clear the connection's error.
            const std::string message = sqlite3_errmsg(db);
            s.lastError = message == "not an error" ? sqlite3_errstr(code) : message;
        }
        sqlite3_reset(put);
        sqlite3_reset(del);
        sqlite3_clear_bindings(put);
        sqlite3_clear_bindings(del);
        if (code != SQLITE_OK) Exec(db, "ROLLBACK");
        return code;
    };
    if (s.dirtyAll && (rc = sqlite3_exec(db, "DELETE FROM prefs", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return finish(rc);
    auto write = [&](const std::string& key) -> int {
        auto it = s.values.find(key);
        sqlite3_stmt* st = it == s.values.end() ? del : put;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != s.values.end()) {
            const Value& v = it->second;
            sqlite3_bind_int(st, 2, static_cast<int>(v.index()));
            if (auto* str = std::get_if<std::string>(&v))
                sqlite3_bind_text(st, 3, str->data(), static_cast<int>(str->size()), SQLITE_STATIC);
            else if (auto* i = std::get_if<int>(&v))
                sqlite3_bind_int(st, 3, *i);
            else
                sqlite3_bind_double(st, 3, std::get<float>(v));
        }
        int r = sqlite3_step(st);
        return r == SQLITE_DONE ? SQLITE_OK : r;
    };
    if (s.dirtyAll) {
        for (const auto& [key, v] : s.values)
            if ((rc = write(key)) != SQLITE_OK) return finish(rc);
    } else {
        for (const auto& key : s.dirty)
            if ((rc = write(key)) != SQLITE_OK) return finish(rc);
    }
    if ((rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return finish(rc);
    return finish(SQLITE_OK);
}

void Touch(const std::string& key) {
    if (!S().dirtyAll) S().dirty.insert(key);
}

}  // namespace

bool PlayerPrefs::Open(const std::string& file) {
    auto& s = S();
    // Taken over only when it succeeded for this file and no fault stands in the way; anything else
    // is closed, and the file is opened here as it would be without it, with the same reports.
    std::optional<Opened> early = Background().Take(file);
    if (early && (s.fault == Fault::Open || (s.db && s.path == file))) {
        early->Close();
        early.reset();
    }
    if (s.db && s.path == file) return true;
    if (s.db) Close();
    // Retrying the file that could not be opened keeps the values set meanwhile; they win.
    bool retry = s.path == file;
    if (!retry) {
        s.values.clear();
        s.dirty.clear();
        s.dirtyAll = false;
    }
    s.path = file;
    s.foundDamaged = false;
    std::error_code ec;
    std::filesystem::path p(file);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    s.openedInBackground = early.has_value();
    Opened opened = early ? std::move(*early) : OpenHere(file);
    const int rc = opened.rc;
    if (rc == SQLITE_OK) {
        s.db = std::exchange(opened.db, nullptr);
        if (opened.durable != s.durable) Exec(s.db, s.durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
        std::map<std::string, Value> read = std::move(opened.values);
        if (retry && !s.values.empty()) s.dirtyAll = true;
        read.merge(s.values);                       // keys already in `read` stay in s.values...
        for (auto& [k, v] : s.values) read[k] = v;  // ...and are overwritten here
        s.values = std::move(read);
        return true;
    }
    s.lastError = opened.error;
    if (IsDamage(rc)) return ReplaceDamaged(file);
    if (s.reportedPath != file) Log::Warning("The preference store " + file + " cannot be opened: " + s.lastError);
    s.reportedPath = file;
    return false;
}

bool PlayerPrefs::OpenInBackground(const std::string& file) {
    auto& s = S();
    BackgroundOpen& b = Background();
    // A library built without thread support must not be entered from two threads at all.
    if (s.db || b.pending || s.fault != Fault::None || sqlite3_threadsafe() == 0) return false;
    b.path = file;
    b.result = Opened{};
    try {
        b.thread = std::thread([&b, durable = s.durable] {
            std::error_code ec;
            std::filesystem::path p(b.path);
            if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
            b.result = OpenAndRead(b.path, durable);
        });
    } catch (const std::system_error&) {
        return false;  // no thread to spare: the first Open opens it where it is
    }
    b.pending = true;
    return true;
}

void PlayerPrefs::Close() {
    Background().Drop();
    if (S().db && (S().dirtyAll || !S().dirty.empty())) Save();
    CloseDb();
    S().values.clear();
    S().dirty.clear();
    S().dirtyAll = false;
    S().path.clear();
}

bool PlayerPrefs::IsOpen() { return S().db != nullptr; }
bool PlayerPrefs::OpenedInBackground() { return S().db && S().openedInBackground; }
const std::string& PlayerPrefs::Path() { return S().path; }

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    S().values[key] = value;
    Touch(key);
}
void PlayerPrefs::SetInt(const std::string& key, int value) {
    S().values[key] = value;
    Touch(key);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    S().values[key] = value;
    Touch(key);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    auto it = S().values.find(key);
    auto* v = it == S().values.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    auto it = S().values.find(key);
    auto* v = it == S().values.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    auto it = S().values.find(key);
    auto* v = it == S().values.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}
bool PlayerPrefs::HasKey(const std::string& key) { return S().values.count(key) != 0; }
void PlayerPrefs::DeleteKey(const std::string& key) {
    if (S().values.erase(key)) Touch(key);
}
void PlayerPrefs::DeleteAll() {
    S().values.clear();
    S().dirty.clear();
    S().dirtyAll = true;
}

bool PlayerPrefs::Save() {
    auto& s = S();
    if (!s.db) {
        s.lastError = s.path.empty() ? "the preference store is not open" : "the preference store cannot be used";
        return false;
    }
    int rc = WriteAll(s.db);
    if (IsDamage(rc) && ReplaceDamaged(s.path)) rc = WriteAll(s.db);
    if (rc != SQLITE_OK) return false;
    s.dirty.clear();
    s.dirtyAll = false;
    return true;
}

const std::string& PlayerPrefs::LastError() { return S().lastError; }

bool PlayerPrefs::FoundDamaged() { return S().foundDamaged; }
void PlayerPrefs::SetFault(Fault fault) { S().fault = fault; }

void PlayerPrefs::SetDurable(bool durable) {
    // An open still under way is finished first; Open gives it this setting when it takes it over.
    Background().Join();
    S().durable = durable;
    if (S().db) Exec(S().db, durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
}

}  // namespace engine
