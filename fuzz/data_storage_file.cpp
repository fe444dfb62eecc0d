// A storage file's text: the list loader and each stored value's reader never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/data_error.h"
#include "data/tavlo_storage_manager.h"

using zelvint::TavloStorageManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        // Text the list loader rejects with a DataError goes to the outer catch and ends the run
        // normally; an exception of another type escapes and counts as a crash.
        auto list = TavloStorageManager::DeserializeList(text);
        for (const auto& d : list) {
            // Each reader has its own try, so a value that is no bool is still read as int, float
            // and string.
            try {
                d.Load<bool>();
            } catch (const zelvint::DataError&) {
            }
            try {
                d.Load<int>();
            } catch (const zelvint::DataError&) {
            }
            try {
                d.Load<float>();
            } catch (const zelvint::DataError&) {
            }
            try {
                d.Load<std::string>();
            } catch (const zelvint::DataError&) {
            }
        }
        TavloStorageManager::SerializeList(list);
    } catch (const zelvint::DataError&) {
    }
    return 0;
}
