// The scene-wide master-data service. The sheets themselves are held once for the process
// (MasterDataSheets), so every instance and every caller sees the same cached rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/master_data_sheets.h"
#include "foundation/singleton_behaviour.h"

namespace zelvint {

class SpreadsheetDataManager : public SingletonBehaviour<SpreadsheetDataManager> {
public:
    // The instance of the loaded scenes. Where no scene carries one (the data tool, or code that
    // runs before the boot scene), the process's own instance serves the same sheets, so master
    // data never depends on which scene happens to be loaded.
    static SpreadsheetDataManager* Instance();
    // The sheets every instance serves.
    static MasterDataSheets& Sheets();

    // Reads the download date (unless this is a duplicate that removes itself).
    void Awake() override;

    template <class T>
    std::vector<std::shared_ptr<const T>> GetBaseDataList(std::string_view worksheetName) {
        return Sheets().GetBaseDataList<T>(worksheetName);
    }
    bool ExistsDataList(std::string_view worksheetName) const { return Sheets().ExistsDataList(worksheetName); }
    template <class T>
    bool LoadAndCache(std::string_view worksheetName) {
        return Sheets().LoadAndCache<T>(worksheetName);
    }
    // Why the sheet could not be read; nothing when it loaded (see MasterDataSheets).
    std::optional<std::string> SheetError(std::string_view worksheetName) const {
        return Sheets().SheetError(worksheetName);
    }
    std::string LoadData(std::string_view assetName) { return Sheets().LoadData(assetName); }
    const std::optional<std::string>& DownloadDateString() const { return Sheets().DownloadDateString(); }
    // Empties the cache (tests, and the data tool between resource folders).
    void ClearCache() { Sheets().ClearCache(); }
};

}  // namespace zelvint
