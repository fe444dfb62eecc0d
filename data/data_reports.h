// Where the data layer's reports about the progress record go: the analytics warnings about the
// record's copies and the dialog shown when neither copy could be saved. The game installs the
// real receivers at start (the analytics service and the save-failed dialog); until then (and in
// tests that install nothing) the reports are dropped. Master data reports nothing here: a sheet
// that cannot be read is logged once by MasterDataSheets, which keeps the reason for the screen.
//
// What raises them (GameDataManager):
// - dataLoadWarning, while the record loads (once per process): [main state] when the main copy
//   failed and the backup loaded, and [main state, backup state] when the main copy failed and a
//   backup was there (loaded or not). A damaged preference store counts as a backup that failed to
//   read (DeserializeFailed), not as a missing one.
// - dataSaveWarning, at a save whose outcome differs from the last reported one: the first failed
//   save, and a failure of another kind (MainFailed, BackupFailed, MainAndBackupFailed). Repeated
//   saves failing the same way are not reported again; a good save ends the streak (it is logged)
//   and the next failure is reported anew. Every failure is also logged with both errors. The
//   record stays in memory and every later save tries both copies again.
// - showSaveFailedDialog, with the two errors, whenever dataSaveWarning reports
//   MainAndBackupFailed: nothing of the progress could be saved. This includes a run on a new
//   record made while a copy could not be read (for example a locked preference store beside an
//   undecodable main file): that record is not saved over the copy that may hold the progress, so
//   each save counts as failed on both sides until the copy has been read again.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/tavlo_storage_manager.h"

namespace zelvint {

// Outcome of reading one copy of the record.
enum class LoadState { NoFile = 0, ExistsClashed = 1, DeserializeFailed = 2, Old = 3, Succeeded = 4 };
std::string_view ToString(LoadState state);

class DataReports {
public:
    struct Receivers {
        std::function<void(const std::vector<LoadState>& loadStates)> dataLoadWarning;
        std::function<void(const std::string& position, SaveState saveState)> dataSaveWarning;
        std::function<void(std::exception_ptr exceptionMain, std::exception_ptr exceptionBackup)> showSaveFailedDialog;
    };

    // Replaces every receiver; an empty function drops that report.
    static void SetReceivers(Receivers receivers);
    static const Receivers& Current();

    static void DataLoadWarning(const std::vector<LoadState>& loadStates);
    static void DataSaveWarning(const std::string& position, SaveState saveState);
    static void ShowSaveFailedDialog(std::exception_ptr exceptionMain, std::exception_ptr exceptionBackup);

    // The message of a stored error, or "" for none.
    static std::string Message(const std::exception_ptr& error);
};

}  // namespace zelvint
