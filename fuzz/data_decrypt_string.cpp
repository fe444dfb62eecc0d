// Envelope text from anywhere (a sheet asset, a stored record): decrypting never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/data_error.h"
#include "data/text_encryptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        zelvint::TextEncryptor::DecryptString(text);
    } catch (const zelvint::DataError&) {
    }
    return 0;
}
