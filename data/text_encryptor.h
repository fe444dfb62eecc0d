// The encrypted text envelope: Base64 of a 16-byte random IV followed by the AES-128-CBC
// (PKCS#7) ciphertext of the text's UTF-8 bytes. Sheets and the progress record travel in it.
#pragma once

#include <string>
#include <string_view>

namespace zelvint {

class TextEncryptor {
public:
    // With the key built into the game.
    static std::string Encrypt(std::string_view text);
    static std::string DecryptString(std::string_view envelope);

    // With another key string (its first 16 UTF-8 bytes are the AES key); for the data tool.
    static std::string Encrypt(std::string_view text, std::string_view keyString);
    static std::string DecryptString(std::string_view envelope, std::string_view keyString);

    // Base64 (RFC 4648, "=" padding). Encode writes no line breaks; Decode skips blanks and line
    // breaks and raises FormatError on anything else.
    static std::string ToBase64(std::string_view bytes);
    static std::string FromBase64(std::string_view text);
};

}  // namespace zelvint
