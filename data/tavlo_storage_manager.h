// The persistent store: tagged values in one JSON file per storage file, plus backup copies of
// single texts in the preference store under "<file>?tag=<tag>".
//
// File form: {"target":[{"tag":"Vibration","data":"{\"target\":[false]}"}, …]}. Each file is read
// once per process (until Reset) and then served from memory; every Save or Remove rewrites the
// whole file atomically (temporary file, sync, rename), so a crash never leaves half a file.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_error.h"
#include "data/serialization.h"

namespace zelvint {

enum class TavloStorageFilename { Main_Data = 0, Settings_Data = 1 };
std::string_view ToString(TavloStorageFilename filename);

// Reports of a failed save of a value kept in two copies.
enum class SaveState { MainFailed = 0, BackupFailed = 1, MainAndBackupFailed = 2 };
std::string_view ToString(SaveState state);

class TavloStorageManager {
public:
    static constexpr std::string_view FileExtension = ".tavlo";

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

    template <class T>
    static T Load(TavloStorageFilename filename, std::string_view tag) {
        const DataSet* d = LoadDataSet(filename, tag);
        if (!d) throw DataError("no value stored under tag " + std::string(tag) + " in " + std::string(ToString(filename)));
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

    static bool Exists(TavloStorageFilename filename, std::string_view tag);
    static bool Exists(TavloStorageFilename filename);
    static void Remove(TavloStorageFilename filename, std::string_view tag);

    static void SaveBackup(TavloStorageFilename filename, std::string_view tag, const std::string& value);
    static std::string LoadBackup(TavloStorageFilename filename, std::string_view tag);
    static bool ExistsBackup(TavloStorageFilename filename, std::string_view tag);
    static void SaveAndBackup(TavloStorageFilename filename, std::string_view tag, const std::string& value);

    static std::string LoadRawString(TavloStorageFilename filename);
    static void SaveRawString(TavloStorageFilename filename, std::string_view text);

    static void Reset();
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
    static std::vector<DataSet>& GetDataSetList(TavloStorageFilename filename);
    static const DataSet* LoadDataSet(TavloStorageFilename filename, std::string_view tag);
    static void SaveList(TavloStorageFilename filename, const std::vector<DataSet>& list);
    static std::vector<DataSet> LoadList(TavloStorageFilename filename);
};

}  // namespace zelvint
