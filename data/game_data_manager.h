// Owner of the one progress record: loads it on first use from the main storage file or the
// backup copy (or creates it), and saves it, encrypted, into both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/data_reports.h"
#include "data/game_data.h"

namespace zelvint {

class GameDataManager {
public:
    using LoadState = zelvint::LoadState;

    // The record, loaded on first use; every caller gets the same object.
    static zelvint::GameData& GameData();
    static bool IsLoaded();
    static bool ExistsGameData();
    // Writes both copies; no storage error leaves it (failures are reported instead).
    static void SaveGameData();
    // What the last save could not write: nothing when both copies were written (or none was
    // tried yet).
    static std::optional<SaveState> LastSaveFailure();
    static std::string GetGameDataString();

    static std::string GameDataToString(zelvint::GameData& data);
    static zelvint::GameData StringToGameData(std::string_view text);
    // The record's XML before shortening and encryption (the data tool shows it).
    static std::string ShortenXml(std::string xml);
    static std::string ExpandXml(std::string xml);

    static zelvint::GameData LoadGameData();
    static std::optional<zelvint::GameData> LoadGameDataBackup(LoadState mainLoadState);
    static zelvint::GameData CreateData();

    // What the last LoadGameData found of each copy.
    struct LoadStates {
        LoadState main = LoadState::NoFile;
        LoadState backup = LoadState::NoFile;
    };
    static LoadStates LastLoadStates();
    // Makes this the record (the data tool's "record new").
    static void Replace(zelvint::GameData record);

    // Forgets the record so that the next use loads it again (tests and the data tool).
    static void Unload();
};

}  // namespace zelvint
