/*
 * Drives the language manager over small sheets in which most words end in the number of their
 * language (0 Japan, 1 English, 2 simplified and 3 traditional Chinese), so an answer shows which
 * sheet it came from. A stored choice wins over the device's language, and the result decides the
 * font, the content sheet, the UI sheet and the style of numerals. Words in use stay until
 * UpdateLang, so a test sets the device or the stored choice before creating the manager, or calls
 * UpdateLang afterwards. The locale parser and the shipped Japanese sheets are checked on their
 * own, without a world.
 */
#include "ui/language_manager.h"

#include <gtest/gtest.h>

#include <string>

#include <fstream>

#include <filesystem>

#include "data/const.h"
#include "data/float_extensions.h"
#include "data/tavlo_storage_manager.h"
#include "engine/io/log.h"
#include "tests/localization/ui_world_test.h"

using namespace zelvint;
using engine::SystemLanguage;

namespace {

// The position in both lists is the language's index. SetUp writes that position into the words
// and the tests compare it with ToIndex, so the order must follow LanguageDataType.
const char* const kContentSheets[] = {"LangJapanData", "LangEnglishData", "LangChineseSimplifiedData",
                                      "LangChineseTraditionaldData"};
const char* const kUiSheets[] = {"UILangJapanData", "UILangEnglishData", "UILangChineseSimplifiedData",
                                 "UILangChineseTraditionaldData"};

class LanguageManagerTest : public uitest::UiWorldTest {
protected:
    void SetUp() override {
        // Must come first: it creates the resource folder that the sheets are written to.
        UiWorldTest::SetUp();
        // Each sheet says which one it is, so a test can tell the sheets apart.
        for (int i = 0; i < 4; ++i) {
            std::string n = std::to_string(i);
            // For i = 2, id 1 reads "content2". Id 7 is there twice on purpose, for the test on
            // duplicate ids.
            WriteSheet(kContentSheets[i], R"([{"id": 1, "word": "content)" + n + R"("}, {"id": 7, "word": "first"},
                                              {"id": 7, "word": "second"}])");
            // Ids 1 to 4 are the suffixes for seconds, minutes, hours and days, and 101 to 104 the
            // names of the four languages, each with the sheet's number behind it.
            WriteSheet(kUiSheets[i], R"([{"id": 1, "word": "s)" + n + R"("}, {"id": 2, "word": "m)" + n +
                                         R"("}, {"id": 3, "word": "h)" + n + R"("}, {"id": 4, "word": "d)" + n +
                                         R"("}, {"id": 101, "word": "ja)" + n + R"("}, {"id": 102, "word": "en)" + n +
                                         R"("}, {"id": 103, "word": "cn)" + n + R"("}, {"id": 104, "word": "tw)" + n +
                                         R"("}])");
        }
    }
    // The new manager takes its language from the settings as they are now, so whatever a test
    // wants it to start with has to be set before this call.
    LanguageManager* Create() { return NewObject("Language")->AddComponent<LanguageManager>(); }
    // Writes the setting as a player's choice would be kept. A manager that already exists goes on
    // with its old words until UpdateLang.
    static void Store(int language) {
        TavloStorageManager::Save(TavloStorageFilename::Settings_Data, Const::LanguageDataTypeTag, language);
    }
};

struct ChoiceCase {
    const char* name;
    const char* locale;  // the device's locale as the environment gives it
    int stored;          // -1: nothing stored
    LanguageDataType expected;
    const char* font;
    bool chinese;
};

class LanguageChoice : public LanguageManagerTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, PicksLanguageFontSheetsAndScript) {
    const ChoiceCase& c = GetParam();
    // The raw locale goes through the parser, so each case covers the whole way from the
    // environment's text to the words.
    engine::Application::SetSystemLanguage(engine::Application::LanguageFromLocale(c.locale));
    if (c.stored >= 0) Store(c.stored);
    LanguageManager* lm = Create();

    // This answer takes the stored choice into account too, despite the device in its name: with 1
    // stored on a Japanese device it is English.
    EXPECT_EQ(lm->GetDeviceLanguageDataType(), c.expected);
    EXPECT_EQ(lm->UpdateLang(), c.expected);
    ASSERT_TRUE(lm->Font());
    EXPECT_EQ(lm->Font()->name, c.font);
    EXPECT_EQ(lm->IsChineseCharacters(), c.chinese);
    // For traditional Chinese the index is 3, so the words must be "content3" and "s3": both
    // sheets have to follow the same choice.
    const std::string n = std::to_string(ToIndex(c.expected));
    EXPECT_EQ(lm->getWord(1), "content" + n);
    EXPECT_EQ(lm->GetWordUI(1), "s" + n);
}

// The last column is true for Japanese as well, because it goes with the use of Chinese numerals
// and not with the Chinese language. A Chinese locale that names neither script nor region ends in
// English, like any language without a sheet.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoice,
    ::testing::Values(
        ChoiceCase{"SimplifiedChineseDevice", "zh_CN.UTF-8", -1, LanguageDataType::ChinaCn, "DFPYuanW7-GB", true},
        ChoiceCase{"TraditionalChineseDevice", "zh_TW.UTF-8", -1, LanguageDataType::ChinaTw, "DFPGHaoTaiWangBeiW4",
                   true},
        ChoiceCase{"JapaneseDevice", "ja_JP.UTF-8", -1, LanguageDataType::Japan, "KTEGAKI", true},
        ChoiceCase{"GermanDevice", "de_DE.UTF-8", -1, LanguageDataType::English, "KTEGAKI", false},
        ChoiceCase{"ChineseWithoutScript", "zh.UTF-8", -1, LanguageDataType::English, "KTEGAKI", false},
        ChoiceCase{"StoredEnglishOverJapanese", "ja_JP.UTF-8", 1, LanguageDataType::English, "KTEGAKI", false},
        // Japan is 0: a stored 0 is a choice, not "nothing stored".
        ChoiceCase{"StoredJapanOverEnglish", "en_US.UTF-8", 0, LanguageDataType::Japan, "KTEGAKI", true},
        ChoiceCase{"StoredJapanOverJapanese", "ja", 0, LanguageDataType::Japan, "KTEGAKI", true},
        ChoiceCase{"StoredTraditionalOverSimplified", "zh_Hans_CN", 3, LanguageDataType::ChinaTw, "DFPGHaoTaiWangBeiW4",
                   true},
        // A number no language has falls back to the device instead of indexing past the tables.
        ChoiceCase{"StoredOutOfRange", "zh_SG", 9, LanguageDataType::ChinaCn, "DFPYuanW7-GB", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both "_" and "-" separate the parts, and what follows "." or "@" does not count, so "zh@pinyin"
// is plain Chinese. An empty locale and "C" are English, while a known but unsupported language is
// Other; telling them apart is the parser's job, and the manager later gives English for Other.
TEST(LocaleParsing, ScriptOrRegionDecidesWhichChinese) {
    struct Case {
        const char* locale;
        SystemLanguage expected;
    };
    const Case cases[] = {
        {"zh", SystemLanguage::Chinese},
        {"zh.UTF-8", SystemLanguage::Chinese},
        {"zh@pinyin", SystemLanguage::Chinese},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"zh-SG", SystemLanguage::ChineseSimplified},
        {"zh_Hans", SystemLanguage::ChineseSimplified},
        {"zh_TW.Big5", SystemLanguage::ChineseTraditional},
        {"zh_HK.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh-Hant-MO", SystemLanguage::ChineseTraditional},
        {"ja_JP.eucJP", SystemLanguage::Japanese},
        {"en_GB.UTF-8", SystemLanguage::English},
        {"C.UTF-8", SystemLanguage::English},
        {"", SystemLanguage::English},
        {"de_DE.UTF-8", SystemLanguage::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::Application::LanguageFromLocale(c.locale), c.expected) << c.locale;
}

TEST_F(LanguageManagerTest, StoringAnotherLanguageTakesEffectOnUpdateLang) {
    engine::Application::SetSystemLanguage(SystemLanguage::Japanese);
    LanguageManager* lm = Create();
    EXPECT_EQ(lm->GetWordUI(101), "ja0");
    Store(ToIndex(LanguageDataType::ChinaTw));
    EXPECT_EQ(lm->GetDeviceLanguageDataType(), LanguageDataType::ChinaTw);
    EXPECT_EQ(lm->GetWordUI(101), "ja0") << "words already loaded stay until UpdateLang";
    EXPECT_EQ(lm->UpdateLang(), LanguageDataType::ChinaTw);
    EXPECT_EQ(lm->GetWordUI(101), "ja3");
    // Names come from the sheet in use, not from the named language's own sheet: English is id 102
    // in sheet 3, hence "en3".
    EXPECT_EQ(lm->ToLanguageName(LanguageDataType::English), "en3");
    EXPECT_EQ(lm->ToLanguageName(LanguageDataType::ChinaTw), "tw3");
}

TEST_F(LanguageManagerTest, MissingIdAnswersASpaceAndLogsTheSheetsLine) {
    engine::Application::SetSystemLanguage(SystemLanguage::English);
    LanguageManager* lm = Create();
    // The capture starts after the manager exists, so the two lines counted below can only come
    // from the two lookups.
    engine::ScopedLogCapture log;
    EXPECT_EQ(lm->getWord(4242), " ");
    EXPECT_EQ(lm->GetWordUI(4243), " ");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text, "ID:4242の言語データが参照できません");
    EXPECT_EQ(log.lines()[1].level, engine::LogLevel::Error);
    EXPECT_EQ(log.lines()[1].text, "ID:4243のUI言語データが参照できません");
}

// No language is set because all four sheets hold the same two rows for id 7.
TEST_F(LanguageManagerTest, DuplicateIdsAnswerWithTheFirstRow) {
    LanguageManager* lm = Create();
    EXPECT_EQ(lm->getWord(7), "first");
}

TEST_F(LanguageManagerTest, TimeStringsPassTheSuffixesOfTheChosenUnits) {
    engine::Application::SetSystemLanguage(SystemLanguage::English);
    LanguageManager* lm = Create();
    // 2 days, 3 hours, 4 minutes and 5 seconds make 183845 seconds, a whole number small enough
    // for a float to hold exactly.
    const float t = 2.0f * 86400 + 3 * 3600 + 4 * 60 + 5;
    // The flags stand for seconds, minutes, hours and days in that order. A unit that is switched
    // off passes an empty suffix, which leaves it out of the text.
    EXPECT_EQ(lm->ToLocalizedTimeString(t, true, true, false, false, true),
              FloatExtensions::ToTimeString(t, "s1", "m1", "", "", true));
    EXPECT_EQ(lm->ToLocalizedTimeString(t, false, false, true, true, false),
              FloatExtensions::ToTimeString(t, "", "", "h1", "d1", false));
    EXPECT_EQ(lm->ToLocalizedTimerString(t, true), FloatExtensions::ToTimerString(t, "s1", "m1", "h1", "d1", true));
    // Guards against flags that are ignored: with equal texts the comparisons above would prove
    // little.
    EXPECT_NE(lm->ToLocalizedTimeString(t, true, true, false, false, true),
              lm->ToLocalizedTimeString(t, true, true, true, true, true));
}

TEST_F(LanguageManagerTest, IntegersUseChineseNumeralsOnlyForChineseCharacters) {
    const InfiniteFloat big(uint64_t{123456789012});
    // The number has to look different in the two styles, or the checks below would pass whichever
    // one was used.
    ASSERT_NE(big.ToChineseNumeralsInt(), big.ToStringInt(1, 3));
    engine::Application::SetSystemLanguage(SystemLanguage::Other);
    LanguageManager* lm = Create();
    EXPECT_EQ(lm->ToLocalizeInt(big), big.ToStringInt(1, 3));
    // Storing Japanese is not enough by itself; UpdateLang has to run before the numerals change.
    Store(ToIndex(LanguageDataType::Japan));
    lm->UpdateLang();
    EXPECT_EQ(lm->ToLocalizeInt(big), big.ToChineseNumeralsInt());
}

TEST_F(LanguageManagerTest, MissingSheetsLeaveEveryWordASpace) {
    engine::Resources::SetRoots({root_});  // so the shipped sheets do not stand in
    std::filesystem::remove(root_ / "Data" / "UILangEnglishData.txt");
    // One sheet is absent and the other is plain text where an encrypted sheet is expected, so
    // both ways of having no words are covered. WriteFile also clears the resource cache, after
    // the removal above.
    WriteFile("Data/LangEnglishData.txt", "not an envelope");
    engine::Application::SetSystemLanguage(SystemLanguage::English);
    engine::ScopedLogCapture log;
    LanguageManager* lm = Create();
    EXPECT_EQ(lm->getWord(1), " ");
    EXPECT_EQ(lm->GetWordUI(1), " ");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ID:1のUI言語データが参照できません"));
}

TEST_F(LanguageManagerTest, ADuplicateManagerRemovesItself) {
    LanguageManager* first = Create();
    // The reference turns false once its object is destroyed, which is how the test sees the
    // removal. That takes a frame, so the check comes after Frame.
    engine::Ref<LanguageManager> second = NewObject("Late")->AddComponent<LanguageManager>();
    Frame();
    EXPECT_FALSE(second);
    EXPECT_EQ(LanguageManager::Instance(), first);
}

// The shipped Japanese words name the mushroom one way, in hiragana as nearly all of them and the
// interface's art do: a word in katakana beside them reads as something else.
TEST(ShippedWords, JapaneseNamesTheMushroomOneWay) {
    // These are the plain JSON sources of the sheets, read straight from the source tree, so no
    // decryption and no manager is involved.
    for (const char* sheet : {"LangJapanData.json", "UILangJapanData.json"}) {
        std::ifstream in(std::filesystem::path(ZELVINT_TEST_DIR) / ".." / "content" / "sheets" / sheet);
        ASSERT_TRUE(in) << sheet;
        int line = 0;
        for (std::string text; std::getline(in, text);) {
            ++line;
            EXPECT_EQ(text.find("キノコ"), std::string::npos) << sheet << ":" << line << ": " << text;
        }
    }
}

}  // namespace
