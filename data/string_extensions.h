// General text helpers: the data-contract XML of records, deflate text compression, version
// strings, the Shift_JIS check, colour and integer parsing.
#pragma once

#include <string>
#include <string_view>

#include "data/data_contract.h"
#include "engine/core/math.h"

namespace zelvint {

// The engine's HTML colour reading of the text, or the fallback when it does not parse.
engine::Color HtmlColorOr(std::string_view text, engine::Color fallback);

class StringExtensions {
public:
    // The flag does not change the output; the record's owner shortens the text itself.
    template <contract::Contract T>
    static std::string DataToXML(const T& data, bool isShorten = false) {
        (void)isShorten;
        return contract::Write(data);
    }
    template <contract::Contract T>
    static T XMLToData(std::string_view xml) {
        return contract::Read<T>(xml);
    }

    // Raw deflate of the UTF-8 bytes, as Base64 with CR LF after every 76 characters.
    static std::string Compression(std::string_view text);
    static std::string DeCompression(std::string_view text);

    // 0 when equal; otherwise nonzero (component difference, or ±1 for a missing component).
    static int CompareVersion(std::string_view a, std::string_view b);
    // Whether the text contains digits.digits.digits anywhere.
    static bool IsVersion(std::string_view text);
    // Whether the text holds a character that Shift_JIS cannot represent (emoji and the like).
    static bool CheckPictograph(std::string_view text);
    // The HTML colour of the text; opaque magenta when it does not parse.
    static engine::Color ToColor(std::string_view text);
    static int ToInt(std::string_view text);
};

}  // namespace zelvint
