#include "data/game_data_manager.h"

#include <memory>

#include "data/spreadsheet_data_manager.h"
#include "data/string_extensions.h"
#include "data/text_encryptor.h"
#include "engine/core/application.h"

namespace zelvint {
namespace {

std::unique_ptr<GameData>& Record() {
    static std::unique_ptr<GameData> record;
    return record;
}

GameDataManager::LoadStates& States() {
    static GameDataManager::LoadStates states;
    return states;
}

constexpr TavloStorageFilename kMain = TavloStorageFilename::Main_Data;
const std::string kTag(Const::GameDataTag);
// The position named in save reports; a literal of its own that happens to equal the tag.
const std::string kSavePosition = "GameData";

// The fixed shortening table of the stored text.
constexpr std::pair<std::string_view, std::string_view> kShortening[] = {
    {"KeyValueOfintint", "KVOii"},
    {"KeyValueOfintlong", "KVOil"},
    {"KeyValueOfintInfiniteFloat", "KVOiIF"},
};

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// A record whose maps cannot be rebuilt (a repeated key) counts as unreadable.
GameData CheckedRecord(GameData record) {
    GameData::ArrayToDictionary(record.watchedAdCountArray);
    GameData::ArrayToDictionary(record.flagArray);
    return record;
}

// Reads one copy: the presence test, then loading and converting it. The state says how far it got.
std::optional<GameData> ReadCopy(bool (*exists)(TavloStorageFilename, std::string_view),
                                 std::string (*load)(TavloStorageFilename, std::string_view), LoadState& state) {
    state = LoadState::NoFile;
    bool present = false;
    try {
        present = exists(kMain, kTag);
    } catch (const DataError&) {
        state = LoadState::ExistsClashed;
        return std::nullopt;
    }
    if (!present) return std::nullopt;
    try {
        std::optional<GameData> record = CheckedRecord(GameDataManager::StringToGameData(load(kMain, kTag)));
        state = LoadState::Succeeded;
        return record;
    } catch (const DataError&) {
        state = LoadState::DeserializeFailed;
        return std::nullopt;
    }
}

std::string LoadMain(TavloStorageFilename f, std::string_view tag) { return TavloStorageManager::Load<std::string>(f, tag); }

bool SameVersion(std::string_view app, const std::optional<std::string>& recorded) {
    if (!recorded) return false;
    try {
        return StringExtensions::CompareVersion(app, *recorded) == 0;
    } catch (const DataError&) {
        return false;  // a version text that does not parse is simply another version
    }
}

}  // namespace

GameData& GameDataManager::GameData() {
    if (!Record()) Record() = std::make_unique<zelvint::GameData>(LoadGameData());
    return *Record();
}

bool GameDataManager::IsLoaded() { return Record() != nullptr; }

void GameDataManager::Unload() { Record().reset(); }

GameDataManager::LoadStates GameDataManager::LastLoadStates() { return States(); }

void GameDataManager::Replace(zelvint::GameData record) { Record() = std::make_unique<zelvint::GameData>(std::move(record)); }

bool GameDataManager::ExistsGameData() {
    return TavloStorageManager::Exists(kMain, kTag) || TavloStorageManager::ExistsBackup(kMain, kTag);
}

std::string GameDataManager::ShortenXml(std::string xml) {
    for (auto [from, to] : kShortening) ReplaceAll(xml, from, to);
    return xml;
}

std::string GameDataManager::ExpandXml(std::string xml) {
    for (auto [to, from] : kShortening) ReplaceAll(xml, from, to);
    return xml;
}

std::string GameDataManager::GameDataToString(zelvint::GameData& data) {
    data.PreSerialize();
    return TextEncryptor::Encrypt(ShortenXml(StringExtensions::DataToXML(data, true)));
}

GameData GameDataManager::StringToGameData(std::string_view text) {
    return StringExtensions::XMLToData<zelvint::GameData>(ExpandXml(TextEncryptor::DecryptString(text)));
}

std::string GameDataManager::GetGameDataString() { return GameDataToString(GameData()); }

GameData GameDataManager::LoadGameData() {
    LoadState mainState = LoadState::NoFile;
    std::optional<zelvint::GameData> mainRecord = ReadCopy(&TavloStorageManager::Exists, &LoadMain, mainState);
    std::optional<zelvint::GameData> backupRecord = LoadGameDataBackup(mainState);
    States().main = mainState;

    std::optional<zelvint::GameData> chosen = mainState == LoadState::Succeeded ? std::move(mainRecord) : std::move(backupRecord);
    zelvint::GameData record = zelvint::GameData::CreateUninitialized();
    if (chosen) {
        record = std::move(*chosen);
        record.OnDeserialized();
    } else {
        record = CreateData();
    }

    const std::string& appVersion = engine::Application::version();
    if (!SameVersion(appVersion, record.lastPlayedVersion)) record.lastPlayedVersion = appVersion;

    // Skins that every player owns from the first start on. Without a skin sheet the game still
    // starts; the skins are added on a later start.
    try {
        for (const auto& row : SpreadsheetDataManager::Sheets().GetBaseDataList<AvatarData>(Const::AvatarDataSheet))
            if (row->Condition() == AcquisitionCondition::Included && !record.HasAvatar(*row)) record.AddAvatar(*row);
    } catch (const DataError&) {
    }
    return record;
}

std::optional<GameData> GameDataManager::LoadGameDataBackup(LoadState mainLoadState) {
    LoadState backupState = LoadState::NoFile;
    std::optional<zelvint::GameData> result =
        ReadCopy(&TavloStorageManager::ExistsBackup, &TavloStorageManager::LoadBackup, backupState);
    States().backup = backupState;
    if (backupState == LoadState::Succeeded && mainLoadState != LoadState::Succeeded)
        DataReports::DataLoadWarning({mainLoadState});
    if (mainLoadState != LoadState::Succeeded && backupState != LoadState::NoFile)
        DataReports::DataLoadWarning({mainLoadState, backupState});
    return result;
}

GameData GameDataManager::CreateData() {
    zelvint::GameData data;
    data.OnDeserialized();
    data.lastPlayedVersion = engine::Application::version();
    data.ReplaceMaxFlag(Const::FlagCategory::AddBrazier, 2);
    return data;
}

void GameDataManager::SaveGameData() {
    std::string text = GameDataToString(GameData());
    std::exception_ptr exceptionMain;
    std::exception_ptr exceptionBackup;
    try {
        TavloStorageManager::Save<std::string>(kMain, kTag, text);
    } catch (const DataError&) {
        exceptionMain = std::current_exception();
    }
    try {
        TavloStorageManager::SaveBackup(kMain, kTag, text);
    } catch (const DataError&) {
        exceptionBackup = std::current_exception();
    }
    if (!exceptionBackup && exceptionMain) DataReports::DataSaveWarning(kSavePosition, SaveState::MainFailed);
    if (exceptionBackup) {
        if (!exceptionMain) {
            DataReports::DataSaveWarning(kSavePosition, SaveState::BackupFailed);
        } else {
            DataReports::DataSaveWarning(kSavePosition, SaveState::MainAndBackupFailed);
            DataReports::ShowSaveFailedDialog(exceptionMain, exceptionBackup);
        }
    }
}

}  // namespace zelvint
