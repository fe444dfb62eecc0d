// The one exception family of the data layer. Codecs, storage and the sheet reader raise these,
// and they are caught at three edges, never further up:
//   - GameDataManager, for the progress record: a copy that cannot be read becomes its load state
//     (and a new record when neither copy reads), a copy that cannot be written a save report;
//   - MasterDataSheets, for the master data: a sheet that cannot be read gives no rows and keeps
//     its reason (SheetError), and the play shows it (MasterDataNotice);
//   - the settings file (Settings_Data): TavloStorageManager::ReadSetting, the one reader of a
//     setting, never throws (a file that cannot be read is logged once and counts as empty, so
//     every setting reads as its default); one that cannot be stored is logged by
//     TavloStorageManager::TrySave.
#pragma once

#include <stdexcept>
#include <string>

namespace zelvint {

class DataError : public std::runtime_error {
public:
    explicit DataError(const std::string& what) : std::runtime_error(what) {}
};

// A storage file or the backup channel could not be read or written.
class StorageError : public DataError {
public:
    explicit StorageError(const std::string& what) : DataError(what) {}
};

// Text that does not have the form it must have (envelope, XML, JSON, numbers).
class FormatError : public DataError {
public:
    explicit FormatError(const std::string& what) : DataError(what) {}
};

}  // namespace zelvint
