// The master-data sheets: each sheet under "Data/" in the resource folder is decrypted, parsed and
// validated on its first request and kept; later requests copy the list of shared rows.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_helper.h"

namespace zelvint {

// The one boundary between the master data and the game: every sheet is decrypted, parsed and
// validated here when it first loads, and what goes wrong is caught here. Game code gets rows
// that cannot throw (a row's id lists were proven to parse), or an empty list when the sheet is
// unreadable, and asks SheetError for the reason when it must tell the player.
class MasterDataSheets {
public:
    static constexpr std::string_view DataFolder = "Data/";

    // Reads the download date; a missing or damaged date leaves it absent.
    void ReadDownloadDate();

    // The sheet's rows in sheet order; the rows are shared and must not be changed. Never throws:
    // a sheet that cannot be read (no asset, an envelope that does not decrypt, text that is not a
    // JSON array of rows, a row that does not validate) gives an empty list, is logged once with
    // its reason and is not cached, so a later request tries again.
    template <class T>
    std::vector<std::shared_ptr<const T>> GetBaseDataList(std::string_view worksheetName) {
        if (!ExistsDataList(worksheetName) && !LoadAndCache<T>(worksheetName)) return {};
        const RowArray& cached = dataDictionary.find(worksheetName)->second;
        if (cached.type != typeid(T)) {
            // A caller asking for the wrong row type is a bug of ours, not damaged data.
            ReportOnce(worksheetName, "holds rows of " + cached.className + ", not " + std::string(T::ClassName));
            return {};
        }
        std::vector<std::shared_ptr<const T>> out;
        out.reserve(cached.rows.size());
        for (const auto& row : cached.rows) out.push_back(std::static_pointer_cast<const T>(row));
        return out;
    }

    bool ExistsDataList(std::string_view worksheetName) const;

    // Reads, parses, validates and caches the sheet as rows of T; true once it is cached. False
    // when it cannot be read, with the reason kept for SheetError.
    template <class T>
    bool LoadAndCache(std::string_view worksheetName) {
        try {
            RowArray rows = ReadRows<T>(worksheetName);
            errors.erase(std::string(worksheetName));
            dataDictionary.insert_or_assign(std::string(worksheetName), std::move(rows));
        } catch (const DataError& e) {
            errors.insert_or_assign(std::string(worksheetName), e.what());
            ReportOnce(worksheetName, e.what());
        }
        return ExistsDataList(worksheetName);
    }

    // Why the sheet's last load failed; nothing when it loaded or was never asked for.
    std::optional<std::string> SheetError(std::string_view worksheetName) const;

    // Reads, parses and validates the sheet without caching it: a DataError says what is wrong
    // (the data tool reports it as it stands).
    template <class T>
    RowArray ReadRows(std::string_view worksheetName) {
        RowArray rows = JsonHelper::GetJsonArray<T>(LoadData(worksheetName));
        if constexpr (requires(const T& row) { row.Validate(); }) {
            for (size_t i = 0; i < rows.rows.size(); ++i) {
                try {
                    static_cast<const T*>(rows.rows[i].get())->Validate();
                } catch (const DataError& e) {
                    const T& row = *static_cast<const T*>(rows.rows[i].get());
                    throw FormatError("row " + std::to_string(i + 1) + " (id " + std::to_string(row.id) + "), " +
                                      e.what());
                }
            }
        }
        return rows;
    }

    // The decrypted text of the asset "Data/" + assetName; a DataError when there is none or it
    // does not decrypt.
    std::string LoadData(std::string_view assetName);

    const std::optional<std::string>& DownloadDateString() const { return downloadDate; }

    // How many assets LoadData has decrypted (each sheet should be decrypted once).
    int decryptCount() const { return decryptCount_; }
    // Empties the cache and forgets the errors (tests, and the data tool between resource folders).
    void ClearCache();

private:
    // Logs a sheet's failure the first time it is seen, so a retrying caller does not flood the log.
    void ReportOnce(std::string_view worksheetName, const std::string& reason);

    std::map<std::string, RowArray, std::less<>> dataDictionary;
    std::map<std::string, std::string, std::less<>> errors;
    std::set<std::string> reported;
    std::optional<std::string> downloadDate;
    int decryptCount_ = 0;
};

}  // namespace zelvint
