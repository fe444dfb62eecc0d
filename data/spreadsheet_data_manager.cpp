#include "data/spreadsheet_data_manager.h"

#include "data/const.h"
#include "data/text_encryptor.h"
#include "engine/io/resources.h"

namespace zelvint {

SpreadsheetDataManager* SpreadsheetDataManager::Instance() {
    static SpreadsheetDataManager instance = [] {
        SpreadsheetDataManager m;
        m.Awake();
        return m;
    }();
    return &instance;
}

void SpreadsheetDataManager::Awake() {
    try {
        downloadDate = LoadData(Const::DownloadDateAsset);
    } catch (const DataError&) {
        downloadDate.reset();
    }
}

bool SpreadsheetDataManager::ExistsDataList(std::string_view worksheetName) const {
    return dataDictionary.find(worksheetName) != dataDictionary.end();
}

std::string SpreadsheetDataManager::LoadData(std::string_view assetName) {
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

void SpreadsheetDataManager::ClearCache() { dataDictionary.clear(); }

}  // namespace zelvint
