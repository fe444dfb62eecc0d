#include "data/spreadsheet_data_manager.h"

#include "engine/core/reflection.h"

namespace zelvint {

MasterDataSheets& SpreadsheetDataManager::Sheets() {
    static MasterDataSheets sheets;
    return sheets;
}

SpreadsheetDataManager* SpreadsheetDataManager::Instance() {
    if (SingletonBehaviour::ExistsInstance()) return SingletonBehaviour::Instance();
    // Not attached to any object and never registered, so scenes still get their own instance.
    static SpreadsheetDataManager* detached = [] {
        auto* m = new SpreadsheetDataManager();
        Sheets().ReadDownloadDate();
        return m;
    }();
    return detached;
}

void SpreadsheetDataManager::Awake() {
    if (CheckInstance()) return;
    Sheets().ReadDownloadDate();
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::SpreadsheetDataManager, engine::Behaviour)
