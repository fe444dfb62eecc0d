#include "data/game_data_manager.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "data/spreadsheet_data_manager.h"
#include "data/string_extensions.h"
#include "data/text_encryptor.h"
#include "engine/core/application.h"
#include "engine/io/log.h"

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
// Beside each copy of the record (its own tag in the main file, its own key in the preference
// store), outside the record: how many saves came before it. The clock can go back; this cannot.
const std::string kSequenceTag = "GameDataSaveSequence";
// The position named in save reports; a literal of its own that happens to equal the tag.
const std::string kSavePosition = "GameData";

// The fixed shortening table of the stored text.
constexpr std::pair<std::string_view, std::string_view> kShortening[] = {
    {"KeyValueOfintint", "KVOii"},
    {"KeyValueOfintlong", "KVOil"},
    {"KeyValueOfintInfiniteFloat", "KVOiIF"},
};

// Into a new string in one pass: replacing in place moved the whole tail at every match, which
// made a record of a few hundred thousand entries take a minute.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    size_t p = s.find(from);
    if (p == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    size_t done = 0;
    for (; p != std::string::npos; p = s.find(from, done)) {
        out.append(s, done, p - done);
        out.append(to);
        done = p + from.size();
    }
    out.append(s, done, std::string::npos);
    s = std::move(out);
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

// A copy's save sequence; 0 when it has none (written by an older version) or it does not read.
int64_t ParseSequence(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoll(text);
}

int64_t MainSequence() {
    try {
        return ParseSequence(TavloStorageManager::LoadOrDefault<std::string>(kMain, kSequenceTag, std::string()));
    } catch (const DataError&) {
        return 0;
    }
}

int64_t BackupSequence() {
    try {
        return ParseSequence(TavloStorageManager::LoadBackup(kMain, kSequenceTag));
    } catch (const DataError&) {
        return 0;
    }
}

// A record read from one copy, with the save sequence kept beside it.
struct ReadRecord {
    GameData record;
    int64_t sequence = 0;
};

// Whether `a` was saved after `b`: the save sequence decides when both copies have one and they
// differ (a clock set back cannot mislead it); otherwise the later play time, as before there was one.
bool SavedLater(const ReadRecord& a, const ReadRecord& b) {
    if (a.sequence > 0 && b.sequence > 0 && a.sequence != b.sequence) return a.sequence > b.sequence;
    return a.record.lastPlayTime > b.record.lastPlayTime;
}

// The sequence the next save writes is one past the highest this process has seen.
int64_t& SaveSequence() {
    static int64_t sequence = 0;
    return sequence;
}

// Whether a copy may hold the player's progress although it could not be read now.
bool Unreachable(LoadState state, FileCondition condition) {
    return state == LoadState::ExistsClashed && condition == FileCondition::Unreachable;
}

// How this process may save the record.
struct Session {
    // The record is new while a copy could not be reached: that copy may hold the player's
    // progress, so nothing is written until it has been read (retried at every save).
    bool provisional = false;
    bool mainPending = false;
    bool backupPending = false;
    // A copy that could not be reached at start turned out to hold a record: it is kept, and the
    // new record of this process is never saved over it.
    bool heldBack = false;
    std::optional<SaveState> reported;  // the failure last reported; none after a good save
};

Session& Sess() {
    static Session session;
    return session;
}

std::string LoadMain(TavloStorageFilename f, std::string_view tag) {
    return TavloStorageManager::Load<std::string>(f, tag);
}

std::optional<GameData> ReadMain(LoadState& state) {
    std::optional<GameData> record = ReadCopy(&TavloStorageManager::Exists, &LoadMain, state);
    // A file that holds a record that does not decode is as unreadable as one that is not JSON.
    if (state == LoadState::DeserializeFailed) TavloStorageManager::MarkDamaged(kMain);
    // The title may have asked first (ExistsGameData); the file then counts as empty, but it is
    // still a copy that failed, not a missing one.
    const FileCondition condition = TavloStorageManager::Condition(kMain);
    if (state == LoadState::NoFile && (condition == FileCondition::Damaged || condition == FileCondition::Unreachable))
        state = LoadState::ExistsClashed;
    return record;
}

std::optional<GameData> ReadBackup(LoadState& state) {
    std::optional<GameData> record =
        ReadCopy(&TavloStorageManager::ExistsBackup, &TavloStorageManager::LoadBackup, state);
    // A damaged preference store is replaced by an empty one at once; what it held is a damaged
    // backup, not a missing one.
    if (TavloStorageManager::BackupCondition() == FileCondition::Damaged && state != LoadState::Succeeded)
        state = LoadState::DeserializeFailed;
    return record;
}

std::string Describe(const std::exception_ptr& error) { return error ? DataReports::Message(error) : "saved"; }

// Reads again the copies that could not be reached when a new record was made. A copy found to
// hold a record keeps it: the new record is never saved over the player's progress.
void RecheckUnreachableCopies() {
    Session& s = Sess();
    std::optional<GameData> found;
    if (s.mainPending) {
        TavloStorageManager::Forget(kMain);
        LoadState state = LoadState::NoFile;
        auto record = ReadMain(state);
        if (!Unreachable(state, TavloStorageManager::Condition(kMain))) s.mainPending = false;
        if (record) found = std::move(record);
    }
    if (s.backupPending) {
        LoadState state = LoadState::NoFile;
        auto record = ReadBackup(state);
        if (!Unreachable(state, TavloStorageManager::BackupCondition())) s.backupPending = false;
        if (record) {
            ReadRecord backup{std::move(*record), BackupSequence()};
            if (!found || SavedLater(backup, ReadRecord{*found, MainSequence()})) found = std::move(backup.record);
        }
    }
    if (found) {
        s.provisional = false;
        s.heldBack = true;
        engine::Log::Warning("The progress record could be read again (stage " + std::to_string(found->stage) +
                             "); it is kept and loads at the next start. The new record of this run is not saved.");
    } else if (!s.mainPending && !s.backupPending) {
        s.provisional = false;
        engine::Log::Info(
            "Both copies of the progress record can be reached again and hold none; the new record is saved.");
    }
}

// Reports a save's outcome once: a failure when it first happens or changes, and a recovery.
void ReportSave(const std::exception_ptr& exceptionMain, const std::exception_ptr& exceptionBackup) {
    std::optional<SaveState> outcome;
    if (exceptionMain && exceptionBackup)
        outcome = SaveState::MainAndBackupFailed;
    else if (exceptionMain)
        outcome = SaveState::MainFailed;
    else if (exceptionBackup)
        outcome = SaveState::BackupFailed;
    Session& s = Sess();
    if (outcome == s.reported) return;
    const bool recovered = !outcome && s.reported;
    s.reported = outcome;
    if (recovered) {
        engine::Log::Info("The progress record is saved again.");
        return;
    }
    engine::Log::Warning("The progress record could not be saved (" + std::string(ToString(*outcome)) +
                         "); it is kept in memory and saved again at the next save. Main file: " +
                         Describe(exceptionMain) + ". Backup copy: " + Describe(exceptionBackup) + ".");
    DataReports::DataSaveWarning(kSavePosition, *outcome);
    if (*outcome == SaveState::MainAndBackupFailed) DataReports::ShowSaveFailedDialog(exceptionMain, exceptionBackup);
}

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

void GameDataManager::Unload() {
    Record().reset();
    Sess() = {};
    SaveSequence() = 0;
}

GameDataManager::LoadStates GameDataManager::LastLoadStates() { return States(); }

void GameDataManager::Replace(zelvint::GameData record) {
    Record() = std::make_unique<zelvint::GameData>(std::move(record));
    Sess() = {};
}

bool GameDataManager::ExistsGameData() {
    // A copy that cannot be tested counts as absent: the question only decides what is shown.
    auto present = [](bool (*exists)(TavloStorageFilename, std::string_view)) {
        try {
            return exists(kMain, kTag);
        } catch (const DataError&) {
            return false;
        }
    };
    return present(&TavloStorageManager::Exists) || present(&TavloStorageManager::ExistsBackup);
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
    Sess() = {};
    LoadState mainState = LoadState::NoFile;
    std::optional<zelvint::GameData> mainRecord = ReadMain(mainState);
    std::optional<zelvint::GameData> backupRecord = LoadGameDataBackup(mainState);
    States().main = mainState;

    // The next save goes past every copy's sequence, also one whose record did not read.
    const int64_t mainSequence = MainSequence();
    const int64_t backupSequence = BackupSequence();
    SaveSequence() = std::max({SaveSequence(), mainSequence, backupSequence});

    // When both copies load, the one saved later wins (a failed write of the main file leaves it
    // older than the backup); on a tie the main copy.
    std::optional<zelvint::GameData> chosen;
    if (mainRecord && backupRecord &&
        SavedLater(ReadRecord{*backupRecord, backupSequence}, ReadRecord{*mainRecord, mainSequence})) {
        engine::Log::Warning("The main file holds an older progress record (stage " +
                             std::to_string(mainRecord->stage) + ") than the backup copy (stage " +
                             std::to_string(backupRecord->stage) + "); the backup copy is used.");
        chosen = std::move(backupRecord);
    } else {
        chosen = mainRecord ? std::move(mainRecord) : std::move(backupRecord);
    }
    zelvint::GameData record = zelvint::GameData::CreateUninitialized();
    if (chosen) {
        record = std::move(*chosen);
        record.OnDeserialized();
    } else {
        record = CreateData();
        Session& s = Sess();
        s.mainPending = Unreachable(mainState, TavloStorageManager::Condition(kMain));
        s.backupPending = Unreachable(States().backup, TavloStorageManager::BackupCondition());
        s.provisional = s.mainPending || s.backupPending;
        if (s.provisional)
            engine::Log::Warning(std::string("A copy of the progress record could not be read (main file: ") +
                                 std::string(ToString(mainState)) +
                                 ", backup copy: " + std::string(ToString(States().backup)) +
                                 "). The game plays on a new record, which is not saved over the copy that "
                                 "may hold the progress; it is tried again at every save.");
    }

    const std::string& appVersion = engine::Application::version();
    if (!SameVersion(appVersion, record.lastPlayedVersion)) record.lastPlayedVersion = appVersion;

    // Skins that every player owns from the first start on. Without a skin sheet (no rows: the
    // sheets log why) the game still starts; the skins are added on a later start.
    for (const auto& row : SpreadsheetDataManager::Sheets().GetBaseDataList<AvatarData>(Const::AvatarDataSheet))
        if (row->Condition() == AcquisitionCondition::Included && !record.HasAvatar(*row)) record.AddAvatar(*row);
    return record;
}

std::optional<GameData> GameDataManager::LoadGameDataBackup(LoadState mainLoadState) {
    LoadState backupState = LoadState::NoFile;
    std::optional<zelvint::GameData> result = ReadBackup(backupState);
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

std::optional<SaveState> GameDataManager::LastSaveFailure() { return Sess().reported; }

void GameDataManager::SaveGameData() {
    std::string text = GameDataToString(GameData());
    Session& s = Sess();
    if (s.provisional) RecheckUnreachableCopies();
    std::exception_ptr exceptionMain;
    std::exception_ptr exceptionBackup;
    if (s.provisional || s.heldBack) {
        const char* why = s.heldBack ? "not saved: the progress record found again is kept"
                                     : "not saved: a copy that may hold the progress record cannot be read";
        exceptionMain = exceptionBackup = std::make_exception_ptr(StorageError(why));
    } else {
        // Each copy is written with its sequence in one write, so the two always agree.
        const std::string sequence = std::to_string(++SaveSequence());
        const std::vector<std::pair<std::string, std::string>> values{{kTag, text}, {kSequenceTag, sequence}};
        try {
            TavloStorageManager::SaveTexts(kMain, values);
        } catch (const DataError&) {
            exceptionMain = std::current_exception();
        }
        try {
            TavloStorageManager::SaveBackups(kMain, values);
        } catch (const DataError&) {
            exceptionBackup = std::current_exception();
        }
    }
    ReportSave(exceptionMain, exceptionBackup);
}

}  // namespace zelvint
