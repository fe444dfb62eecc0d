// The language in force, its two word sheets, its font and the localized word lookups.
//
// The language is the one stored in the settings under "LanguageDataType", or else the device's
// system language (Japanese, Simplified or Traditional Chinese; English for everything else).
// Texts are localized once when their component is created, so a change of language is stored,
// then UpdateLang runs and the main scene is reloaded.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/infinite_float.h"
#include "data/language_data.h"
#include "engine/core/application.h"
#include "engine/render/font.h"
#include "foundation/singleton_behaviour.h"
#include "ui/language_data_type.h"

namespace zelvint {

class LanguageManager : public SingletonBehaviour<LanguageManager> {
public:
    static constexpr int SecondsSuffixStringId = 1;
    static constexpr int MinutesSuffixStringId = 2;
    static constexpr int HoursSuffixStringId = 3;
    static constexpr int DaysSuffixStringId = 4;
    // The UI word that names each language, by LanguageDataType.
    static constexpr std::array<int, 4> LanguageStringIdArray = {101, 102, 103, 104};

    LanguageManager();

    void Awake() override;

    // The language in force; not cached, so a newly stored language counts at once.
    LanguageDataType GetDeviceLanguageDataType() const;
    // The language the device's system language stands for.
    static LanguageDataType FromSystemLanguage(engine::SystemLanguage language);

    // (Re)loads the font, both word sheets and the time suffixes of the language in force.
    LanguageDataType UpdateLang();

    // A word of the content sheet / the UI sheet; " " (with an error logged) when no row has the id.
    std::string getWord(int id) const;
    std::string GetWordUI(int id) const;

    std::string ToLanguageName(LanguageDataType languageDataType) const;
    std::string ToLocalizedTimeString(float value, bool useSeconds, bool useMinutes, bool useHours, bool useDays,
                                      bool isFull) const;
    std::string ToLocalizedTimerString(float value, bool isFull) const;
    std::string ToLocalizeInt(const InfiniteFloat& value) const;

    bool IsChineseCharacters() const { return isChineseCharacters; }
    const std::shared_ptr<engine::Font>& Font() const { return font; }

    using WordList = std::vector<std::shared_ptr<const LanguageData>>;
    WordList LangDatalist;
    WordList UILangDatalist;
    std::array<std::string, 4> LanguageDataTypeSheetList;
    std::array<std::string, 4> UILanguageDataTypeSheetList;

private:
    static WordList LoadSheet(const std::string& sheetName);

    bool isChineseCharacters = false;
    std::string secondsSuffix, minutesSuffix, hoursSuffix, daysSuffix;
    std::shared_ptr<engine::Font> font;
};

}  // namespace zelvint
