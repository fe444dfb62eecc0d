// TextLocalizer, TextWithFontChanger and ImageLocalizer as a scene file sets them up.
#include <gtest/gtest.h>

#include "data/const.h"
#include "data/tavlo_storage_manager.h"
#include "engine/ui/graphic.h"
#include "tests/localization/ui_world_test.h"
#include "ui/image_localizer.h"
#include "ui/language_manager.h"
#include "ui/text_localizer.h"
#include "ui/text_with_font_changer.h"

using namespace zelvint;

namespace {

// Listed by language index, as the content sheets below are; SetUp writes the position into the
// words and the test expects the one that ToIndex gives.
const char* const kUiSheets[] = {"UILangJapanData", "UILangEnglishData", "UILangChineseSimplifiedData",
                                 "UILangChineseTraditionaldData"};
const char* const kContentSheets[] = {"LangJapanData", "LangEnglishData", "LangChineseSimplifiedData",
                                      "LangChineseTraditionaldData"};

std::string Svg(const char* fill) {
    return std::string(
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill=")") +
           fill + R"("/></svg>)";
}

// Texts are named by path, with or without "#" and a component type, and one id may fill several
// of them. A picture's list starts at English, so the entry is the language's index less one:
// traditional Chinese, 3, takes entry 2, "Pics/tw". Japanese has no entry and keeps the picture of
// the scene, as does a language beyond the end of a short list.
const char* const kScene = R"({"objects": [
  {"name": "Canvas", "rectTransform": {}, "components": [{"type": "Canvas"}, {"type": "CanvasScaler"},
    {"type": "TextLocalizer", "fields": {"localizeDataArray": [
      {"textLocalizeDataArray": [
        {"localizeTextId": 10, "textArray": ["Canvas/Title", "Canvas/Caption"]},
        {"localizeTextId": 11, "textArray": ["Canvas/Button#TextWithFontChanger"]}]}]}},
    {"type": "ImageLocalizer", "fields": {"localizeDataArray": [
      {"image": "Canvas/Logo", "localizeSpriteArray": ["Pics/en", "Pics/cn", "Pics/tw"]},
      {"image": "Canvas/Short", "localizeSpriteArray": ["Pics/en"]}]}}],
   "children": [
    {"name": "Title", "rectTransform": {}, "components": [{"type": "TextWithFontChanger",
      "fields": {"text": "placeholder", "font": "Fonts/SceneFont"}}]},
    {"name": "Caption", "rectTransform": {}, "components": [{"type": "TextWithFontChanger",
      "fields": {"font": "Fonts/SceneFont"}}]},
    {"name": "Button", "rectTransform": {}, "components": [{"type": "TextWithFontChanger",
      "fields": {"font": "Fonts/SceneFont"}}]},
    {"name": "Logo", "rectTransform": {}, "components": [{"type": "Image", "fields": {"sprite": "Pics/ja"}}]},
    {"name": "Short", "rectTransform": {}, "components": [{"type": "Image", "fields": {"sprite": "Pics/ja"}}]}
  ]}]})";

struct SceneCase {
    const char* name;
    LanguageDataType language;
    const char* logo;    // the picture the logo ends with
    const char* short_;  // the entry that lists only English
    // Japanese keeps the font the scene gives the label; the other languages replace it with the
    // language manager's.
    const char* font;
};

class SceneLocalizers : public uitest::UiWorldTest, public ::testing::WithParamInterface<SceneCase> {
protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            // Ids 10 and 11 are the ones the scene asks for. With i = 1 they read "title1" and
            // "ok1".
            WriteSheet(
                kUiSheets[i],
                R"([{"id": 1, "word": "s"}, {"id": 2, "word": "m"}, {"id": 3, "word": "h"}, {"id": 4, "word": "d"},
                                        {"id": 10, "word": "title)" +
                    n + R"("}, {"id": 11, "word": "ok)" + n + R"("}])");
            // The content sheets are empty, so a label that looked up its word there would show a
            // space instead of the expected title.
            WriteSheet(kContentSheets[i], "[]");
        }
        // A font with a name of its own, so a label that kept the scene's font can be told from
        // one that was given "KTEGAKI".
        WriteFile("Fonts/SceneFont.json", R"({"families": ["DejaVu Sans"]})");
        // All four pictures look the same. The test tells them apart as assets, by path, and never
        // by their pixels.
        for (const char* p : {"ja", "en", "cn", "tw"}) WriteFile(std::string("Pics/") + p + ".svg", Svg("#F26B38"));
    }
};

TEST_P(SceneLocalizers, LocalizeWordsFontsAndPictures) {
    const SceneCase& c = GetParam();
    // The choice is stored before the manager is created and the manager exists before the scene
    // loads, because the localizers take their language from it.
    TavloStorageManager::Save(TavloStorageFilename::Settings_Data, Const::LanguageDataTypeTag, ToIndex(c.language));
    NewObject("Services")->AddComponent<LanguageManager>();
    WriteFile("Scenes/Localized.json", kScene);
    ASSERT_TRUE(engine::SceneManager::LoadSceneImmediate("Localized"));
    // Gives the scene's components a frame to run in before their results are read.
    Frame();

    auto* canvas = engine::FindObjectOfType<engine::Canvas>()->transform();
    auto label = [&](const char* path) {
        return canvas->Find(path)->gameObject()->GetComponent<TextWithFontChanger>();
    };
    auto picture = [&](const char* path) { return canvas->Find(path)->gameObject()->GetComponent<engine::Image>(); };
    const std::string n = std::to_string(ToIndex(c.language));

    EXPECT_EQ(label("Title")->text, "title" + n);
    EXPECT_EQ(label("Caption")->text, "title" + n);
    EXPECT_EQ(label("Button")->text, "ok" + n);
    for (const char* path : {"Title", "Caption", "Button"}) {
        ASSERT_TRUE(label(path)->font) << path;
        EXPECT_EQ(label(path)->font->name, c.font) << path;
    }
    // Compares sprite handles, which works because a repeated load gives the cached asset. Nothing
    // may clear the resource cache between loading the scene and this line, so WriteFile must not
    // be called in between.
    EXPECT_EQ(picture("Logo")->sprite, engine::Resources::Load<engine::Sprite>(c.logo));
    EXPECT_EQ(picture("Short")->sprite, engine::Resources::Load<engine::Sprite>(c.short_));
}

// English is index 1 and takes entry 0, the one entry the short list has. Both Chinese languages
// reach past its end, so their short picture stays "Pics/ja".
INSTANTIATE_TEST_SUITE_P(
    Languages, SceneLocalizers,
    ::testing::Values(SceneCase{"Japan", LanguageDataType::Japan, "Pics/ja", "Pics/ja", "SceneFont"},
                      SceneCase{"English", LanguageDataType::English, "Pics/en", "Pics/en", "KTEGAKI"},
                      SceneCase{"ChinaCn", LanguageDataType::ChinaCn, "Pics/cn", "Pics/ja", "DFPYuanW7-GB"},
                      SceneCase{"ChinaTw", LanguageDataType::ChinaTw, "Pics/tw", "Pics/ja", "DFPGHaoTaiWangBeiW4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
