#include "data/spreadsheet_data_manager.h"

namespace zelvint {

MasterDataSheets& SpreadsheetDataManager::Sheets() {
    static MasterDataSheets sheets;
    return sheets;
}

SpreadsheetDataManager* SpreadsheetDataManager::Instance() {
    static SpreadsheetDataManager instance = [] {
        SpreadsheetDataManager m;
        m.Awake();
        return m;
    }();
    return &instance;
}

void SpreadsheetDataManager::Awake() { Sheets().ReadDownloadDate(); }

}  // namespace zelvint
