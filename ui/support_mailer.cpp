/*
 * Builds a mail address from the subject word, the inquiry id and the language, and hands it to
 * the platform before stamping the play time.
 */
#include "ui/support_mailer.h"

#include "data/const.h"
#include "data/game_data_manager.h"
#include "data/support_mail.h"
#include "engine/core/application.h"
#include "foundation/local_cache_manager.h"
#include "ui/language_manager.h"

namespace zelvint {

std::string SupportMailer::BuildAddress(const std::string& inquiryId) {
    std::string subject;
    // The system language serves only when there is no language manager; the subject then stays
    // empty.
    LanguageDataType language = LanguageManager::FromSystemLanguage(engine::Application::systemLanguage());
    if (LanguageManager* lm = LanguageManager::Instance()) {
        subject = lm->GetWordUI(Const::MailSubjectId);
        language = lm->GetDeviceLanguageDataType();
    }
    return SupportMail::MailtoAddress(Const::MailAddress(), subject, Const::MailBody(inquiryId, ToString(language)));
}

// The new-day flag is written only when the stamp reports a new day; otherwise the cached value is
// untouched.
void SupportMailer::Open() {
    engine::Application::OpenURL(BuildAddress(SupportMail::NewInquiryId()));
    // As every stamp does, one that moves the record on to a new day counts that day.
    if (GameDataManager::GameData().StampPlayTime()) LocalCacheManager::Save(std::string(Const::NewDayTag), true);
}

}  // namespace zelvint
