/*
 * Supplies the shared values that need run-time work. The two sheet lists are built once, on first
 * use, and handed out by reference; the addresses are looked up again on each call. MailBody
 * combines the progress record, the application's device facts and the two strings from its
 * caller.
 */
#include "data/const.h"

#include <cstdlib>

#include "data/game_data_manager.h"
#include "engine/core/application.h"

namespace zelvint {

const std::vector<Const::SheetData>& Const::BaseSheetNameList() {
    // The one-argument constructor uses the sheet name as the row class name too, so each name
    // here must equal its row type's name, as with AvatarData::ClassName.
    static const std::vector<SheetData> list = {
        SheetData(std::string(AvatarDataSheet)),       SheetData(std::string(StageDataSheet)),
        SheetData(std::string(GimmickGroupDataSheet)), SheetData(std::string(BackgroundDataSheet)),
        SheetData(std::string(ResultFoodDataSheet)),
    };
    return list;
}

const std::vector<Const::SheetData>& Const::LanguageSheetNameList() {
    // These sheets share one row class, hence the two-argument constructor.
    static const std::vector<SheetData> list = [] {
        std::vector<SheetData> l;
        for (std::string_view n : {LangJapanDataSheet, LangEnglishDataSheet, LangChineseTraditionaldDataSheet,
                                   LangChineseSimplifiedDataSheet, UILangJapanDataSheet, UILangEnglishDataSheet,
                                   UILangChineseTraditionaldDataSheet, UILangChineseSimplifiedDataSheet})
            l.emplace_back(std::string(n), "LanguageData");
        return l;
    }();
    return list;
}

namespace {

std::string Setting(const char* variable, const char* built) {
    const char* v = std::getenv(variable);
    // An empty variable counts as unset. The text is copied because a later change to the
    // environment may invalidate getenv's pointer.
    return (v && *v) ? std::string(v) : std::string(built);
}

}  // namespace

std::string Const::LineURL() { return Setting("ZELVINT_LINE_URL", ZELVINT_LINE_URL); }
std::string Const::TwitterURL() { return Setting("ZELVINT_TWITTER_URL", ZELVINT_TWITTER_URL); }
std::string Const::FacebookURL() { return Setting("ZELVINT_FACEBOOK_URL", ZELVINT_FACEBOOK_URL); }
std::string Const::MailAddress() { return Setting("ZELVINT_MAIL_ADDRESS", ZELVINT_MAIL_ADDRESS); }

std::string Const::MailBody(std::string_view uuid, std::string_view language) {
    const GameData& data = GameDataManager::GameData();
    const std::string crlf = "\r\n";
    std::string s = crlf + crlf + crlf;
    s += "---------Device Info---------" + crlf;
    s += "Device       : " + engine::Application::deviceModel() + crlf;
    s += "OS           : " + engine::Application::operatingSystem() + crlf;
    s += "Ver          : " + engine::Application::version() + crlf;
    s += "Language     : " + std::string(language) + crlf;
    // A record without a last played version leaves the part after the slash empty, as in
    // "1700000000/".
    s += "Data         : " + std::to_string(data.beginPlayTime) + "/" + data.lastPlayedVersion.value_or("") + crlf;
    s += "Inquiry ID   : " + std::string(uuid) + crlf;
    s += std::string(26, '-') + crlf;
    return s;
}

}  // namespace zelvint
