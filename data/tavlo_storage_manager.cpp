#include "data/tavlo_storage_manager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/application.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"

namespace zelvint {
namespace {

std::map<std::string, std::vector<TavloStorageManager::DataSet>, std::less<>>& Cache() {
    static std::map<std::string, std::vector<TavloStorageManager::DataSet>, std::less<>> dataSetDictionary;
    return dataSetDictionary;
}

bool& DiskSync() {
    static bool sync = true;
    return sync;
}

void OpenPreferences() {
    if (!engine::PlayerPrefs::Open(TavloStorageManager::PreferencesPath()))
        throw StorageError("the backup channel is unusable: the preference store cannot be opened: " +
                           engine::PlayerPrefs::LastError());
}

void WriteFile(const std::string& path, std::string_view text) {
    errno = 0;
    if (!engine::WriteFileAtomically(path, text, DiskSync()))
        throw StorageError("cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string()));
}

std::string ReadFile(const std::string& path) {
    auto bytes = engine::ReadFileBytes(path);
    if (!bytes) throw StorageError("cannot read " + path);
    if (bytes->compare(0, 3, "\xEF\xBB\xBF") == 0) bytes->erase(0, 3);
    return std::move(*bytes);
}

// A process killed in the middle of a save leaves its temporary file beside the real one.
void RemoveStaleTemporaries(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p(path);
    std::string prefix = p.filename().string() + ".tmp.";
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(e.path(), ec);
}

}  // namespace

std::string_view ToString(TavloStorageFilename filename) {
    switch (filename) {
        case TavloStorageFilename::Main_Data: return "Main_Data";
        case TavloStorageFilename::Settings_Data: return "Settings_Data";
    }
    return "Unknown_Data";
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
    return engine::Application::persistentDataPath() + "/" + std::string(ToString(filename)) + std::string(FileExtension);
}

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

std::vector<TavloStorageManager::DataSet>& TavloStorageManager::GetDataSetList(TavloStorageFilename filename) {
    auto& cache = Cache();
    std::string_view key = ToString(filename);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    RemoveStaleTemporaries(ToPath(filename));
    try {
        auto list = Exists(filename) ? LoadList(filename) : std::vector<DataSet>{};
        return cache.emplace(std::string(key), std::move(list)).first->second;
    } catch (const DataError&) {
        // From now on the damaged file counts as empty; the next save replaces it.
        auto& empty = cache.emplace(std::string(key), std::vector<DataSet>{}).first->second;
        if (filename == TavloStorageFilename::Settings_Data) return empty;
        throw;
    }
}

const TavloStorageManager::DataSet* TavloStorageManager::LoadDataSet(TavloStorageFilename filename, std::string_view tag) {
    for (const DataSet& d : GetDataSetList(filename))
        if (d.tag == tag) return &d;
    return nullptr;
}

void TavloStorageManager::SaveList(TavloStorageFilename filename, const std::vector<DataSet>& list) {
    WriteFile(ToPath(filename), SerializeList(list));
}

std::vector<TavloStorageManager::DataSet> TavloStorageManager::LoadList(TavloStorageFilename filename) {
    return DeserializeList(ReadFile(ToPath(filename)));
}

bool TavloStorageManager::Exists(TavloStorageFilename filename, std::string_view tag) {
    return LoadDataSet(filename, tag) != nullptr;
}

bool TavloStorageManager::Exists(TavloStorageFilename filename) {
    std::error_code ec;
    return std::filesystem::is_regular_file(ToPath(filename), ec);
}

void TavloStorageManager::Remove(TavloStorageFilename filename, std::string_view tag) {
    auto& list = GetDataSetList(filename);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->tag == tag) {
            list.erase(it);
            SaveList(filename, list);
            return;
        }
}

void TavloStorageManager::SaveBackup(TavloStorageFilename filename, std::string_view tag, const std::string& value) {
    OpenPreferences();
    engine::PlayerPrefs::SetString(BackupKey(filename, tag), value);
    if (!engine::PlayerPrefs::Save())
        throw StorageError("the backup copy cannot be written: " + engine::PlayerPrefs::LastError());
}

std::string TavloStorageManager::LoadBackup(TavloStorageFilename filename, std::string_view tag) {
    OpenPreferences();
    return engine::PlayerPrefs::GetString(BackupKey(filename, tag), "");
}

bool TavloStorageManager::ExistsBackup(TavloStorageFilename filename, std::string_view tag) {
    OpenPreferences();
    return engine::PlayerPrefs::HasKey(BackupKey(filename, tag));
}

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

std::string TavloStorageManager::LoadRawString(TavloStorageFilename filename) { return ReadFile(ToPath(filename)); }

void TavloStorageManager::SaveRawString(TavloStorageFilename filename, std::string_view text) {
    WriteFile(ToPath(filename), text);
}

void TavloStorageManager::Reset() { Cache().clear(); }

}  // namespace zelvint
