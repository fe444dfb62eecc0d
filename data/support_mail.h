// The pieces of a support mail's address: the inquiry id, the percent-encoding of outside text
// and the "mailto:" address itself. The device block is Const::MailBody.
#pragma once

#include <string>
#include <string_view>

namespace zelvint {

class SupportMail {
public:
    // A fresh random 128-bit id from the strong random source, as 8-4-4-4-12 lowercase hex
    // (a version-4 layout, so it reads as the usual kind of id).
    static std::string NewInquiryId();

    // Percent-encodes text (UTF-8 bytes) for a URI: only A-Z a-z 0-9 - . _ ~ stay as they are;
    // every other byte, '%' included, becomes %XX with uppercase hex digits.
    static std::string EscapeDataString(std::string_view text);

    // "mailto:{address}?subject={subject}&body={body}", subject and body encoded as above. The
    // address is the game's own setting and is placed as it is.
    static std::string MailtoAddress(std::string_view address, std::string_view subject, std::string_view body);
};

}  // namespace zelvint
