/*
 * Chooses the language, loads its font and two word sheets, and answers word lookups from them.
 * UpdateLang fills the shared state (lists, time suffixes, script flag) that the const lookups and
 * formatters then read, so it has to run before them and again after a change of language. The
 * language number indexes the sheet names, the fonts and the language-name ids alike, so those
 * tables must keep the same order.
 */
#include "ui/language_manager.h"

#include "data/const.h"
#include "data/float_extensions.h"
#include "data/spreadsheet_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace zelvint {

namespace {

// Looks the id up in sheet order: a sheet with duplicate ids answers with its first row.
const LanguageData* FindWord(const LanguageManager::WordList& list, int id) {
    // Null rows are skipped. The returned pointer does not own the row, so it must not be kept
    // beyond a reload of the list.
    for (const auto& row : list)
        if (row && row->id == id) return row.get();
    return nullptr;
}

}  // namespace

LanguageManager::LanguageManager() {
    // The order must follow the LanguageDataType numbers: Japan 0, English 1, ChinaCn 2, ChinaTw
    // 3. The UI sheets below follow the same order.
    LanguageDataTypeSheetList = {std::string(Const::LangJapanDataSheet), std::string(Const::LangEnglishDataSheet),
                                 std::string(Const::LangChineseSimplifiedDataSheet),
                                 std::string(Const::LangChineseTraditionaldDataSheet)};
    UILanguageDataTypeSheetList = {std::string(Const::UILangJapanDataSheet), std::string(Const::UILangEnglishDataSheet),
                                   std::string(Const::UILangChineseSimplifiedDataSheet),
                                   std::string(Const::UILangChineseTraditionaldDataSheet)};
}

void LanguageManager::Awake() {
    // When CheckInstance returns true, this object loads nothing and its lists stay empty.
    if (CheckInstance()) return;
    UpdateLang();
}

LanguageDataType LanguageManager::FromSystemLanguage(engine::SystemLanguage language) {
    switch (language) {
        case engine::SystemLanguage::Japanese: return LanguageDataType::Japan;
        case engine::SystemLanguage::ChineseSimplified: return LanguageDataType::ChinaCn;
        case engine::SystemLanguage::ChineseTraditional: return LanguageDataType::ChinaTw;
        default: return LanguageDataType::English;  // a generic Chinese setting names no script
    }
}

LanguageDataType LanguageManager::GetDeviceLanguageDataType() const {
    // No choice stored, or a number no language has (a hand-edited or future file, which must not
    // index the tables): the device decides.
    const auto stored =
        static_cast<LanguageDataType>(TavloStorageManager::ReadSetting<int>(Const::LanguageDataTypeTag, -1));
    // A stored 2 gives ChinaCn; the default -1 and a stored 4 both fail the range check and fall
    // through to the system language.
    if (IsValid(stored)) return stored;
    return FromSystemLanguage(engine::Application::systemLanguage());
}

// Without its words the game still runs: every lookup then answers " " (the sheets log why).
LanguageManager::WordList LanguageManager::LoadSheet(const std::string& sheetName) {
    return SpreadsheetDataManager::Instance()->GetBaseDataList<LanguageData>(sheetName);
}

// Safe to index with the result directly, since both ways of choosing a language yield one of the
// four valid numbers. Texts already created are not touched; they keep their old words until they
// are built again.
LanguageDataType LanguageManager::UpdateLang() {
    const LanguageDataType lang = GetDeviceLanguageDataType();
    const int index = ToIndex(lang);

    font = engine::Resources::Load<engine::Font>("Fonts/" + std::string(Const::LanguageFontArray[index]));
    // A font that does not load is replaced by the engine's default, so text can still be drawn.
    if (!font) font = engine::Font::Default();

    LangDatalist = LoadSheet(LanguageDataTypeSheetList[index]);
    UILangDatalist = LoadSheet(UILanguageDataTypeSheetList[index]);

    // These go through GetWordUI, which searches UILangDatalist, so they must follow the load
    // above; earlier they would pick up the previous language or \" \". They are cached, so
    // formatting a time needs no search.
    secondsSuffix = GetWordUI(SecondsSuffixStringId);
    minutesSuffix = GetWordUI(MinutesSuffixStringId);
    hoursSuffix = GetWordUI(HoursSuffixStringId);
    daysSuffix = GetWordUI(DaysSuffixStringId);

    // Japanese counts here too: the flag selects the numeral style in ToLocalizeInt, not the
    // Chinese language.
    isChineseCharacters =
        lang == LanguageDataType::Japan || lang == LanguageDataType::ChinaCn || lang == LanguageDataType::ChinaTw;
    return lang;
}

std::string LanguageManager::getWord(int id) const {
    if (const LanguageData* row = FindWord(LangDatalist, id)) return row->word;
    engine::Log::Error("ID:" + std::to_string(id) + "の言語データが参照できません");
    return " ";
}

std::string LanguageManager::GetWordUI(int id) const {
    if (const LanguageData* row = FindWord(UILangDatalist, id)) return row->word;
    engine::Log::Error("ID:" + std::to_string(id) + "のUI言語データが参照できません");
    return " ";
}

// The name comes from the UI sheet in force, so it is written in the current language, not in the
// one it names. ChinaCn (2) looks up id 103; an invalid value gives \" \" without an error in the
// log.
std::string LanguageManager::ToLanguageName(LanguageDataType languageDataType) const {
    if (!IsValid(languageDataType)) return " ";
    return GetWordUI(LanguageStringIdArray[ToIndex(languageDataType)]);
}

// A unit that is switched off is passed on with an empty suffix in place of its word; the value
// itself is handed over unchanged.
std::string LanguageManager::ToLocalizedTimeString(float value, bool useSeconds, bool useMinutes, bool useHours,
                                                   bool useDays, bool isFull) const {
    return FloatExtensions::ToTimeString(value, useSeconds ? secondsSuffix : "", useMinutes ? minutesSuffix : "",
                                         useHours ? hoursSuffix : "", useDays ? daysSuffix : "", isFull);
}

std::string LanguageManager::ToLocalizedTimerString(float value, bool isFull) const {
    return FloatExtensions::ToTimerString(value, secondsSuffix, minutesSuffix, hoursSuffix, daysSuffix, isFull);
}

std::string LanguageManager::ToLocalizeInt(const InfiniteFloat& value) const {
    return IsChineseCharacters() ? value.ToChineseNumeralsInt() : value.ToStringInt(1, 3);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::LanguageManager, engine::Behaviour)
