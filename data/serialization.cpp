#include "data/serialization.h"

#include <charconv>
#include <cstdlib>

#include "foundation/float_text.h"

namespace zelvint::json_values {

double FloatForJson(float f) {
    char buf[64];
    auto [end, ec] = FloatToChars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return f;
    *end = '\0';
    double d = std::strtod(buf, nullptr);
    // Reading the short text as a double and narrowing must give the same float; when a
    // rounding corner says otherwise, write the float's exact value instead.
    return static_cast<float>(d) == f || (f != f) ? d : static_cast<double>(f);
}

nlohmann::ordered_json Parse(std::string_view text) {
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(std::string("malformed JSON: ") + e.what());
    }
}

std::string Dump(const nlohmann::ordered_json& j) {
    try {
        return j.dump();
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(std::string("text cannot be written as JSON: ") + e.what());
    }
}

}  // namespace zelvint::json_values
