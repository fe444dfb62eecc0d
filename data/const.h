// Fixed values several parts of the game share: sheet names, default skins, storage tags, fonts,
// the support addresses and the support mail's device block. The addresses are build settings
// that the environment variable of the same name overrides at run time.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zelvint {

class Const {
public:
    static constexpr std::string_view DefaultAppVersion = "0.1.0";
    static constexpr int DefaultAvatarId = 1;
    static constexpr int DefaultBrazierId = 1001;
    static constexpr int BeginTimeSaleCount = 6;

    static constexpr std::string_view GameDataTag = "GameData";
    static constexpr std::string_view VibrationTag = "Vibration";
    static constexpr std::string_view LanguageDataTypeTag = "LanguageDataType";
    static constexpr std::string_view LocalNotificationTag = "LocalNotification";
    // In the process's tag cache: a day of play was counted when the record was stamped, and the
    // next title offers its skin.
    static constexpr std::string_view NewDayTag = "NewDayTag";

    static constexpr std::string_view AvatarDataSheet = "AvatarData";
    static constexpr std::string_view StageDataSheet = "StageData";
    static constexpr std::string_view GimmickGroupDataSheet = "GimmickGroupData";
    static constexpr std::string_view BackgroundDataSheet = "BackgroundData";
    static constexpr std::string_view ResultFoodDataSheet = "ResultFoodData";
    static constexpr std::string_view LangJapanDataSheet = "LangJapanData";
    static constexpr std::string_view LangEnglishDataSheet = "LangEnglishData";
    static constexpr std::string_view LangChineseTraditionaldDataSheet = "LangChineseTraditionaldData";
    static constexpr std::string_view LangChineseSimplifiedDataSheet = "LangChineseSimplifiedData";
    static constexpr std::string_view UILangJapanDataSheet = "UILangJapanData";
    static constexpr std::string_view UILangEnglishDataSheet = "UILangEnglishData";
    static constexpr std::string_view UILangChineseTraditionaldDataSheet = "UILangChineseTraditionaldData";
    static constexpr std::string_view UILangChineseSimplifiedDataSheet = "UILangChineseSimplifiedData";
    // The asset with the sheets' export date, beside the sheets under "Data/".
    static constexpr std::string_view DownloadDateAsset = "DownloadDate";

    // The game's pages and the support address: $ZELVINT_LINE_URL and so on when set and not
    // empty, otherwise the value the build was made with.
    static std::string LineURL();
    static std::string TwitterURL();
    static std::string FacebookURL();
    static std::string MailAddress();
    static constexpr int MailSubjectId = 100001;

    // The device block of a support mail, lines ending in CR LF, after three empty lines.
    // `language` is the member name of the language in force ("Japan"); the data layer cannot ask
    // the language manager itself, so the caller passes it.
    static std::string MailBody(std::string_view uuid, std::string_view language);

    // Font asset names by LanguageDataType (Japan, English, ChinaCn, ChinaTw).
    static constexpr std::array<std::string_view, 4> LanguageFontArray = {"KTEGAKI", "KTEGAKI", "DFPYuanW7-GB",
                                                                          "DFPGHaoTaiWangBeiW4"};

    // Keys of the progress record's flag table.
    enum class FlagCategory { AddBrazier = 1 };
    static constexpr int ToInt(FlagCategory flag) { return static_cast<int>(flag); }

    struct SheetData {
        std::string name;
        std::string className;
        explicit SheetData(std::string sheetName) : name(sheetName), className(std::move(sheetName)) {}
        SheetData(std::string sheetName, std::string rowClassName)
            : name(std::move(sheetName)), className(std::move(rowClassName)) {}
    };

    // Every sheet asset the build must carry besides the download date.
    static const std::vector<SheetData>& BaseSheetNameList();
    static const std::vector<SheetData>& LanguageSheetNameList();
};

}  // namespace zelvint
