/*
 * Keeps one process-wide set of callbacks and passes each report on to its callback, doing nothing
 * when that callback is empty. Nothing is queued, so receivers installed later do not get reports
 * raised before them.
 */
#include "data/data_reports.h"

namespace zelvint {
namespace {
// Built at the first call, so even a report raised during static initialization finds a
// constructed set with empty functions.
DataReports::Receivers& R() {
    static DataReports::Receivers r;
    return r;
}
}  // namespace

std::string_view ToString(LoadState state) {
    switch (state) {
        case LoadState::NoFile: return "NoFile";
        case LoadState::ExistsClashed: return "ExistsClashed";
        case LoadState::DeserializeFailed: return "DeserializeFailed";
        case LoadState::Old: return "Old";
        case LoadState::Succeeded: return "Succeeded";
    }
    return "Unknown";
}

void DataReports::SetReceivers(Receivers receivers) { R() = std::move(receivers); }
const DataReports::Receivers& DataReports::Current() { return R(); }

void DataReports::DataLoadWarning(const std::vector<LoadState>& loadStates) {
    if (R().dataLoadWarning) R().dataLoadWarning(loadStates);
}
void DataReports::DataSaveWarning(const std::string& position, SaveState saveState) {
    if (R().dataSaveWarning) R().dataSaveWarning(position, saveState);
}
void DataReports::ShowSaveFailedDialog(std::exception_ptr exceptionMain, std::exception_ptr exceptionBackup) {
    if (R().showSaveFailedDialog) R().showSaveFailedDialog(exceptionMain, exceptionBackup);
}

std::string DataReports::Message(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined, so the empty case has to leave first.
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace zelvint
