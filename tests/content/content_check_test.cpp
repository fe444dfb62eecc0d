// `zelvint-data content check`, run as the build runs it: on the shipped content, and on a small
// complete fixture that each case breaks in one place.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/io/resources.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Holds what a run of the tool leaves for a test to judge. The default exit code of -1 matches
// neither 0 nor 1, the two codes the tests expect, so a run that never ended normally cannot pass
// as either outcome.
struct Result {
    int exitCode = -1;
    // Standard output and standard error together, in the order they were written to the one file.
    std::string out;
};

// Runs the tool through the shell and waits for it. The output goes to a file named stdout in
// `scratch`, so that directory must exist before the call. Each run overwrites the file of the one
// before, which is why the text is read into the Result at once.
Result RunTool(const std::string& args, const fs::path& scratch) {
    // The order of the redirections matters: `2>&1` comes after `>`, so errors follow standard
    // output into the file. The other way round they would go to the test's own output and the
    // message searches would miss them.
    std::string cmd =
        std::string(ZELVINT_BINARY_DIR) + "/app/zelvint-data " + args + " > " + (scratch / "stdout").string() + " 2>&1";
    int status = std::system(cmd.c_str());
    // system() gives a wait status, not the exit code: an exit with 1 usually arrives as 256, and
    // WEXITSTATUS brings it back to 1. A status that is no normal exit becomes -1, and an output
    // file that cannot be read becomes an empty text.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, engine::ReadFileBytes(scratch / "stdout").value_or("")};
}

// A PCM WAV of a few silent samples: enough for the sounds to resolve.
void WriteWav(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // The sizes in the header must agree with what is written: the RIFF size 0x2c is 44, which is
    // 36 bytes of header after that field plus 8 bytes of samples, and the data size is the same
    // 8. A change to the number of samples has to change both.
    const char header[] =
        "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\x08\0\0\0";
    std::ofstream f(file, std::ios::binary);
    // The header holds zero bytes, so its length must come from sizeof and not from a string
    // function. The 1 taken off is the terminating zero the compiler adds to the literal.
    f.write(header, sizeof(header) - 1);
    // The length is given by hand because the text starts with a zero byte and would otherwise
    // count as empty. Eight bytes make four 16-bit samples.
    f.write("\0\0\0\0\0\0\0\0", 8);
}

// Gives each test its own copy of the fixture in a temporary directory. A test first changes the
// copy, through the editing methods or directly under `dir`, and then calls Check, which turns the
// sheets into the tool's data and checks the result. The members are public because the lambdas of
// the broken cases work on the fixture from outside the class.
class ContentCheckFixture : public ::testing::Test {
public:
    void SetUp() override {
        // The name of a parameterised test contains a slash, such as
        // "FailsNamingTheFault/MissingIcon". Left in, it would ask for a directory inside one that
        // does not exist; replaced, it gives one flat name. The process id keeps test processes
        // that run side by side out of each other's copies.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("zelvint_content_" + std::to_string(::getpid()) + "_" + name);
        // Clears what an interrupted run may have left under the same name. The copy below does
        // not overwrite, so a leftover file would make it throw.
        fs::remove_all(dir);
        fs::copy(fs::path(ZELVINT_TEST_DIR) / "content" / "fixtures" / "minimal", dir, fs::copy_options::recursive);
        // The fixture's fonts draw with the font files the game ships.
        for (const char* font : {"KleeOne-Regular-Subset.ttf", "LXGWWenKai-Regular-Subset.ttf"})
            fs::copy_file(fs::path(ZELVINT_RESOURCE_DIR) / "Fonts" / font, dir / "resources" / "Fonts" / font);
        // The sounds are generated instead of being stored with the fixture. Cases rely on single
        // names: MissingCodeSound deletes se_fire and expects the check to miss it, and the
        // receivers of the control scenes play se_fly.
        for (const char* s :
             {"se_fly", "se_stick", "se_ChickenVoice", "se_ChickenVoiceMini", "se_zabun", "se_fire", "se_fall"})
            WriteWav(dir / "resources" / "Sounds" / "SE" / (std::string(s) + ".wav"));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Exports the JSON sheets into the resources' Data directory and then checks those resources.
    // Edits to the sheets reach the check only through this export, so they must be made before
    // the call. The Result returned is that of the check alone.
    Result Check() {
        Result e =
            RunTool("sheets export " + (dir / "sheets").string() + " " + (dir / "resources" / "Data").string(), dir);
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value; the
        // check runs even after a failed export. The export has to succeed for broken sheets too:
        // with ResultFoodData.json deleted, it is the check that must report the fault.
        EXPECT_EQ(e.exitCode, 0) << e.out;
        return RunTool("content check --resources " + (dir / "resources").string(), dir);
    }

    // Rewrites one sheet's rows.
    void EditSheet(const std::string& sheet, const std::function<void(Json&)>& edit) {
        // The callback gets the sheet as a JSON array counted from 0, while the tool's messages
        // count rows from 1: an edit of rows[2] in AvatarData is reported as "row 3". A sheet that
        // cannot be read makes value() throw, which fails the test.
        fs::path p = dir / "sheets" / (sheet + ".json");
        Json rows = Json::parse(engine::ReadFileBytes(p).value());
        edit(rows);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the tool opens it.
        std::ofstream(p) << rows.dump(1);
    }
    // Replaces every occurrence in a file below the resources. A text that does not occur leaves
    // the content as it was, and the case would then fail for want of its message.
    void ReplaceInFile(const std::string& rel, const std::string& from, const std::string& to) {
        fs::path p = dir / "resources" / rel;
        std::string text = engine::ReadFileBytes(p).value();
        // Each search starts again from the beginning, so `to` must not contain `from`, and `from`
        // must not be empty; otherwise the loop would not end.
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
        std::ofstream(p) << text;
    }

    // Creates or replaces a file below the resources, along with missing directories. The cases
    // use it both to add templates and to overwrite a font file with plain text.
    void WriteResource(const std::string& rel, const std::string& text) {
        fs::create_directories((dir / "resources" / rel).parent_path());
        std::ofstream(dir / "resources" / rel) << text;
    }
    // The settings dialog's scene with one label, and a TextLocalizer filling `localized` with UI word 101.
    void WriteLabelScene(const std::string& labelComponent, const std::string& localized = "") {
        // The text starts with a comma because it is placed straight after the Canvas in the
        // component list. With no path it stays empty and the list holds the Canvas alone.
        std::string localizer;
        if (!localized.empty())
            localizer = R"(, {"type": "TextLocalizer", "fields": {"localizeDataArray": [{"textLocalizeDataArray": [)"
                        R"({"localizeTextId": 101, "textArray": [")" +
                        localized + R"("]}]}]}})";
        // `labelComponent` is inserted as it is, so it must be a complete JSON object. The object
        // "Other" gives a localizer a real target that is not the label.
        WriteResource("Scenes/SettingsDialog.json",
                      R"({"objects": [{"name": "SettingsDialog", "components": [{"type": "Canvas"})" + localizer +
                          R"(], "children": [{"name": "Panel", "children": [)"
                          R"({"name": "Label", "components": [)" +
                          labelComponent +
                          R"(]},)"
                          R"({"name": "Other", "components": [{"type": "Image"}]}]}]}]})");
    }

    // The settings dialog's scene with a control "Panel/Control" made of `components` under a
    // "Panel" made of `panelComponents`.
    void WriteControlScene(const std::string& components, const std::string& panelComponents = "") {
        // Both arguments are the inside of a JSON array: component objects parted by commas,
        // without the brackets. An empty text gives an object with no components.
        WriteResource("Scenes/SettingsDialog.json",
                      R"({"objects": [{"name": "SettingsDialog", "components": [{"type": "Canvas"}], "children": [)"
                      R"({"name": "Panel", "components": [)" +
                          panelComponents +
                          R"(], "children": [)"
                          R"({"name": "Control", "components": [)" +
                          components + R"(]}]}]}]})");
    }

    // The root of this test's copy: `sheets` holds the editable JSON, `resources` what the tool
    // checks, and the file stdout the output of the last run.
    fs::path dir;
};

// A button with no receiver, which the check must call silent unless the same object also carries
// one such as kButtonSound.
constexpr const char* kButton = R"({"type": "Button"})";
constexpr const char* kButtonSound =
    R"({"type": "ButtonEventReceiver", "fields": {"onClickPlaySEFilename": "se_fly", "vibrationType": 3}})";

// Passes no resource directory, so the tool uses its own default. The fixture's directory serves
// only to catch the output, and no export comes first.
TEST_F(ContentCheckFixture, TheShippedContentPasses) {
    Result r = RunTool("content check", dir);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("content check: ok: "), std::string::npos) << r.out;
}

// The expected line counts the fixture's rows, so a skin, group or stage row added to the fixture
// has to be added here as well.
TEST_F(ContentCheckFixture, TheCompleteFixturePasses) {
    Result r = Check();
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("content check: ok: 4 skins, 2 gimmick groups, 2 stage rows (stages 1 to 10000)"),
              std::string::npos)
        << r.out;
}

// Each way of the game to get a skin, on one row of the fixture: the check accepts them all.
TEST_F(ContentCheckFixture, SkinsOfEveryWayToGetPass) {
    EditSheet("AvatarData", [](Json& rows) {
        // A copy of the fourth row, a grill stand, taken to serve as the pattern for the new rows.
        // Each pass of the loop below changes its id, condition and value and appends it, so the
        // sheet ends with seven rows and the other columns are shared.
        Json grill = rows[3];
        rows[1]["acquisitionCondition"] = 5;  // a day of play
        rows[1]["value"] = 2;
        rows[2]["acquisitionCondition"] = 9;  // owned from the start
        rows[2]["value"] = 0;
        // Condition 10 gets the value 3 because it needs at least 1, as GrillStandOfNoVideos
        // shows; conditions 9 and 3 pass with 0.
        for (auto [id, condition, value] : {std::tuple{1002, 10, 3}, {1003, 9, 0}, {1004, 3, 0}}) {
            grill["id"] = id;
            grill["acquisitionCondition"] = condition;
            grill["value"] = value;
            rows.push_back(grill);
        }
    });
    Result r = Check();
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// One way to break the fixture and the report it must cause.
struct BrokenCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    // Runs after SetUp and before Check, on a fixture that is still complete.
    std::function<void(ContentCheckFixture&)> breakIt;
    // Searched for anywhere in the output, so it may be just a part of the line: some cases give
    // only the file's name, others start at "object" and leave out the scene.
    const char* message;  // the line that must name the fault
};

class ContentCheckBroken : public ContentCheckFixture, public ::testing::WithParamInterface<BrokenCase> {};

// Asks for exit code 1 exactly, so a tool that crashes or is not found does not count as having
// found the fault. The success line must be absent too: a report followed by "ok" would fail.
TEST_P(ContentCheckBroken, FailsNamingTheFault) {
    GetParam().breakIt(*this);
    Result r = Check();
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("content check: ok"), std::string::npos);
}

// Each case should break one rule only, with the other values kept valid, so that the message can
// be traced to the edit.
const BrokenCase kBroken[] = {
    {"MissingTemplate", [](ContentCheckFixture& f) { fs::remove(f.dir / "resources" / "GimmickGroups" / "g2.json"); },
     "GimmickGroupData row 2 (id 2), column prefabName: the template GimmickGroups/g2 does not exist"},
    {"WordMissingInOneLanguage",
     [](ContentCheckFixture& f) {
         // Deletes the row by its id and not by its position, so the case holds when words are
         // added to the sheet. The other languages keep the word, which makes this a gap in one
         // language.
         f.EditSheet("UILangChineseTraditionaldData", [](Json& rows) {
             rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Json& r) { return r["id"] == 4001; }),
                        rows.end());
         });
     },
     "the game's code: UI word 4001 is missing from UILangChineseTraditionaldData"},
    {"SkinNameMissingInOneLanguage",
     [](ContentCheckFixture& f) { f.EditSheet("LangEnglishData", [](Json& rows) { rows.erase(rows.begin() + 2); }); },
     "AvatarData row 3 (id 3), column nameId: word 3 is missing from LangEnglishData"},
    {"PlaceholderLostInTranslation",
     [](ContentCheckFixture& f) {
         // Keeps the word but drops its placeholder. The row still exists, so only the comparison
         // with the Japanese sheet can notice the difference.
         f.EditSheet("UILangEnglishData", [](Json& rows) {
             for (auto& r : rows)
                 if (r["id"] == 4001) r["word"] = "Stage";
         });
     },
     "UILangEnglishData id 4001: its placeholders differ from those of UILangJapanData"},
    {"WhiteListStrandsARandomStage",
     [](ContentCheckFixture& f) { f.EditSheet("GimmickGroupData", [](Json& rows) { rows[0]["whiteList"] = "1"; }); },
     "GimmickGroupData row 1 (id 1), column whiteList: strands random stages: no drawable group may follow it (from "
     "stage 2, 9999 of the stages up to 10000)"},
    {"NoGroupCanOpenARandomStage",
     [](ContentCheckFixture& f) { f.EditSheet("GimmickGroupData", [](Json& rows) { rows[0]["ratio"] = 0; }); },
     "random stages of StageData row 2 (id 2): no group with isChooseableFirst and a positive ratio can open the "
     "stage"},
    {"FixedStageNamesNoGroup",
     [](ContentCheckFixture& f) { f.EditSheet("StageData", [](Json& rows) { rows[0]["gimmickGroupIds"] = "1,7"; }); },
     "StageData row 1 (id 1), column gimmickGroupIds: names group 7, which does not exist"},
    {"StageSkinsOutOfOrder",
     [](ContentCheckFixture& f) { f.EditSheet("AvatarData", [](Json& rows) { rows[2]["value"] = 3; }); },
     "AvatarData row 3 (id 3), column value: Stage skins must come in ascending value (3 after 5)"},
    {"PlayDaysSkinOfValueZero",
     [](ContentCheckFixture& f) {
         // The same row and condition pass with the value 2 in SkinsOfEveryWayToGetPass; the 0
         // alone is the fault.
         f.EditSheet("AvatarData", [](Json& rows) {
             rows[1]["acquisitionCondition"] = 5;
             rows[1]["value"] = 0;
         });
     },
     "AvatarData row 2 (id 2), column value: a Stage or PlayDays skin needs a value of at least 1"},
    {"StageSkinOnAGrill",
     [](ContentCheckFixture& f) {
         // The value 20 meets the rule of at least 1, so what remains wrong is the category:
         // rows[3] is a grill stand.
         f.EditSheet("AvatarData", [](Json& rows) {
             rows[3]["acquisitionCondition"] = 4;
             rows[3]["value"] = 20;
         });
     },
     "AvatarData row 4 (id 1001), column category: Stage and PlayDays skins must be character skins"},
    // Skins no way of the game grants: their detail would promise what nobody can do.
    {"CharacterSkinEarnedWithVideos",
     [](ContentCheckFixture& f) {
         // Condition 10 with the value 3 is accepted for a grill stand in
         // SkinsOfEveryWayToGetPass. Here it stands on a character skin, so the refusal comes from
         // the kind of skin and not from the numbers.
         f.EditSheet("AvatarData", [](Json& rows) {
             rows[2]["acquisitionCondition"] = 10;
             rows[2]["value"] = 3;
         });
     },
     "AvatarData row 3 (id 3), column acquisitionCondition: no way of the game gets this skin: the collection's "
     "videos earn grill stands only"},
    {"SkinOfACountNoRuleMeets",
     [](ContentCheckFixture& f) { f.EditSheet("AvatarData", [](Json& rows) { rows[2]["acquisitionCondition"] = 6; }); },
     "AvatarData row 3 (id 3), column acquisitionCondition: no way of the game meets condition 6, so this skin can "
     "never be had"},
    {"DefaultSkinThatIsNotTheDefault",
     [](ContentCheckFixture& f) { f.EditSheet("AvatarData", [](Json& rows) { rows[2]["acquisitionCondition"] = 1; }); },
     "AvatarData row 3 (id 3), column acquisitionCondition: only the default skins (ids 1 and 1001) are owned from "
     "the start"},
    {"GrillStandOfNoVideos",
     [](ContentCheckFixture& f) {
         // Appends a copy of the grill stand, which becomes rows[4] and is reported as row 5. It
         // gets an id of its own so that the value 0 is the fault to be found and not a repeated
         // id.
         f.EditSheet("AvatarData", [](Json& rows) {
             rows.push_back(rows[3]);
             rows[4]["id"] = 1002;
             rows[4]["nameId"] = 1001;
             rows[4]["acquisitionCondition"] = 10;
             rows[4]["value"] = 0;
         });
     },
     "AvatarData row 5 (id 1002), column value: a grill stand earned with videos needs a value of at least 1"},
    {"BackgroundWalkNeverEnds",
     [](ContentCheckFixture& f) { f.EditSheet("BackgroundData", [](Json& rows) { rows[0]["loop"] = 0; }); },
     "BackgroundData row 1 (id 1), column loop: must be at least 1"},
    {"MissingIcon", [](ContentCheckFixture& f) { fs::remove(f.dir / "resources" / "AvatarIcons" / "kinoko.svg"); },
     "AvatarData row 1 (id 1), column prefabName: no icon AvatarIcons/kinoko"},
    {"SpriteMissingInATemplate",
     [](ContentCheckFixture& f) { f.ReplaceInFile("Braziers/grill.json", "Sprites/dot", "Sprites/nothing"); },
     "Braziers/grill.json, object grill, field sprite: no asset Sprites/nothing"},
    {"BoneWithoutThePrefix",
     [](ContentCheckFixture& f) { f.ReplaceInFile("Avatars/kinoko.json", "bone_kinoko_3", "tail"); },
     "Avatars/kinoko.json, Avatar.jointArray \"tail#Rigidbody2D\": a bone's name must contain \"bone_kinoko_\""},
    {"DishTriggerTheAnimatorLacks",
     [](ContentCheckFixture& f) { f.ReplaceInFile("ResultFoods/plate.json", "\"Land\"", "\"Plop\""); },
     "ResultFoods/plate.json, ResultFoodEventor.triggerName: names no trigger of the dish's animator"},
    {"UnknownComponentInATemplate",
     [](ContentCheckFixture& f) { f.ReplaceInFile("GimmickGroups/g1.json", "BoxCollider2D", "BoxColliderX"); },
     "GimmickGroups/g1.json: "},
    {"MissingCodeSound",
     [](ContentCheckFixture& f) { fs::remove(f.dir / "resources" / "Sounds" / "SE" / "se_fire.wav"); },
     "the game's code: no sound Sounds/SE/se_fire"},
    {"MissingSheet", [](ContentCheckFixture& f) { fs::remove(f.dir / "sheets" / "ResultFoodData.json"); },
     "sheet ResultFoodData: "},
    {"EnglishLiteralLabel",
     [](ContentCheckFixture& f) { f.WriteLabelScene(R"({"type": "Text", "fields": {"text": "OK"}})"); },
     "Scenes/SettingsDialog.json, object SettingsDialog/Panel/Label: the label shows the literal \"OK\" in every "
     "language"},
    {"JapaneseLiteralInAKindOfText",
     [](ContentCheckFixture& f) {
         // The component is not a plain Text, so this shows that the check also looks at the other
         // kinds of text component.
         f.WriteLabelScene(R"({"type": "TextWithFontChanger", "fields": {"text": "設定"}})");
     },
     "object SettingsDialog/Panel/Label: the label shows the literal \"設定\""},
    {"LetterAmongSymbols",
     [](ContentCheckFixture& f) { f.WriteLabelScene(R"({"type": "Text", "fields": {"text": "×2 x"}})"); },
     "the label shows the literal \"×2 x\""},
    {"LocalizerFillsAnotherLabel",
     [](ContentCheckFixture& f) {
         // The localizer is valid but fills "Other". A localizer somewhere in the scene is not
         // enough; its path must lead to the label itself.
         f.WriteLabelScene(R"({"type": "Text", "fields": {"text": "Close"}})", "SettingsDialog/Panel/Other");
     },
     "object SettingsDialog/Panel/Label: the label shows the literal \"Close\""},
    {"WordNeedsACharacterNoShippedFontHas",
     [](ContentCheckFixture& f) { f.EditSheet("LangJapanData", [](Json& rows) { rows[0]["word"] = "鬱きのこ"; }); },
     "LangJapanData id 1: needs \"鬱\" (U+9B31), which the files of Fonts/KTEGAKI lack (make the fonts again: "
     "python3 tools/fonts/subset_fonts.py)"},
    {"LiteralNeedsACharacterNoShippedFontHas",
     [](ContentCheckFixture& f) { f.WriteLabelScene(R"({"type": "Text", "fields": {"text": "★2"}})"); },
     "Scenes/SettingsDialog.json, object SettingsDialog/Panel/Label: needs \"★\" (U+2605), which the files of "
     "Fonts/"},
    {"ShippedFontFileMissing",
     [](ContentCheckFixture& f) { fs::remove(f.dir / "resources" / "Fonts" / "LXGWWenKai-Regular-Subset.ttf"); },
     "Fonts/KTEGAKI.json: the font file LXGWWenKai-Regular-Subset.ttf is not beside it"},
    {"ShippedFontFileDamaged",
     [](ContentCheckFixture& f) { f.WriteResource("Fonts/KleeOne-Regular-Subset.ttf", "not a font"); },
     "Fonts/KTEGAKI.json: the font file KleeOne-Regular-Subset.ttf does not open as a font with digits"},
    {"SilentButton", [](ContentCheckFixture& f) { f.WriteControlScene(kButton); },
     "Scenes/SettingsDialog.json, object SettingsDialog/Panel/Control: the Button is silent: give it a "
     "ButtonEventReceiver (se_button, or se_cancel when it closes or goes back) on the same object"},
    {"ReceiverOnTheParent", [](ContentCheckFixture& f) { f.WriteControlScene(kButton, kButtonSound); },
     "object SettingsDialog/Panel/Control: the Button is silent"},
    {"SilentKindOfButton", [](ContentCheckFixture& f) { f.WriteControlScene(R"({"type": "ButtonWithText"})"); },
     "object SettingsDialog/Panel/Control: the Button is silent"},
    {"SilentToggle",
     [](ContentCheckFixture& f) { f.WriteControlScene(std::string(R"({"type": "Toggle"}, )") + kButtonSound); },
     "object SettingsDialog/Panel/Control: the Toggle is silent: give it a ToggleEventReceiver (se_switch)"},
    {"SilentSlider", [](ContentCheckFixture& f) { f.WriteControlScene(R"({"type": "Slider"})"); },
     "object SettingsDialog/Panel/Control: the Slider is silent: give it a SliderEventReceiver (se_change)"},
    {"ReceiverThatNamesNoSound",
     [](ContentCheckFixture& f) {
         // The receiver is on the right object but has only a vibration. This is a different fault
         // from a missing receiver and has its own message.
         f.WriteControlScene(std::string(kButton) +
                             R"(, {"type": "ButtonEventReceiver", "fields": {"vibrationType": 3}})");
     },
     "object SettingsDialog/Panel/Control: the ButtonEventReceiver names no sound to play"},
    {"SilentButtonOfATemplate",
     [](ContentCheckFixture& f) {
         // The file holds the object itself at its top level, so the reported path is just "Slot".
         // The case adds no reference to the template; the check has to find it among the
         // resources.
         f.WriteResource("Effects/slot.json",
                         R"({"name": "Slot", "components": [{"type": "Button"}], "children": []})");
     },
     "Effects/slot.json, object Slot: the Button is silent"},
    {"TemplateLabel",
     [](ContentCheckFixture& f) {
         // Here the object sits under a "root" key, the second form of template the check must
         // read. The path in the message starts at the object's name, "Banner", and not at "root".
         f.WriteResource("Effects/banner.json",
                         R"({"root": {"name": "Banner", "children": [{"name": "Caption", "components": [)"
                         R"({"type": "Text", "fields": {"text": "Goal!"}}]}]}})");
     },
     "Effects/banner.json, object Banner/Caption: the label shows the literal \"Goal!\""},
};

// Labels whose literal is the same in every language, or that a TextLocalizer fills.
struct LabelCase {
    const char* name;
    // The label's plain text; the test does the JSON quoting.
    std::string text;
    std::string localized;  // the path a TextLocalizer fills, or "" for none
};

// A class of its own because a parameterised fixture takes one type of parameter, and these cases
// carry a LabelCase instead of a BrokenCase.
class ContentCheckLabels : public ContentCheckFixture, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ContentCheckLabels, PassWithoutAWord) {
    // dump() adds the quotes and escapes what needs it, so OK becomes "OK" in the scene and an
    // empty text becomes a pair of quotes. The braces added after it close the fields and the
    // component.
    WriteLabelScene(R"({"type": "Text", "fields": {"text": )" + Json(GetParam().text).dump() + "}}",
                    GetParam().localized);
    Result r = Check();
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// In a template the localizer's path starts below the root, so it is "Caption" and not
// "Banner/Caption", whereas the paths in a scene begin with the root object's name. TemplateLabel
// has the same caption without a localizer and must fail.
TEST_F(ContentCheckFixture, ATemplatesLabelMayBeFilledByAPathBelowItsRoot) {
    WriteResource(
        "Effects/banner.json",
        R"({"root": {"name": "Banner", "components": [{"type": "TextLocalizer", "fields": {)"
        R"("localizeDataArray": [{"textLocalizeDataArray": [{"localizeTextId": 101, "textArray": ["Caption"]}]}]}}],)"
        R"( "children": [{"name": "Caption", "components": [{"type": "TextWithFontChanger", "fields": {"text": "Goal!"}}]}]}})");
    Result r = Check();
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// The unlocalized texts contain no letters: digits, punctuation and numbered placeholders pass,
// while the single x in "×2 x" makes LetterAmongSymbols fail. The last case adds a component name
// after "#", and the path must still count as filling the label.
INSTANTIATE_TEST_SUITE_P(Fixture, ContentCheckLabels,
                         ::testing::Values(LabelCase{"Empty", "", ""}, LabelCase{"Version", "1.0.0", ""},
                                           LabelCase{"Symbols", "？？？ ！2 +% {0}/{1}", ""},
                                           LabelCase{"Localized", "OK", "SettingsDialog/Panel/Label"},
                                           LabelCase{"LocalizedByComponent", "OK",
                                                     "SettingsDialog/Panel/Label#TextWithFontChanger"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Controls that sound: a receiver with its effect, a random list, a voice.
class ContentCheckControls : public ContentCheckFixture, public ::testing::WithParamInterface<std::string> {};

// The counterpart of the silent cases: the same scene, with the receiver on the control's own
// object instead of on its parent or nowhere.
TEST_P(ContentCheckControls, PassWithTheirReceiver) {
    WriteControlScene(GetParam());
    Result r = Check();
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// The parameters are JSON and cannot serve as test names, so these cases go by their index. One of
// them lists the receiver before the Button, which shows that the order of the components does not
// matter.
INSTANTIATE_TEST_SUITE_P(
    Fixture, ContentCheckControls,
    ::testing::Values(
        std::string(kButton) + ", " + kButtonSound, std::string(R"({"type": "ButtonWithText"}, )") + kButtonSound,
        R"({"type": "Button"}, {"type": "ButtonEventReceiver", "fields": {"randomPlaySEFilenames": ["se_fly"]}})",
        R"({"type": "ButtonEventReceiver", "fields": {"randomPlayVoiceFilenames": ["v"]}}, {"type": "Button"})",
        R"({"type": "Toggle"}, {"type": "ToggleEventReceiver", "fields": {"onClickPlaySEFilename": "se_fly"}})",
        R"({"type": "Slider"}, {"type": "SliderEventReceiver", "fields": {"onClickPlaySEFilename": "se_fly"}})"));

// Names each test after its case, so one can be run alone with a filter ending in, for example,
// "FailsNamingTheFault/MissingIcon".
INSTANTIATE_TEST_SUITE_P(Fixture, ContentCheckBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
