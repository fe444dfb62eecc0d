#include "data/tavlo_storage_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/core/application.h"
#include "engine/io/data_files.h"
#include "engine/io/log.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"

namespace zelvint {
namespace {

namespace fs = std::filesystem;

// The transparent std::less<> lets GetDataSetList look up a string_view without building a string.
// References to a list stay good while other lists are added, until Reset or Forget drops it.
std::map<std::string, std::vector<TavloStorageManager::DataSet>, std::less<>>& Cache() {
    static std::map<std::string, std::vector<TavloStorageManager::DataSet>, std::less<>> dataSetDictionary;
    return dataSetDictionary;
}

// What is known about both channels, shared by the whole process. A file with no entry in
// conditions has been neither loaded nor saved since the last Reset.
struct StoreState {
    std::map<TavloStorageFilename, FileCondition> conditions;
    FileCondition backup = FileCondition::Absent;
    bool readOnly = false;
    std::string snapshotDir;  // the private copy of the preference store in read-only mode
};

StoreState& St() {
    static StoreState state;
    return state;
}

// Whether file writes ask for a sync to disk. Change it through SetDiskSync, which keeps the
// preference store in step.
bool& DiskSync() {
    static bool sync = true;
    return sync;
}

// Zero gives no text at all, so a message without a known cause does not end in a misleading
// "Success".
std::string ErrnoText(int error) { return error ? std::string(": ") + std::strerror(error) : std::string(); }

// What stands at a path: 0 for a regular file, ENOENT for nothing that could hold a value (no such
// file, or something that is not a file), any other errno when it could not be looked at.
int Probe(const std::string& path, struct stat& st) {
    // ENOTDIR means that a parent in the path is not a folder, so no file can exist there; that
    // counts as nothing being there.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
    return S_ISREG(st.st_mode) ? 0 : ENOENT;
}

void RefuseWhenReadOnly(const std::string& what) {
    if (St().readOnly) throw StorageError("read-only: " + what + " is not written");
}

// Copies a regular file into a new one, following a link at neither end, at most MaxFileBytes.
void CopyBounded(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) throw StorageError("cannot copy " + from + ErrnoText(errno));
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        throw StorageError("cannot copy " + from + ": not a file");
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw StorageError("cannot copy " + from + " to " + to + ErrnoText(error));
    }
    char buffer[65536];
    long long copied = 0;
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error = errno;
            break;
        }
        copied += n;
        if (copied > engine::PlayerPrefs::MaxFileBytes) {
            error = EFBIG;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = errno;
                break;
            }
            done += w;
        }
        if (error) break;
    }
    ::close(in);
    if (::close(out) != 0 && !error) error = errno;
    if (error) throw StorageError("cannot copy " + from + ErrnoText(error));
}

// A folder of our own for the private copy: made new with a name nobody can guess (mkdtemp, mode
// 0700), in $TMPDIR when that is a usable folder, else in the system's.
std::string MakePrivateFolder() {
    std::vector<std::string> bases;
    if (const char* t = std::getenv("TMPDIR"); t && *t == '/') bases.emplace_back(t);
    for (const char* b : {"/tmp", "/var/tmp", "/dev/shm"}) bases.emplace_back(b);
    int error = 0;
    for (const auto& base : bases) {
        std::string pattern = base + "/zelvint-prefs-XXXXXX";
        if (::mkdtemp(pattern.data())) return pattern;
        error = errno;
    }
    throw StorageError("no private folder can be made for a copy of the preference store" + ErrnoText(error));
}

// Something other than a file where the store belongs (a folder, a device) can be neither opened
// nor replaced: the backup channel is unusable, though nothing there holds progress. Both ways of
// opening the store ask this first, so the game and the data tool report the same state for it.
// The store's side files are made by SQLite, which would write through a link planted in their
// place: such a link (or anything else but a file) is moved aside, never followed out of the data
// folder. Not in read-only mode, which moves nothing and copies only files.
void MoveAsideForeignSideFiles(const std::string& path) {
    if (St().readOnly) return;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string side = path + suffix;
        struct stat info {};
        if (::lstat(side.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            const std::string aside = engine::MoveAsideUnusable(side);
            engine::Log::Warning(side + " was not a file" + (aside.empty() ? "" : "; it was moved aside to " + aside));
        }
    }
}

void RefuseForeignStore(const std::string& path) {
    struct stat info {};
    MoveAsideForeignSideFiles(path);
    // Nor is the store itself opened through a link: it is no store of ours.
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
    St().backup = FileCondition::Absent;
    throw StorageError("the backup channel is unusable: " + path +
                       (S_ISLNK(info.st_mode) ? " is a link, not a file" : " is not a file"));
}

// Read-only mode opens a private copy of the store (and its write-ahead log), so that opening it
// creates, replaces or moves nothing in the data folder. Returns false when there is no store.
bool OpenSnapshot(const std::string& path) {
    auto& st = St();
    if (engine::PlayerPrefs::IsOpen()) return true;
    RefuseForeignStore(path);
    struct stat info {};
    int probe = Probe(path, info);
    if (probe == ENOENT) {
        st.backup = FileCondition::Absent;
        return false;
    }
    if (probe != 0) {
        st.backup = FileCondition::Unreachable;
        throw StorageError("the preference store cannot be reached" + ErrnoText(probe));
    }
    if (info.st_size > engine::PlayerPrefs::MaxFileBytes) {
        st.backup = FileCondition::Damaged;
        throw FormatError("the preference store is larger than " + std::to_string(engine::PlayerPrefs::MaxFileBytes) +
                          " bytes");
    }
    if (st.snapshotDir.empty()) st.snapshotDir = MakePrivateFolder();
    const std::string copy = st.snapshotDir + "/" + fs::path(path).filename().string();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy + suffix, ec);  // an earlier copy
    CopyBounded(path, copy);
    struct stat wal {};
    if (::lstat((path + "-wal").c_str(), &wal) == 0 && S_ISREG(wal.st_mode) &&
        wal.st_size <= engine::PlayerPrefs::MaxFileBytes)
        CopyBounded(path + "-wal", copy + "-wal");
    if (!engine::PlayerPrefs::Open(copy)) {
        st.backup = FileCondition::Unreachable;
        throw StorageError("the preference store cannot be read: " + engine::PlayerPrefs::LastError());
    }
    st.backup = engine::PlayerPrefs::FoundDamaged() ? FileCondition::Damaged : FileCondition::Readable;
    return true;
}

// Whether a preference store that cannot be opened may still hold values: it is a file larger
// than its first page (which holds only the schema), or its write-ahead log holds something. A
// store whose creation failed (a full disk) leaves a bare first page, which holds nothing.
FileCondition UnopenedStore(const std::string& path) {
    struct stat info {};
    int probe = Probe(path, info);
    if (probe == ENOENT) return FileCondition::Absent;
    if (probe != 0) return FileCondition::Unreachable;
    struct stat wal {};
    // Changes may exist only in the log, so a log with content counts even when the main file is
    // tiny.
    if (Probe(path + "-wal", wal) == 0 && wal.st_size > 0) return FileCondition::Unreachable;
    // Used when the header cannot be read or is not SQLite's.
    long long pageSize = 4096;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileCondition::Unreachable;
    unsigned char header[18] = {};
    const bool read = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    // The 16 bytes compared include the text's closing zero.
    if (read && std::memcmp(header, "SQLite format 3", 16) == 0) {
        // The page size is stored high byte first: 0x10 0x00 is 4096. The two bytes cannot hold
        // 65536, which is written as 1.
        const int field = header[16] << 8 | header[17];
        pageSize = field == 1 ? 65536 : field;
    }
    // With 4096-byte pages, a file of 4096 bytes is a bare first page and counts as Absent, while
    // one of 8192 may hold values and is Unreachable.
    return info.st_size > pageSize ? FileCondition::Unreachable : FileCondition::Absent;
}

// Opens the backup channel; false only in read-only mode when there is no store at all.
bool OpenPreferences() {
    const std::string path = TavloStorageManager::PreferencesPath();
    if (St().readOnly) return OpenSnapshot(path);
    // The path is compared too, because a store open for another data folder must not serve this
    // one.
    if (engine::PlayerPrefs::IsOpen() && engine::PlayerPrefs::Path() == path) return true;
    RefuseForeignStore(path);
    if (!engine::PlayerPrefs::Open(path)) {
        // The condition is recorded before the throw, so BackupCondition can tell a caller that
        // catches the error whether values may be at stake.
        St().backup = UnopenedStore(path);
        throw StorageError("the backup channel is unusable: the preference store cannot be opened: " +
                           engine::PlayerPrefs::LastError());
    }
    St().backup = engine::PlayerPrefs::FoundDamaged() ? FileCondition::Damaged : FileCondition::Readable;
    return true;
}

void WriteFile(const std::string& path, std::string_view text) {
    RefuseWhenReadOnly(path);
    // Cleared so that the message cannot name an error left over from an earlier call.
    errno = 0;
    if (!engine::WriteFileAtomically(path, text, DiskSync()))
        throw StorageError("cannot write " + path + ErrnoText(errno));
}

// Reads a storage file without ever holding more than MaxFileBytes of it.
std::string ReadFile(const std::string& path) {
    errno = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw StorageError("cannot read " + path + ErrnoText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = errno ? errno : EISDIR;
        ::close(fd);
        throw StorageError("cannot read " + path + ErrnoText(error));
    }
    auto tooLarge = [&] {
        ::close(fd);
        return FormatError(path + " is larger than " + std::to_string(TavloStorageManager::MaxFileBytes) +
                           " bytes: it is no storage file");
    };
    if (info.st_size > TavloStorageManager::MaxFileBytes) throw tooLarge();
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            throw StorageError("cannot read " + path + ErrnoText(error));
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(TavloStorageManager::MaxFileBytes))
            throw tooLarge();
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return bytes;
}

// The stamp has a fixed width with the largest unit first, so text order is time order. It
// contains no dash, which KeptOrder relies on to find the number.
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// Where a kept damaged file sorts: by its UTC stamp, then by the number that tells apart files
// kept within one second ("<stamp>", "<stamp>-1", "<stamp>-2", …).
std::pair<std::string, long> KeptOrder(const std::string& name, size_t prefixLength) {
    std::string rest = name.substr(prefixLength);
    size_t dash = rest.find('-');
    if (dash == std::string::npos) return {rest, 0};
    // Read as a number, "-10" sorts after "-2"; compared as text it would come before it.
    return {rest.substr(0, dash), std::strtol(rest.c_str() + dash + 1, nullptr, 10)};
}

// Moves a damaged file aside before it is replaced, and keeps only the newest few of them.
void MoveAsideDamaged(const std::string& path) {
    struct stat info {};
    if (Probe(path, info) != 0) return;  // gone meanwhile: nothing to keep
    const fs::path folder = fs::path(path).parent_path();
    const std::string prefix = fs::path(path).filename().string() + ".damaged-";
    std::vector<std::string> kept;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) kept.push_back(e.path().filename().string());
    const std::string stamp = UtcStamp();
    // Stays -1 while no kept file has this stamp, and the new name is then the bare stamp. With
    // "<stamp>" and "<stamp>-1" present it becomes 1 and the new file gets "-2". rename would
    // silently replace an existing file, so the name must be free.
    long next = -1;
    for (const auto& name : kept)
        if (auto [s, n] = KeptOrder(name, prefix.size()); s == stamp) next = std::max(next, n);
    // Appended step by step: GCC 12 at -O3 warns falsely (-Wrestrict) on "-" + std::to_string(...).
    std::string name = prefix + stamp;
    if (next >= 0) {
        name += '-';
        name += std::to_string(next + 1);
    }
    const std::string target = (folder / name).string();
    // On failure the exception stops SaveList before it writes, so the damaged file is still in
    // its place.
    if (::rename(path.c_str(), target.c_str()) != 0)
        throw StorageError("cannot move the damaged " + path + " aside" + ErrnoText(errno));
    engine::Log::Warning("The damaged " + path + " was kept as " + target + ".");
    // The new file takes part in the sorting and counts toward the limit.
    kept.push_back(name);
    std::sort(kept.begin(), kept.end(), [&](const std::string& a, const std::string& b) {
        return KeptOrder(a, prefix.size()) < KeptOrder(b, prefix.size());
    });
    // Oldest first: with six files and a limit of four, the first two would go. Adding on the left
    // avoids subtracting below zero in unsigned arithmetic when there are fewer files than the
    // limit. A failed removal is ignored.
    for (size_t i = 0; i + TavloStorageManager::KeptDamagedFiles < kept.size(); ++i) fs::remove(folder / kept[i], ec);
}

}  // namespace

// These names form the file names, the cache keys and the backup keys, so changing one would cut
// off the data already saved under it.
std::string_view ToString(TavloStorageFilename filename) {
    switch (filename) {
        case TavloStorageFilename::Main_Data: return "Main_Data";
        case TavloStorageFilename::Settings_Data: return "Settings_Data";
    }
    return "Unknown_Data";
}

std::string_view ToString(FileCondition condition) {
    switch (condition) {
        case FileCondition::Absent: return "Absent";
        case FileCondition::Readable: return "Readable";
        case FileCondition::Damaged: return "Damaged";
        case FileCondition::Unreachable: return "Unreachable";
    }
    return "Unknown";
}

std::string_view ToString(SaveState state) {
    switch (state) {
        case SaveState::MainFailed: return "MainFailed";
        case SaveState::BackupFailed: return "BackupFailed";
        case SaveState::MainAndBackupFailed: return "MainAndBackupFailed";
    }
    return "Unknown";
}

std::string TavloStorageManager::ToPath(TavloStorageFilename filename) {
    return engine::Application::persistentDataPath() + "/" + std::string(ToString(filename)) +
           std::string(FileExtension);
}

// For the tag "a" of Main_Data the key is "Main_Data?tag=a", so the same tag in both files does
// not collide.
std::string TavloStorageManager::BackupKey(TavloStorageFilename filename, std::string_view tag) {
    return std::string(ToString(filename)) + "?tag=" + std::string(tag);
}

std::string TavloStorageManager::PreferencesPath() {
    return engine::Application::persistentDataPath() + "/PlayerPrefs.sqlite";
}

void TavloStorageManager::SetDiskSync(bool sync) {
    DiskSync() = sync;
    engine::PlayerPrefs::SetDurable(sync);
}

// Writes an object whose "target" array holds one object per data set, in list order;
// DeserializeList reads the same shape.
std::string TavloStorageManager::SerializeList(const std::vector<DataSet>& list) {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const DataSet& d : list) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        o["tag"] = d.tag;
        o["data"] = d.data;
        arr.push_back(std::move(o));
    }
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["target"] = std::move(arr);
    return json_values::Dump(root);
}

// A missing or null "target" is an empty list, and a missing or null "tag" or "data" leaves that
// field at its default. A wrong type for the root, the array or an item is a FormatError, which
// LoadList records as Damaged.
std::vector<TavloStorageManager::DataSet> TavloStorageManager::DeserializeList(std::string_view json) {
    auto root = json_values::Parse(json);
    if (!root.is_object()) throw FormatError("a storage file must hold a JSON object");
    std::vector<DataSet> list;
    auto it = root.find("target");
    if (it == root.end() || it->is_null()) return list;
    if (!it->is_array()) throw FormatError("\"target\" of a storage file is not an array");
    for (const auto& item : *it) {
        if (!item.is_object()) throw FormatError("a data set of a storage file is not an object");
        DataSet d;
        auto text = [&](const char* name, std::string& out) {
            auto m = item.find(name);
            if (m == item.end() || m->is_null()) return;
            out = json_values::FromJson<std::string>(*m);
        };
        text("tag", d.tag);
        text("data", d.data);
        list.push_back(std::move(d));
    }
    return list;
}

void TavloStorageManager::LogFailedSave(TavloStorageFilename filename, std::string_view tag, const char* why) {
    engine::Log::Warning("Could not store " + std::string(tag) + " in " + std::string(ToString(filename)) + " (" + why +
                         "); it holds for this run only.");
}

std::vector<TavloStorageManager::DataSet>& TavloStorageManager::GetDataSetList(TavloStorageFilename filename) {
    auto& cache = Cache();
    std::string_view key = ToString(filename);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    try {
        auto list = LoadList(filename);
        return cache.emplace(std::string(key), std::move(list)).first->second;
    } catch (const DataError& e) {
        // From now on the damaged file counts as empty; the next save replaces it.
        auto& empty = cache.emplace(std::string(key), std::vector<DataSet>{}).first->second;
        if (filename != TavloStorageFilename::Settings_Data) throw;
        engine::Log::Warning(std::string("Storage: the settings cannot be read (") + e.what() +
                             "); they count as their defaults until the next settings save replaces the file");
        return empty;
    }
}

const TavloStorageManager::DataSet* TavloStorageManager::LoadDataSet(TavloStorageFilename filename,
                                                                     std::string_view tag) {
    for (const DataSet& d : GetDataSetList(filename))
        if (d.tag == tag) return &d;
    return nullptr;
}

void TavloStorageManager::SaveList(TavloStorageFilename filename, const std::vector<DataSet>& list) {
    const std::string path = ToPath(filename);
    RefuseWhenReadOnly(path);
    if (filename == TavloStorageFilename::Main_Data && Condition(filename) == FileCondition::Damaged)
        MoveAsideDamaged(path);
    WriteFile(path, SerializeList(list));
    St().conditions[filename] = FileCondition::Readable;
}

std::vector<TavloStorageManager::DataSet> TavloStorageManager::LoadList(TavloStorageFilename filename) {
    const std::string path = ToPath(filename);
    // A reference into the map, so each outcome below is recorded for Condition before the
    // function returns or throws.
    FileCondition& condition = St().conditions[filename];
    struct stat info {};
    int probe = Probe(path, info);
    if (probe == ENOENT) {
        condition = FileCondition::Absent;
        return {};
    }
    try {
        // Thrown inside the try so that the handler below records it as Unreachable.
        if (probe != 0) throw StorageError("cannot read " + path + ErrnoText(probe));
        auto list = DeserializeList(ReadFile(path));
        condition = FileCondition::Readable;
        return list;
    } catch (const FormatError&) {
        // The file was read but its content is no valid storage file. This handler has to stand
        // before the more general one, which would otherwise catch the same error.
        condition = FileCondition::Damaged;
        throw;
    } catch (const DataError&) {
        // The content was never judged, so the file may still be intact and is not called damaged.
        condition = FileCondition::Unreachable;
        throw;
    }
}

bool TavloStorageManager::Exists(TavloStorageFilename filename, std::string_view tag) {
    // Goes through the cache, so the first call may load the file and throw for Main_Data.
    return LoadDataSet(filename, tag) != nullptr;
}

bool TavloStorageManager::Exists(TavloStorageFilename filename) {
    std::error_code ec;
    // Asks the disk alone: neither the cache nor the content counts, and a path that cannot be
    // looked at gives false.
    return std::filesystem::is_regular_file(ToPath(filename), ec);
}

void TavloStorageManager::Remove(TavloStorageFilename filename, std::string_view tag) {
    auto& list = GetDataSetList(filename);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->tag == tag) {
            // Erasing invalidates the iterator, so the function returns from here. Only the first
            // match goes, and an unknown tag causes no write.
            list.erase(it);
            SaveList(filename, list);
            return;
        }
}

void TavloStorageManager::SaveBackup(TavloStorageFilename filename, std::string_view tag, const std::string& value) {
    SaveBackups(filename, {{std::string(tag), value}});
}

void TavloStorageManager::SaveBackups(TavloStorageFilename filename, const Texts& values) {
    RefuseWhenReadOnly("the backup copy");
    OpenPreferences();
    for (const auto& [tag, value] : values) engine::PlayerPrefs::SetString(BackupKey(filename, tag), value);
    if (!engine::PlayerPrefs::Save())
        throw StorageError("the backup copy cannot be written: " + engine::PlayerPrefs::LastError());
}

void TavloStorageManager::SaveTexts(TavloStorageFilename filename, const Texts& values) {
    auto& list = GetDataSetList(filename);
    for (const auto& [tag, value] : values) {
        // The tag is captured by name: the browser build's clang 14 cannot capture a structured binding.
        auto it = std::find_if(list.begin(), list.end(), [&name = tag](const DataSet& d) { return d.tag == name; });
        if (it != list.end())
            it->Save(tag, value);
        else
            list.push_back(DataSet::CreateInstance(tag, value));
    }
    SaveList(filename, list);
}

std::string TavloStorageManager::LoadBackup(TavloStorageFilename filename, std::string_view tag) {
    // No store and no such key both give an empty text; ExistsBackup tells them apart from a
    // stored empty value.
    if (!OpenPreferences()) return "";
    return engine::PlayerPrefs::GetString(BackupKey(filename, tag), "");
}

bool TavloStorageManager::ExistsBackup(TavloStorageFilename filename, std::string_view tag) {
    if (!OpenPreferences()) return false;
    return engine::PlayerPrefs::HasKey(BackupKey(filename, tag));
}

// The two channels are written independently: a failure of the main file is held back until the
// backup has been tried, then thrown again. When both fail, the caller gets the exception from
// SaveBackup.
void TavloStorageManager::SaveAndBackup(TavloStorageFilename filename, std::string_view tag, const std::string& value) {
    std::exception_ptr mainError;
    try {
        Save<std::string>(filename, tag, value);
    } catch (const DataError&) {
        mainError = std::current_exception();
    }
    SaveBackup(filename, tag, value);
    if (mainError) std::rethrow_exception(mainError);
}

// Reads the disk each time and leaves the cache and the recorded condition alone; a missing file
// throws.
std::string TavloStorageManager::LoadRawString(TavloStorageFilename filename) { return ReadFile(ToPath(filename)); }

// A list that is already cached does not see this text until Forget or Reset makes the next access
// read the file again.
void TavloStorageManager::SaveRawString(TavloStorageFilename filename, std::string_view text) {
    WriteFile(ToPath(filename), text);
}

// Forgets what was read, not how the store is used: the read-only mode, an open preference store
// and the snapshot folder remain.
void TavloStorageManager::Reset() {
    Cache().clear();
    St().conditions.clear();
    St().backup = FileCondition::Absent;
}

// Drops only the cached list, so the next access loads the file again and records its condition
// anew.
void TavloStorageManager::Forget(TavloStorageFilename filename) {
    auto& cache = Cache();
    if (auto it = cache.find(ToString(filename)); it != cache.end()) cache.erase(it);
}

void TavloStorageManager::MarkDamaged(TavloStorageFilename filename) {
    St().conditions[filename] = FileCondition::Damaged;
}

FileCondition TavloStorageManager::Condition(TavloStorageFilename filename) {
    auto it = St().conditions.find(filename);
    return it == St().conditions.end() ? FileCondition::Absent : it->second;
}

FileCondition TavloStorageManager::BackupCondition() { return St().backup; }

void TavloStorageManager::RemoveStaleTemporaries() {
    if (St().readOnly) return;
    for (TavloStorageFilename f : {TavloStorageFilename::Main_Data, TavloStorageFilename::Settings_Data}) {
        fs::path p(ToPath(f));
        // Matches only names that begin with a storage file's own name plus ".tmp.", so other
        // files in the folder stay.
        const std::string prefix = p.filename().string() + ".tmp.";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(p.parent_path(), ec))
            if (e.path().filename().string().rfind(prefix, 0) == 0) fs::remove(e.path(), ec);
    }
}

void TavloStorageManager::SetReadOnly(bool readOnly) {
    // Closed before the switch, so that the next access opens the right store for the new mode:
    // the real one or its snapshot.
    if (St().readOnly != readOnly) engine::PlayerPrefs::Close();
    St().readOnly = readOnly;
}

void TavloStorageManager::OpenPreferencesInBackground() {
    if (St().readOnly) return;
    const std::string path = PreferencesPath();
    // Only what OpenPreferences would go on to open: no file yet, or a file. Anything else (a
    // folder, what cannot be looked at) is left to it, which reports it as it always does.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 ? !S_ISREG(info.st_mode) : errno != ENOENT) return;
    MoveAsideForeignSideFiles(path);
    engine::PlayerPrefs::OpenInBackground(path);
}

void TavloStorageManager::Shutdown() {
    // The store is closed before its folder is deleted, because it may still have the snapshot's
    // files open.
    engine::PlayerPrefs::Close();
    if (!St().snapshotDir.empty()) {
        std::error_code ec;
        fs::remove_all(St().snapshotDir, ec);
        // An empty name makes a later OpenSnapshot create the folder again.
        St().snapshotDir.clear();
    }
}

}  // namespace zelvint
