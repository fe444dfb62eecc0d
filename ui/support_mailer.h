// The support mail both the settings and the save-failed dialog write: a fresh inquiry id, the
// subject word and the device block, handed to the platform's address opener (the phone's mail
// app; on the desktop xdg-open; a headless run only logs the address).
#pragma once

#include <string>

namespace zelvint {

class SupportMailer {
public:
    // The "mailto:" address of a mail with this inquiry id, in the language in force.
    static std::string BuildAddress(const std::string& inquiryId);
    // Opens a new mail and stamps the record's last play time (the record is not saved here).
    static void Open();
};

}  // namespace zelvint
