/*
 * Builds the text parts of a support mail: a random inquiry id and a "mailto:" address with
 * encoded subject and body. The functions keep no state and do not call one another, except that
 * MailtoAddress encodes through EscapeDataString.
 */
#include "data/support_mail.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <random>

#include "engine/io/crypto_setup.h"

namespace zelvint {

std::string SupportMail::NewInquiryId() {
    engine::CryptoSetup::Ready();
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // The strong source has never failed on a working system; if it does, an id from the
        // device's entropy is still unique enough to tell two mails apart.
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    // Only the high half of this byte is fixed, so 0xB7 becomes 0x47; in byte 8 the top two bits
    // are fixed, which makes its first digit 8, 9, a or b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping: 32 digits and 4 dashes,
        // the 36 reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += kHex[bytes[i] >> 4];
        id += kHex[bytes[i] & 0x0F];
    }
    return id;
}

std::string SupportMail::EscapeDataString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // Without the unsigned cast, a byte above 0x7F could be negative and the shift below would
        // index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string SupportMail::MailtoAddress(std::string_view address, std::string_view subject, std::string_view body) {
    // Encoding turns an "&" in the subject into %26, so it cannot begin another field.
    return "mailto:" + std::string(address) + "?subject=" + EscapeDataString(subject) +
           "&body=" + EscapeDataString(body);
}

}  // namespace zelvint
