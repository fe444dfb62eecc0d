/*
 * Loads and decrypts master-data assets, and keeps the failure records for the typed templates in
 * the class. LoadData throws on failure; LoadAndCache turns that into an entry in errors and a
 * call to ReportOnce, while ReadDownloadDate turns it into an absent date.
 */
#include "data/master_data_sheets.h"

#include "data/const.h"
#include "data/text_encryptor.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace zelvint {

void MasterDataSheets::ReadDownloadDate() {
    try {
        downloadDate = LoadData(Const::DownloadDateAsset);
    } catch (const DataError&) {
        downloadDate.reset();
    }
}

bool MasterDataSheets::ExistsDataList(std::string_view worksheetName) const {
    return dataDictionary.find(worksheetName) != dataDictionary.end();
}

std::string MasterDataSheets::LoadData(std::string_view assetName) {
    std::string path = std::string(DataFolder) + std::string(assetName);
    auto asset = engine::Resources::Load<engine::TextAsset>(path);
    if (!asset) throw DataError("no master-data asset " + path);
    ++decryptCount_;
    try {
        return TextEncryptor::DecryptString(asset->text());
    } catch (const DataError& e) {
        throw FormatError("master-data asset " + path + ": " + e.what());
    }
}

std::optional<std::string> MasterDataSheets::SheetError(std::string_view worksheetName) const {
    auto it = errors.find(worksheetName);
    if (it == errors.end()) return std::nullopt;
    return it->second;
}

void MasterDataSheets::ReportOnce(std::string_view worksheetName, const std::string& reason) {
    // The reason is part of the key, so a sheet that later fails in a different way is logged
    // again.
    if (!reported.insert(std::string(worksheetName) + "\n" + reason).second) return;
    engine::Log::Error("master data: sheet " + std::string(worksheetName) + " cannot be read: " + reason);
}

void MasterDataSheets::ClearCache() {
    // Clearing reported too lets a repeated failure be logged afresh; the download date and
    // decrypt count stay.
    dataDictionary.clear();
    errors.clear();
    reported.clear();
}

}  // namespace zelvint
