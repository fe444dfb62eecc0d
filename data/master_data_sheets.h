// The master-data sheets: each sheet under "Data/" in the resource folder is decrypted and parsed
// on its first request and kept; later requests copy the list of shared rows.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_helper.h"

namespace zelvint {

class MasterDataSheets {
public:
    static constexpr std::string_view DataFolder = "Data/";

    // Reads the download date; a missing or damaged date leaves it absent.
    void ReadDownloadDate();

    // The sheet's rows in sheet order; the rows are shared and must not be changed.
    // A missing asset, a bad envelope or bad rows raise a DataError and cache nothing.
    template <class T>
    std::vector<std::shared_ptr<const T>> GetBaseDataList(std::string_view worksheetName) {
        if (!ExistsDataList(worksheetName)) LoadAndCache<T>(worksheetName);
        const RowArray& cached = dataDictionary.find(worksheetName)->second;
        if (cached.type != typeid(T))
            throw DataError("sheet " + std::string(worksheetName) + " holds rows of " + cached.className + ", not " +
                            std::string(T::ClassName));
        std::vector<std::shared_ptr<const T>> out;
        out.reserve(cached.rows.size());
        for (const auto& row : cached.rows) out.push_back(std::static_pointer_cast<const T>(row));
        return out;
    }

    bool ExistsDataList(std::string_view worksheetName) const;

    template <class T>
    bool LoadAndCache(std::string_view worksheetName) {
        RowArray rows = JsonHelper::GetJsonArray(LoadData(worksheetName), T::ClassName);
        dataDictionary.insert_or_assign(std::string(worksheetName), std::move(rows));
        return ExistsDataList(worksheetName);
    }

    // The decrypted text of the asset "Data/" + assetName.
    std::string LoadData(std::string_view assetName);

    const std::optional<std::string>& DownloadDateString() const { return downloadDate; }

    // How many assets LoadData has decrypted (each sheet should be decrypted once).
    int decryptCount() const { return decryptCount_; }
    // Empties the cache (tests, and the data tool between resource folders).
    void ClearCache();

private:
    std::map<std::string, RowArray, std::less<>> dataDictionary;
    std::optional<std::string> downloadDate;
    int decryptCount_ = 0;
};

}  // namespace zelvint
