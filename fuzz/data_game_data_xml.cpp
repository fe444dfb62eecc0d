// The progress record's XML: any text either reads as a record or raises a DataError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/data_error.h"
#include "data/game_data.h"
#include "data/game_data_manager.h"
#include "data/string_extensions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        zelvint::GameData d = zelvint::StringExtensions::XMLToData<zelvint::GameData>(
            zelvint::GameDataManager::ExpandXml(std::string(text)));
        d.OnDeserialized();
        // What was read can always be written again.
        d.PreSerialize();
        zelvint::StringExtensions::DataToXML(d, true);
    } catch (const zelvint::DataError&) {
    }
    return 0;
}
