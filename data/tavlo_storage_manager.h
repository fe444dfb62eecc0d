// The persistent store: tagged values in one JSON file per storage file, plus backup copies of
// single texts in the preference store under "<file>?tag=<tag>".
//
// File form: {"target":[{"tag":"Vibration","data":"{\"target\":[false]}"}, …]}. Each file is read
// once per process (until Reset) and then served from memory; every Save or Remove rewrites the
// whole file atomically (temporary file, sync, rename), so a crash never leaves half a file.
//
// What the last read of each copy found is kept (Condition, BackupCondition), so the record's owner
// can tell a copy that was read and found unreadable from one that could not be reached. A file
// larger than MaxFileBytes is damaged and never read whole. A main file found damaged is moved
// aside ("Main_Data.tavlo.damaged-<UTC time>", the last KeptDamagedFiles kept) before the first
// save replaces it. Temporary files of interrupted saves are removed only by the holder of the
// data folder's lock (RemoveStaleTemporaries), never by a mere reader.
#pragma once

#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/data_error.h"
#include "data/serialization.h"

namespace zelvint {

enum class TavloStorageFilename { Main_Data = 0, Settings_Data = 1 };
std::string_view ToString(TavloStorageFilename filename);

// Reports of a failed save of a value kept in two copies.
enum class SaveState { MainFailed = 0, BackupFailed = 1, MainAndBackupFailed = 2 };
std::string_view ToString(SaveState state);

// What the last attempt to read a copy found.
enum class FileCondition {
    Absent = 0,       // nothing there that could hold a value (no file, or not a regular file)
    Readable = 1,     // read and parsed
    Damaged = 2,      // read and found unreadable (not JSON, not a storage file, too large)
    Unreachable = 3,  // there, but it could not be read (permissions, locked, input/output error)
};
std::string_view ToString(FileCondition condition);

class TavloStorageManager {
public:
    static constexpr std::string_view FileExtension = ".tavlo";
    // A storage file is a few kilobytes; anything past this is damage, not a record.
    static constexpr long long MaxFileBytes = 16LL * 1024 * 1024;
    static constexpr int KeptDamagedFiles = 3;

    struct DataSet {
        std::string tag;
        std::string data;  // JSON text of a Serialization<T> with exactly one item

        template <class T>
        static DataSet CreateInstance(std::string_view tag, const T& value) {
            DataSet d;
            d.Save(tag, value);
            return d;
        }
        template <class T>
        void Save(std::string_view newTag, const T& value) {
            std::string text = Serialization<T>(std::vector<T>{value}).ToJson();
            tag = std::string(newTag);
            data = std::move(text);
        }
        template <class T>
        T Load() const {
            auto list = Serialization<T>::FromJson(data).target;
            if (list.empty()) throw FormatError("the stored value of tag " + tag + " is empty");
            return list.front();
        }
    };

    // T is bool, int, float or std::string.
    template <class T>
    static void Save(TavloStorageFilename filename, std::string_view tag, const T& value) {
        auto& list = GetDataSetList(filename);
        bool found = false;
        for (DataSet& d : list)
            if (d.tag == tag) {
                d.Save(tag, value);
                found = true;
                break;
            }
        if (!found) list.push_back(DataSet::CreateInstance(tag, value));
        SaveList(filename, list);
    }
    static void Save(TavloStorageFilename filename, std::string_view tag, const char* value) {
        Save<std::string>(filename, tag, std::string(value));
    }

    // The writer of single settings: a value that cannot be stored (a full disk, the file made a
    // folder) is logged and the caller goes on, the value holding for this run. Nothing leaves it.
    template <class T>
    static bool TrySave(TavloStorageFilename filename, std::string_view tag, const T& value) {
        try {
            Save<T>(filename, tag, value);
            return true;
        } catch (const std::exception& e) {
            LogFailedSave(filename, tag, e.what());
            return false;
        }
    }

    template <class T>
    static T Load(TavloStorageFilename filename, std::string_view tag) {
        const DataSet* d = LoadDataSet(filename, tag);
        if (!d)
            throw DataError("no value stored under tag " + std::string(tag) + " in " + std::string(ToString(filename)));
        return d->Load<T>();
    }

    // The stored value, or the default when the tag is absent or its value does not read as T.
    template <class T>
    static T LoadOrDefault(TavloStorageFilename filename, std::string_view tag, const T& defaultValue) {
        if (!Exists(filename, tag)) return defaultValue;
        try {
            return Load<T>(filename, tag);
        } catch (const FormatError&) {
            return defaultValue;
        }
    }
    static std::string LoadOrDefault(TavloStorageFilename filename, std::string_view tag, const char* defaultValue) {
        return LoadOrDefault<std::string>(filename, tag, std::string(defaultValue));
    }

    // The one reader of the player's settings (Settings_Data): the value under the tag, or the
    // default when it is absent or does not read as T. It never throws: a settings file that
    // cannot be read is logged once, when it is first read, and counts as empty until the next
    // settings save replaces it. Every setting is read through here.
    template <class T>
    static T ReadSetting(std::string_view tag, const T& defaultValue) {
        return LoadOrDefault<T>(TavloStorageFilename::Settings_Data, tag, defaultValue);
    }

    static bool Exists(TavloStorageFilename filename, std::string_view tag);
    static bool Exists(TavloStorageFilename filename);
    static void Remove(TavloStorageFilename filename, std::string_view tag);

    static void SaveBackup(TavloStorageFilename filename, std::string_view tag, const std::string& value);
    // Several texts stored with one write of the file (or one commit of the backup channel): all
    // of them, or none.
    using Texts = std::vector<std::pair<std::string, std::string>>;  // tag, text
    static void SaveTexts(TavloStorageFilename filename, const Texts& values);
    static void SaveBackups(TavloStorageFilename filename, const Texts& values);
    static std::string LoadBackup(TavloStorageFilename filename, std::string_view tag);
    static bool ExistsBackup(TavloStorageFilename filename, std::string_view tag);
    static void SaveAndBackup(TavloStorageFilename filename, std::string_view tag, const std::string& value);

    static std::string LoadRawString(TavloStorageFilename filename);
    static void SaveRawString(TavloStorageFilename filename, std::string_view text);

    static void Reset();
    // Drops one file's cached list, so that its next use reads the file again.
    static void Forget(TavloStorageFilename filename);
    // Marks a file whose content the caller found unreadable (a record that does not decode), so
    // that the save replacing it moves it aside first.
    static void MarkDamaged(TavloStorageFilename filename);
    // What the last read of the file found; Absent before any.
    static FileCondition Condition(TavloStorageFilename filename);
    // What the last opening of the backup channel found: Absent when the preference store does
    // not exist (or is not a file), Damaged when it was damaged and replaced, Unreachable when it
    // exists and could not be opened (locked, no permission), else Readable.
    static FileCondition BackupCondition();
    // Removes "<file>.tmp.<pid>" files that interrupted saves left in the data folder. Only the
    // holder of the data folder's lock may call it: another process's save may be under way.
    static void RemoveStaleTemporaries();
    // Read-only: nothing is written, moved, created or deleted in the data folder; the backup
    // channel reads a private copy of the preference store (the data tool's "record show").
    static void SetReadOnly(bool readOnly);
    // Starts opening the preference store on another thread, for the first use of the backup channel
    // to take over (the open costs milliseconds the first frame should not wait for). Not in
    // read-only mode, and only when the store is absent or a file. Only the holder of the data
    // folder's lock may call it.
    static void OpenPreferencesInBackground();
    // Closes the preference store, folding its write-ahead log into the database file (normal exit).
    static void Shutdown();
    static std::string ToPath(TavloStorageFilename filename);
    static std::string BackupKey(TavloStorageFilename filename, std::string_view tag);
    // The preference store file that holds the backup channel, in the data folder.
    static std::string PreferencesPath();

    // false drops the disk sync of file writes and commits (benchmarks only).
    static void SetDiskSync(bool sync);

    // The JSON text of a whole storage file's list, and its reader (also the fuzzed loader).
    static std::string SerializeList(const std::vector<DataSet>& list);
    static std::vector<DataSet> DeserializeList(std::string_view json);

private:
    static void LogFailedSave(TavloStorageFilename filename, std::string_view tag, const char* why);
    static std::vector<DataSet>& GetDataSetList(TavloStorageFilename filename);
    static const DataSet* LoadDataSet(TavloStorageFilename filename, std::string_view tag);
    static void SaveList(TavloStorageFilename filename, const std::vector<DataSet>& list);
    static std::vector<DataSet> LoadList(TavloStorageFilename filename);
};

}  // namespace zelvint
