/*
 * Checks a game's resource folders and data sheets and writes one line for each distinct problem,
 * or a closing summary with totals when there is none. Check drives the run: it sets the resource
 * roots, opens a scratch scene, loads the word sheets and the five data sheets, then hands the
 * rows to one checker per sheet. The Report, the Words and the TemplateChecker are shared by those
 * checkers, so repeated findings collapse and each template is instantiated once. The walk over
 * the resource files comes near the end and gathers the label literals that the glyph check then
 * needs. The scratch scene must be active before the first template is loaded.
 */
#include "app/zelvint-data/content_check.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "collection/avatar_rules.h"
#include "data/avatar_data.h"
#include "data/background_data.h"
#include "data/const.h"
#include "data/data_error.h"
#include "data/gimmick_group_data.h"
#include "data/language_data.h"
#include "data/result_food_data.h"
#include "data/spreadsheet_data_manager.h"
#include "data/stage_data.h"
#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/io/html_color.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/font.h"
#include "game/stage_assembly.h"

namespace zelvint::content {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What the code itself asks for by name; the files and sheets name the rest.
constexpr std::array kCodeSounds = {
    "Sounds/SE/se_fly",   "Sounds/SE/se_stick", "Sounds/SE/se_ChickenVoice", "Sounds/SE/se_ChickenVoiceMini",
    "Sounds/SE/se_zabun", "Sounds/SE/se_fire",  "Sounds/SE/se_fall"};
// Scene names without their folder: Check puts "Scenes/" in front and accepts only a .json file. A
// scene that code opens by name belongs here, since a name written only in code is not found by
// the walk over the resource files.
constexpr std::array kCodeScenes = {"TransitionManager",
                                    "Main",
                                    "AvatarDialog",
                                    "GetAvatarDialog",
                                    "TimeSaleDialog",
                                    "UnableWatchVideoDialog",
                                    "SettingsDialog",
                                    "SaveFailedDialog",
                                    "ApplicationExitConfirmDialog"};
// Each of these ids must stand in all four UI word sheets. When code starts to use another UI word
// by number, add the number here, or its absence from a language goes unnoticed unless a resource
// file also names it.
constexpr std::array kCodeUiWords = {1,    2,    3,    4,    101,  102,  103,  104,  1000,
                                     1002, 1003, 3001, 3002, 3003, 3004, 3005, 3006, 3007,
                                     3008, 3009, 3010, 4001, 4101, 4102, 5501, 5505, 100001};
// A string in a resource file counts as an asset path when it begins with one of these. The
// closing slash matters: "Fonts/x" is taken as a path, while a plain word such as "Fontsize" is
// left alone.
constexpr std::array kAssetFolders = {"Sprites/",     "Backgrounds/",   "Sounds/",    "Fonts/",      "Animations/",
                                      "Effects/",     "GimmickGroups/", "Avatars/",   "Braziers/",   "ResultFoods/",
                                      "AvatarIcons/", "BrazierIcons/",  "Timelines/", "AssetBundle/"};
// The default for Resolves, used where a path's folder is known but not its kind. Callers that can
// accept only one kind pass a narrower list, so that a .json of the right name does not pass for a
// sound or a picture.
const std::vector<std::string> kAnyAsset = {".json", ".svg", ".png", ".wav",   ".ogg",        ".anim",    ".controller",
                                            ".ttf",  ".otf", ".ttc", ".mixer", ".animparams", ".playable"};
const std::vector<std::string> kPictures = {".svg", ".png"};
const std::vector<std::string> kSounds = {".wav", ".ogg"};

// Writes each problem to the stream as soon as it is found and counts it. The count is also what
// Check returns, so zero means that nothing was reported. The stream is held by reference and must
// outlive the report.
class Report {
public:
    explicit Report(std::ostream& out) : out_(out) {}
    void Add(const std::string& where, const std::string& what) {
        // The place and the text together form the key, so the same finding reached by two routes
        // is printed and counted once, while the same text at two places counts twice. The newline
        // keeps the two halves apart in the key.
        if (!seen_.insert(where + "\n" + what).second) return;
        out_ << where << ": " << what << "\n";
        ++count_;
    }
    int count() const { return count_; }

private:
    std::ostream& out_;
    std::set<std::string> seen_;
    int count_ = 0;
};

// Turns a zero-based index into the row number a reader counts from 1: index 2 with id 7 and
// column "value" gives "<sheet> row 3 (id 7), column value". Both the row and the id are given
// because an id may be missing or used twice.
std::string Row(std::string_view sheet, size_t index, int id, std::string_view column = {}) {
    std::string s = std::string(sheet) + " row " + std::to_string(index + 1) + " (id " + std::to_string(id) + ")";
    if (!column.empty()) s += ", column " + std::string(column);
    return s;
}

// Tells only whether some file answers to the path with one of the extensions; the contents are
// not opened. The path is given without its extension, as the resource files write it.
bool Resolves(const std::string& path, const std::vector<std::string>& extensions = kAnyAsset) {
    return engine::Resources::ResolveFile(path, extensions).has_value();
}

// Fetches a sheet's rows and then asks for the error of that sheet, so the load has to come first.
// The flag is only ever lowered, so one flag can collect the outcome of several calls; the caller
// sets it to true beforehand.
template <class T>
std::vector<std::shared_ptr<const T>> LoadSheet(std::string_view name, Report& report, bool& ok) {
    auto rows = SpreadsheetDataManager::Sheets().GetBaseDataList<T>(name);
    if (auto error = SpreadsheetDataManager::Sheets().SheetError(name)) {
        report.Add("sheet " + std::string(name), *error);
        ok = false;
    }
    return rows;
}

// ---------------------------------------------------------------- words

struct WordSheet {
    std::string name;
    std::map<int, std::string> words;
};

// All the game's words, loaded once by LoadWords and read-only afterwards. The position in both
// arrays is the language, and CheckGlyphs uses the same position to pick the language's font, so
// the order here, in LoadWords and in Const::LanguageFontArray must agree.
struct Words {
    std::array<WordSheet, 4> content, ui;  // by LanguageDataType: Japan, English, ChinaCn, ChinaTw

    void RequireUi(int id, const std::string& where, Report& report) const {
        Require(ui, id, where, report, "UI word");
    }
    void RequireContent(int id, const std::string& where, Report& report) const {
        Require(content, id, where, report, "word");
    }

private:
    // Looks in all four sheets instead of stopping at the first gap, so an id missing from two
    // languages gives two reports, each naming its sheet.
    static void Require(const std::array<WordSheet, 4>& sheets, int id, const std::string& where, Report& report,
                        const char* kind) {
        for (const auto& s : sheets)
            if (!s.words.count(id))
                report.Add(where, std::string(kind) + " " + std::to_string(id) + " is missing from " + s.name);
    }
};

// Collects the distinct {number} marks of a word: "{0} of {1}, {0}" gives {"{0}", "{1}"}. Being a
// set, it ignores order and repetition, so a translation may move or repeat an argument without
// being reported. Braces holding anything but digits are not counted.
std::set<std::string> Placeholders(const std::string& word) {
    static const std::regex re(R"(\{[0-9]+\})");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(word.begin(), word.end(), re); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

void LoadWordSheet(WordSheet& sheet, std::string_view name, Report& report) {
    // Required by LoadSheet but not passed on: a word sheet that fails to load is reported, yet it
    // does not hold back the stage check, which depends only on the flag in Check.
    bool ok = true;
    sheet.name = std::string(name);
    auto rows = LoadSheet<LanguageData>(name, report, ok);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = *rows[i];
        // emplace leaves an existing entry alone, so the map keeps the first row of a repeated id
        // and the later checks judge that one.
        if (!sheet.words.emplace(r.id, r.word).second)
            report.Add(Row(name, i, r.id, "id"), "the id is used twice (only the first row is ever shown)");
        if (r.word.empty()) report.Add(Row(name, i, r.id, "word"), "the word is empty");
    }
}

Words LoadWords(Report& report) {
    Words w;
    // Same language order as the ui list below and as the arrays in Words; the loop pairs names
    // and sheets by position alone.
    const std::array<std::string_view, 4> content = {Const::LangJapanDataSheet, Const::LangEnglishDataSheet,
                                                     Const::LangChineseSimplifiedDataSheet,
                                                     Const::LangChineseTraditionaldDataSheet};
    const std::array<std::string_view, 4> ui = {Const::UILangJapanDataSheet, Const::UILangEnglishDataSheet,
                                                Const::UILangChineseSimplifiedDataSheet,
                                                Const::UILangChineseTraditionaldDataSheet};
    for (size_t i = 0; i < 4; ++i) {
        LoadWordSheet(w.content[i], content[i], report);
        LoadWordSheet(w.ui[i], ui[i], report);
    }
    // A format must take the same arguments in every language, or one language loses a number.
    for (const auto* sheets : {&w.content, &w.ui})
        for (const auto& [id, word] : (*sheets)[0].words)
            for (size_t i = 1; i < 4; ++i) {
                // Ids of the first sheet are the measure. One that another language lacks is
                // passed over here, because a missing word is reported only where something asks
                // for it, through RequireUi or RequireContent. For example, "{0} pt" against "pt"
                // is reported, "{0} pt" against "pt {0}" is not.
                auto it = (*sheets)[i].words.find(id);
                if (it != (*sheets)[i].words.end() && Placeholders(it->second) != Placeholders(word))
                    report.Add((*sheets)[i].name + " id " + std::to_string(id),
                               "its placeholders differ from those of " + (*sheets)[0].name);
            }
    return w;
}

// ---------------------------------------------------------------- templates

const Json* FindComponent(const Json& object, std::string_view type) {
    if (!object.contains("components") || !object["components"].is_array()) return nullptr;
    for (const auto& c : object["components"])
        if (c.is_object() && c.value("type", "") == type) return &c;
    return nullptr;
}

// Accepts a null component and answers null, so that a search can be nested, as in
// Field(FindComponent(root, "X"), "y"), with a single test at the end. A missing "fields" and a
// missing entry give the same null.
const Json* Field(const Json* component, const char* name) {
    if (!component || !component->contains("fields")) return nullptr;
    const Json& f = (*component)["fields"];
    return f.is_object() && f.contains(name) ? &f[name] : nullptr;
}

// Follows an object path ("A/B") from a template's root.
const Json* FindObject(const Json& root, const std::string& path) {
    // The root's own name is not part of the path, and an empty path means the root itself. For
    // "A/B" the first turn takes "A" and sets start to 2, the second takes "B" and sets start to
    // 3, the length, which ends the loop. Any step without a matching child gives null.
    const Json* at = &root;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? path.size() : slash + 1;
        const Json* next = nullptr;
        if (at->contains("children") && (*at)["children"].is_array())
            for (const auto& c : (*at)["children"])
                if (c.is_object() && c.value("name", "") == name) {
                    next = &c;
                    break;
                }
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// "A/B#Type": the object at A/B, and the component named after '#'.
std::pair<const Json*, std::string> FindReference(const Json& root, const Json* ref) {
    // "Body/Head#Animator" gives the object at Body/Head and "Animator"; "#Animator" leaves an
    // empty path and so means the root; without '#' the type is empty. Only the object is looked
    // up here: whether it really carries the named component is for the caller to test.
    if (!ref || !ref->is_string()) return {nullptr, ""};
    std::string s = ref->get<std::string>();
    size_t hash = s.find('#');
    return {FindObject(root, s.substr(0, hash)), hash == std::string::npos ? "" : s.substr(hash + 1)};
}

bool HasColliderOn(const Json& object) {
    if (!object.contains("components")) return false;
    for (const auto& c : object["components"]) {
        std::string t = c.value("type", "");
        // Matches by ending, so "BoxCollider2D" (13 characters, the last 10 being "Collider2D")
        // counts and so does any other shape. The length must exceed 10, which leaves out the bare
        // name "Collider2D".
        if (t.size() > 10 && t.compare(t.size() - 10, 10, "Collider2D") == 0) return true;
    }
    return false;
}

// The animator parameters of the controller that an Animator component plays.
std::map<std::string, std::string> ControllerParameters(const Json* animator) {
    std::map<std::string, std::string> out;
    const Json* controller = Field(animator, "controller");
    if (!controller || !controller->is_string()) return out;
    auto file = engine::Resources::ResolveFile(controller->get<std::string>(), {".controller"});
    if (!file) return out;
    try {
        // An unreadable file becomes empty text, which the parser rejects with the same exception
        // as malformed JSON, so both cases end in the handler below.
        Json j = Json::parse(engine::ReadFileBytes(*file).value_or(""));
        for (const auto& p : j.value("parameters", Json::array())) out[p.value("name", "")] = p.value("type", "");
    } catch (const Json::exception&) {
    }
    return out;
}

// Uses only the object part of the reference and looks for an Animator on it, so the name after
// '#' has no influence. The result may be null, which ControllerParameters accepts.
const Json* AnimatorOf(const Json& root, const Json* animatorField) {
    auto [obj, type] = FindReference(root, animatorField);
    return obj ? FindComponent(*obj, "Animator") : nullptr;
}

// Loads each template once, keeps it, and checks the structure that its kind must have. The
// structural checks read the template's JSON, not the instance, which is gone by then. Since
// loaded_ holds the prefabs, the pointers that Load gives out stay usable for the checker's
// lifetime.
class TemplateChecker {
public:
    explicit TemplateChecker(Report& report) : report_(report) {}

    // Loads and instantiates a template once; returns its root object, or null when it is missing.
    const Json* Load(const std::string& path, const std::string& where) {
        auto it = loaded_.find(path);
        // A failed load is stored as null too, so it is not tried again, but the report below is
        // still made for each place that names the template. That way two rows with the same bad
        // path are both listed.
        if (it == loaded_.end()) it = loaded_.emplace(path, Instantiate(path)).first;
        if (!it->second) {
            report_.Add(where, "the template " + path + " does not exist or does not read as a template");
            return nullptr;
        }
        return &it->second->json()["root"];
    }

    void Avatar(const std::string& path, const std::string& where) {
        const Json* root = Load(path, where);
        if (!root) return;
        const std::string file = path + ".json";
        const Json* avatar = FindComponent(*root, "Avatar");
        if (!avatar) return report_.Add(file, "the root carries no Avatar");
        // The joint list is judged twice: its length here, then each entry below. A list of the
        // wrong length still has its bones checked, and a missing one is replaced by an empty
        // array so that the loop simply does nothing.
        const Json* joints = Field(avatar, "jointArray");
        if (!joints || !joints->is_array() || joints->size() < 4 || joints->size() > 6)
            report_.Add(file, "Avatar.jointArray must list 4 to 6 bones from head to tail");
        for (const Json& ref : joints && joints->is_array() ? *joints : Json::array()) {
            auto [bone, type] = FindReference(*root, &ref);
            std::string at = file + ", Avatar.jointArray " + ref.dump();
            if (!bone) {
                report_.Add(at, "names no object of the skin");
                continue;
            }
            if (bone->value("name", "").find("bone_kinoko_") == std::string::npos)
                report_.Add(at, "a bone's name must contain \"bone_kinoko_\" (gimmicks know the character by it)");
            if (!FindComponent(*bone, "Rigidbody2D")) report_.Add(at, "the bone has no Rigidbody2D");
            if (!HasColliderOn(*bone)) report_.Add(at, "the bone has no collider");
            if (!FindComponent(*bone, "MushroomCollision")) report_.Add(at, "the bone has no MushroomCollision");
        }
        // The reference needs its "#Type" part: an object alone is not enough, because the joint
        // is looked up by that type on the object.
        auto [holder, holderType] = FindReference(*root, Field(avatar, "fixedJoint"));
        if (!holder || holderType.empty() || !FindComponent(*holder, holderType))
            report_.Add(file, "Avatar.fixedJoint must name the joint that holds the skin on the title");
        // The animator is optional: a skin without the field passes. Once the field is there, its
        // controller must offer the Bool parameter, and a reference that leads nowhere gives an
        // empty map and so the same report.
        if (const Json* animatorField = Field(avatar, "animator")) {
            auto params = ControllerParameters(AnimatorOf(*root, animatorField));
            if (params["IsConnecting"] != "Bool")
                report_.Add(file + ", Avatar.animator", "its controller has no Bool parameter \"IsConnecting\"");
        }
    }

    void Group(const std::string& path, const std::string& where) {
        const Json* root = Load(path, where);
        if (!root) return;
        const Json* size = Field(FindComponent(*root, "GimmickGroup"), "size");
        if (!size || !size->is_number() || size->get<double>() <= 0)
            report_.Add(path + ".json", "the root needs a GimmickGroup with a positive size");
    }

    void Food(const std::string& path, const std::string& where) {
        const Json* root = Load(path, where);
        if (!root) return;
        const std::string file = path + ".json";
        // A missing or badly linked ResultFood is reported without returning, so the eventor is
        // still checked in the same run. Without an eventor there is no trigger left to examine,
        // hence the return further down.
        const Json* food = FindComponent(*root, "ResultFood");
        if (!food || !FindReference(*root, Field(food, "resultPivot")).first)
            report_.Add(file, "the root needs a ResultFood whose resultPivot names an object of the dish");
        const Json* eventor = FindComponent(*root, "ResultFoodEventor");
        if (!eventor) return report_.Add(file, "the root needs a ResultFoodEventor (the dish reacts to the landing)");
        const Json* trigger = Field(eventor, "triggerName");
        // The trigger's type is looked up only after it has proved to be a string, since reading
        // it as one would throw otherwise. A name the controller lacks yields an empty type, and a
        // parameter of another type, such as a Bool, fails in the same way.
        auto params = ControllerParameters(AnimatorOf(*root, Field(eventor, "animator")));
        if (!trigger || !trigger->is_string() || params[trigger->get<std::string>()] != "Trigger")
            report_.Add(file + ", ResultFoodEventor.triggerName", "names no trigger of the dish's animator");
    }

    // Counts failed paths as well, but each failed load is also reported, and Check prints this
    // number only when nothing was reported, so the printed figure covers templates that loaded.
    int loadedCount() const { return static_cast<int>(loaded_.size()); }

private:
    // Creates the template once in the active scene to bring out what the engine logs while
    // building it. The capture must exist before the instantiation. Anything above plain
    // information is reported against the template's own file, yet the prefab is still returned,
    // so the structural checks run on it too.
    std::shared_ptr<engine::Prefab> Instantiate(const std::string& path) {
        auto prefab = engine::Resources::Load<engine::Prefab>(path);
        if (!prefab || !prefab->json().contains("root")) return nullptr;
        engine::ScopedLogCapture capture;
        engine::GameObject* go = engine::Instantiate(*prefab);
        for (const auto& line : capture.lines())
            if (line.level != engine::LogLevel::Info) report_.Add(path + ".json", line.text);
        // Removed at once so that instances do not pile up in the scratch scene and one template
        // cannot meet the objects of another.
        if (go) engine::DestroyImmediate(go);
        return prefab;
    }

    Report& report_;
    std::map<std::string, std::shared_ptr<engine::Prefab>> loaded_;
};

// ---------------------------------------------------------------- labels

// Whether a label's literal would show the player text of one language: any letter, of any
// script. Digits, spaces, punctuation and symbols ("1.0.0", "+", "×2", "？？？") are the same in
// every language and may stay.
bool HasLetters(const std::string& text) {
    for (char32_t c : engine::DecodeUtf8(text)) {
        // Tested first because the next line passes over everything below 0xC0, ASCII letters
        // included. What no range below excludes counts as a letter: "×2" is 0xD7 and a digit, so
        // it gives false, while "é" (0xE9) gives true at the end.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
        if (c < 0xC0 || c == 0xD7 || c == 0xF7) continue;                            // ASCII, Latin-1 signs, × ÷
        if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F)) continue;  // punctuation, arrows, shapes
        // The three ranges are the full-width signs and digits with the full-width letters cut
        // out: A to Z sit at 0xFF21 to 0xFF3A and a to z at 0xFF41 to 0xFF5A, and those fall
        // through and count as letters. "？" is 0xFF1F and is skipped.
        if ((c >= 0xFF01 && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65)) continue;
        if (c >= 0x1F000 && c <= 0x1FAFF) continue;  // emoji and pictographs
        return true;
    }
    return false;
}

// Every label (a Text or a kind of Text) whose literal holds letters must be filled with a UI
// word by a TextLocalizer of the same file: otherwise players of the other languages read it in
// the language it was written in.
// A file's objects by their path from the file's top ("Dialog/Panel/Title"), for a scene
// ({"objects": [...]}), a template ({"root": {...}}) or a template written as its root object.
struct FileObjects {
    std::map<std::string, const Json*> byPath;
    std::string templateRoot;  // the root's name when the file is a template
};

// Paths here begin with the top object's own name, unlike those of FindObject. A root "Dialog"
// with a child "Panel" gives "Dialog" and "Dialog/Panel". An object without a string name is left
// out together with everything below it. The map points into the given JSON, which must outlive
// the result.
FileObjects CollectObjects(const Json& file) {
    FileObjects objects;
    std::function<void(const Json&, const std::string&)> collect = [&](const Json& node, const std::string& parent) {
        if (!node.is_object() || !node.contains("name") || !node["name"].is_string()) return;
        const std::string path = (parent.empty() ? "" : parent + "/") + node["name"].get<std::string>();
        objects.byPath[path] = &node;
        if (auto c = node.find("children"); c != node.end() && c->is_array())
            for (const Json& child : *c) collect(child, path);
    };
    const Json* root = nullptr;
    // The shapes are tried from the most to the least specific. The last one needs a name plus
    // components or children, so that JSON files which describe no objects, such as a font asset,
    // give an empty map and the label and control checks do nothing.
    if (auto o = file.find("objects"); o != file.end() && o->is_array()) {
        for (const Json& node : *o) collect(node, "");
    } else if (auto r = file.find("root"); r != file.end() && r->is_object()) {
        root = &*r;
    } else if (file.is_object() && file.contains("name") &&
               (file.contains("components") || file.contains("children"))) {
        root = &file;
    }
    if (root) {
        collect(*root, "");
        if (root->contains("name") && (*root)["name"].is_string())
            objects.templateRoot = (*root)["name"].get<std::string>();
    }
    return objects;
}

// The component types of one object, in order (entries without a type are skipped).
std::vector<std::string> ComponentTypes(const Json& node) {
    std::vector<std::string> types;
    if (auto c = node.find("components"); c != node.end() && c->is_array())
        for (const Json& comp : *c)
            if (comp.is_object() && comp.contains("type") && comp["type"].is_string())
                types.push_back(comp["type"].get<std::string>());
    return types;
}

// A label's literal and where it stands: the same in every language, so every font draws it.
struct Literal {
    std::string text, where;
};

// Works in two passes: first it gathers every object that some TextLocalizer of the file fills,
// then it judges the labels. They cannot be merged, since a localizer may come later in the map
// than the labels it fills. Unbound literals are also handed to the caller for CheckGlyphs.
void CheckLabels(const Json& file, const std::string& where, Report& report, std::vector<Literal>& literals) {
    static const engine::TypeInfo* textType = engine::TypeRegistry::Find("Text");
    if (!textType) return;
    // A template's objects may also be named by the path below its root ("Panel/Title").
    const FileObjects collected = CollectObjects(file);
    const auto& objects = collected.byPath;
    const std::string& templateRoot = collected.templateRoot;

    std::set<const Json*> bound;
    // Drops the "#Type" part and leading slashes, then tries the path as it stands and, in a
    // template, below the root's name. With the root "Dialog", "Panel/Title#Text" binds
    // "Dialog/Panel/Title". A path that matches nothing binds nothing, so its label is still
    // reported if it holds letters.
    auto bind = [&](std::string path) {
        path = path.substr(0, path.find('#'));
        while (!path.empty() && path.front() == '/') path.erase(0, 1);
        if (auto it = objects.find(path); it != objects.end()) bound.insert(it->second);
        if (!templateRoot.empty())
            if (auto it = objects.find(templateRoot + "/" + path); it != objects.end()) bound.insert(it->second);
    };
    for (const auto& [path, node] : objects)
        for (const Json& c : node->value("components", Json::array()))
            if (c.is_object() && c.value("type", "") == "TextLocalizer")
                for (const Json& group : c.value("fields", Json::object()).value("localizeDataArray", Json::array()))
                    for (const Json& data : group.value("textLocalizeDataArray", Json::array()))
                        for (const Json& label : data.value("textArray", Json::array()))
                            if (label.is_string()) bind(label.get<std::string>());

    for (const auto& [path, node] : objects) {
        for (const Json& c : node->value("components", Json::array())) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            const engine::TypeInfo* type = engine::TypeRegistry::Find(c["type"].get<std::string>());
            if (!type || !type->IsA(textType)) continue;
            const Json fields = c.value("fields", Json::object());
            if (!fields.is_object() || !fields.contains("text") || !fields["text"].is_string()) continue;
            const std::string text = fields["text"].get<std::string>();
            // A bound label's literal is replaced by words that CheckGlyphs tests in their own
            // language's font, so it is neither reported nor collected.
            if (bound.count(node)) continue;
            // Collected before the letter test, because digits and signs that may stay as literals
            // still need a glyph in every font.
            literals.push_back({text, where + ", object " + path});
            if (!HasLetters(text)) continue;
            report.Add(where + ", object " + path,
                       "the label shows the literal \"" + text +
                           "\" in every language: fill it with a UI word through a TextLocalizer (or leave it empty "
                           "for the code to fill)");
        }
    }
}

// Controls that stay silent on purpose, by file and object path: the video stand-in plays the
// ad network's screen, under which the game's own sound is paused and its feedback is not ours.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kSilentControls = {{
    {"Ads/RewardedVideoStandIn.json", "RewardedVideoStandIn/CloseButton"},
}};

// Every interface control answers a press with a sound (and the buttons with a tick): each
// Button, Toggle and Slider (or a kind of one) carries its receiver on the same object, and the
// receiver names something to play.
void CheckControls(const Json& file, const std::string& where, Report& report) {
    struct Control {
        const char* type;
        const char* receiver;
        const char* sound;  // what the receiver should play, for the message
    };
    static const Control kControls[] = {
        {"Button", "ButtonEventReceiver", "se_button, or se_cancel when it closes or goes back"},
        {"Toggle", "ToggleEventReceiver", "se_switch"},
        {"Slider", "SliderEventReceiver", "se_change"},
    };
    // The loop runs over a member of a temporary; binding to it keeps the whole FileObjects alive
    // until the loop ends. Storing only a reference returned from a helper function would not.
    for (const auto& [path, node] : CollectObjects(file).byPath) {
        if (std::any_of(kSilentControls.begin(), kSilentControls.end(),
                        [&, &p = path](const auto& e) { return e.first == where && e.second == p; }))
            continue;
        const std::vector<std::string> types = ComponentTypes(*node);
        for (const Control& control : kControls) {
            // An object is a control when it has the type itself or one derived from it. The plain
            // name comparison comes first, so the base names are recognised even where the
            // registry does not know them. An object with two kinds of control is checked for
            // each.
            const engine::TypeInfo* base = engine::TypeRegistry::Find(control.type);
            const bool isControl = std::any_of(types.begin(), types.end(), [&](const std::string& t) {
                const engine::TypeInfo* type = engine::TypeRegistry::Find(t);
                return t == control.type || (base && type && type->IsA(base));
            });
            if (!isControl) continue;
            const Json* receiver = nullptr;
            for (const Json& c : (*node)["components"])  // a control has components
                if (c.is_object() && c.value("type", "") == control.receiver) receiver = &c;
            const std::string at = where + ", object " + path;
            if (!receiver) {
                report.Add(at, std::string("the ") + control.type + " is silent: give it a " + control.receiver + " (" +
                                   control.sound + ") on the same object");
                continue;
            }
            const Json fields = receiver->value("fields", Json::object());
            // Accepts a non-empty string or a non-empty array under the key. It only asks whether
            // a sound is named; whether the file behind onClickPlaySEFilename exists is tested by
            // the walk in CheckFileReferences.
            auto named = [&](const char* key) {
                if (!fields.is_object() || !fields.contains(key)) return false;
                const Json& v = fields[key];
                return (v.is_string() && !v.get<std::string>().empty()) || (v.is_array() && !v.empty());
            };
            if (!named("onClickPlaySEFilename") && !named("randomPlaySEFilenames") &&
                !named("randomPlayVoiceFilenames"))
                report.Add(at,
                           std::string("the ") + control.receiver + " names no sound to play (" + control.sound + ")");
        }
    }
}

// ---------------------------------------------------------------- files

// Every resource path, template, sound file and word id named inside the resource files.
void CheckFileReferences(const Words& words, Report& report, int& files, std::vector<Literal>& literals) {
    std::set<fs::path> seen;
    for (const fs::path& root : engine::Resources::Roots()) {
        if (!fs::is_directory(root)) continue;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& p = it->path();
            // A folder called Data is left out with all it holds, at whatever depth. The recursion
            // has to be switched off before the iterator moves on, or it would already have
            // entered the folder.
            if (it->is_directory() && p.filename() == "Data") {
                it.disable_recursion_pending();
                continue;
            }
            std::string ext = p.extension().string();
            if (!it->is_regular_file() || (ext != ".json" && ext != ".anim" && ext != ".controller")) continue;
            fs::path rel = fs::relative(p, root);
            // The key is the path relative to its root, so when two roots hold the same relative
            // path, only the one from the earlier root is checked and counted.
            if (!seen.insert(rel).second) continue;
            ++files;
            Json j;
            try {
                j = Json::parse(engine::ReadFileBytes(p).value_or(""));
            } catch (const Json::exception& e) {
                report.Add(rel.string(), std::string("does not read as JSON: ") + e.what());
                continue;
            }
            // Carries two pieces of context down the tree for the messages: the path of the game
            // object it is in and the name of the last field. It is a std::function because the
            // lambda calls itself.
            std::function<void(const Json&, const std::string&, const std::string&)> walk =
                [&](const Json& v, const std::string& object, const std::string& key) {
                    std::string where = rel.string() + (object.empty() ? "" : ", object " + object) +
                                        (key.empty() ? "" : ", field " + key);
                    if (v.is_object()) {
                        // Only an object that looks like a game object extends the path: a name
                        // alone is not enough, since other records in a file may have a "name" of
                        // their own. With "Dialog" above and "Panel" here, the children are
                        // reported under "Dialog/Panel".
                        std::string inner = object;
                        if (v.contains("name") && v["name"].is_string() &&
                            (v.contains("components") || v.contains("children") || v.contains("transform") ||
                             v.contains("rectTransform")))
                            inner = (object.empty() ? "" : object + "/") + v["name"].get<std::string>();
                        for (const auto& [k, child] : v.items()) {
                            if (k == "localizeTextId" && child.is_number_integer())
                                words.RequireUi(child.get<int>(), where, report);
                            else if ((k == "filename" || k == "onClickPlaySEFilename" || k == "playSEFilename") &&
                                     child.is_string() && !child.get<std::string>().empty() &&
                                     !Resolves("Sounds/SE/" + child.get<std::string>(), kSounds))
                                report.Add(where + ", field " + k, "no sound Sounds/SE/" + child.get<std::string>());
                            else if (k == "template" && child.is_string() &&
                                     !Resolves(child.get<std::string>(), {".json"}))
                                report.Add(where, "no template " + child.get<std::string>());
                            // Goes on into every child, also one just examined by its key, so that
                            // nested objects are reached and the asset test for plain strings
                            // further down sees each value.
                            walk(child, inner, k);
                        }
                    } else if (v.is_array()) {
                        // Elements take over the key of their array, so a bad path inside a list
                        // is reported under the field that holds the list.
                        for (const auto& child : v) walk(child, object, key);
                    } else if (v.is_string()) {
                        const std::string& s = v.get_ref<const std::string&>();
                        for (const char* folder : kAssetFolders)
                            if (s.rfind(folder, 0) == 0 && !Resolves(s)) report.Add(where, "no asset " + s);
                    }
                };
            walk(j, "", "");
            CheckLabels(j, rel.string(), report, literals);
            CheckControls(j, rel.generic_string(), report);
        }
    }
}

// A font asset: its shipped files open, and its first family (when it names one) is installed.
void CheckFont(const std::string& name, const std::string& where, Report& report) {
    auto file = engine::Resources::ResolveFile("Fonts/" + name, {".json", ".ttf", ".otf"});
    if (!file) return report.Add(where, "no font asset Fonts/" + name);
    // A .ttf or .otf found directly passes without being opened; only a .json asset has lists to
    // examine below.
    if (file->extension() != ".json") return;
    std::vector<std::string> families, files;
    try {
        Json j = Json::parse(engine::ReadFileBytes(*file).value_or(""));
        // An entry that is not a string makes get throw one of the library's own exceptions, so it
        // is reported just like text that does not parse.
        for (const auto& f : j.value("files", Json::array())) files.push_back(f.get<std::string>());
        for (const auto& f : j.value("families", Json::array())) families.push_back(f.get<std::string>());
    } catch (const Json::exception& e) {
        return report.Add("Fonts/" + name + ".json", std::string("does not read as a font asset: ") + e.what());
    }
    if (families.empty() && files.empty())
        return report.Add("Fonts/" + name + ".json", "names neither \"files\" nor \"families\"");
    for (const std::string& f : files) {
        const fs::path path = file->parent_path() / f;
        if (!fs::is_regular_file(path))
            report.Add("Fonts/" + name + ".json", "the font file " + f + " is not beside it");
        else if (!engine::FontLibrary::FileHasGlyph({path.string(), 0, path.string()}, U'0'))
            report.Add("Fonts/" + name + ".json", "the font file " + f + " does not open as a font with digits");
    }
    if (!families.empty() && engine::FontLibrary::FindFamily(families[0]).path.empty())
        report.Add("Fonts/" + name + ".json",
                   "the font family \"" + families[0] + "\" is not installed (scripts/bootstrap installs it)");
}

// The files a font asset draws the game's text from: the ones it ships when it has any (the
// system's last resort must not hide a character they lack), else what its families found.
std::vector<engine::FontFile> DrawingFiles(const std::string& name) {
    auto font = engine::Resources::Load<engine::Font>("Fonts/" + name);
    if (!font) return {};
    std::vector<engine::FontFile> shipped = font->shippedFiles();
    return shipped.empty() ? font->files() : shipped;
}

// Every character the game shows is in the fonts that draw it: each language's words in that
// language's font, and labels' literals (shown in every language) in every font. One report per
// missing character and font, at its first use.
void CheckGlyphs(const Words& words, const std::vector<Literal>& literals, Report& report) {
    // Font files are looked up once per font name, and a character found missing is remembered
    // with that font. It is therefore reported at its first use only, while another font that
    // lacks it gets a report of its own.
    std::map<std::string, std::vector<engine::FontFile>> fonts;
    std::set<std::pair<std::string, char32_t>> reported;
    auto need = [&](const std::string& fontName, const std::string& text, const std::string& where) {
        auto it = fonts.find(fontName);
        if (it == fonts.end()) it = fonts.emplace(fontName, DrawingFiles(fontName)).first;
        if (it->second.empty()) return;  // CheckFont reported the asset
        for (char32_t c : engine::DecodeUtf8(text)) {
            // Characters below 0x20, such as a line break, are controls and need no glyph.
            if (c < 0x20 || reported.count({fontName, c})) continue;
            bool found = false;
            // One file that has the character is enough, and the search stops asking as soon as
            // one does.
            for (const auto& f : it->second) found = found || engine::FontLibrary::FileHasGlyph(f, c);
            if (found) continue;
            reported.insert({fontName, c});
            // At least four hexadecimal digits: "é" becomes U+00E9 and a character beyond the
            // first plane such as 0x1F600 becomes U+1F600. Sixteen bytes hold any 32-bit value
            // with the prefix and the final zero.
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            report.Add(where, "needs \"" + engine::EncodeUtf8(std::u32string(1, c)) + "\" (" + code +
                                  "), which the files of Fonts/" + fontName +
                                  " lack (make the fonts again: python3 tools/fonts/subset_fonts.py)");
        }
    };
    // The index stands for the language in the font list and in both word arrays alike, so a
    // language's words are tested only against its own font.
    for (size_t lang = 0; lang < Const::LanguageFontArray.size(); ++lang) {
        const std::string font(Const::LanguageFontArray[lang]);
        for (const auto* sheet : {&words.content[lang], &words.ui[lang]})
            for (const auto& [id, word] : sheet->words) need(font, word, sheet->name + " id " + std::to_string(id));
    }
    for (const Literal& l : literals)
        for (std::string_view font : Const::LanguageFontArray) need(std::string(font), l.text, l.where);
}

// ---------------------------------------------------------------- sheets

// Every skin the collection lists has a path of the game that grants it; a row without one would
// show its condition to a player who can never meet it.
void CheckWayToGet(const AvatarData& r, const std::string& at, Report& report) {
    // AvatarRules decides whether the skin can be had; the rest only works out the reason for the
    // message. A change of the rules there therefore calls for a look at the cases below.
    if (AvatarRules::HowToGet(r) != AvatarRules::WayToGet::None) return;
    if (r.Category() != AvatarCategory::Avatar && r.Category() != AvatarCategory::Brazier) return;  // said above
    const bool character = r.Category() == AvatarCategory::Avatar;
    switch (r.Condition()) {
        // Reasoned by elimination: the rules refused the row, so either it is not a character or,
        // if it is, its value is too low. The video case below is the mirror image, with grill
        // stands as the permitted category.
        case AcquisitionCondition::Stage:
        case AcquisitionCondition::PlayDays:
            if (!character)
                return report.Add(at + ", column category",
                                  "Stage and PlayDays skins must be character skins: the result and the title hand "
                                  "them over as the character's skin");
            return report.Add(at + ", column value", "a Stage or PlayDays skin needs a value of at least 1");
        case AcquisitionCondition::AvatarAdCount:
            if (character)
                return report.Add(at + ", column acquisitionCondition",
                                  "no way of the game gets this skin: the collection's videos earn grill stands only "
                                  "(give a character skin condition 4 or 5)");
            return report.Add(at + ", column value", "a grill stand earned with videos needs a value of at least 1");
        case AcquisitionCondition::Default:
            return report.Add(at + ", column acquisitionCondition",
                              "only the default skins (ids 1 and 1001) are owned from the start; no way of the game "
                              "gets another Default row");
        default:
            return report.Add(at + ", column acquisitionCondition", "no way of the game meets condition " +
                                                                        std::to_string(r.acquisitionCondition) +
                                                                        ", so this skin can never be had");
    }
}

void CheckAvatars(const RowList<AvatarData>& rows, const Words& words, TemplateChecker& templates, Report& report) {
    const std::string_view sheet = Const::AvatarDataSheet;
    std::set<int> ids;
    // The last Stage skin seen, skipping rows with other conditions in between. Equal values pass.
    // With values 10, 20, 15, 18 only the 15 is reported, because the comparison then goes on from
    // 15.
    const AvatarData* lastStage = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const AvatarData& r = *rows[i];
        if (!ids.insert(r.id).second) report.Add(Row(sheet, i, r.id, "id"), "the id is used twice");
        words.RequireContent(r.nameId, Row(sheet, i, r.id, "nameId"), report);
        if (r.Category() != AvatarCategory::Avatar && r.Category() != AvatarCategory::Brazier)
            report.Add(Row(sheet, i, r.id, "category"), "must be 1 (character) or 2 (grill stand)");
        if (r.acquisitionCondition < 1 || r.acquisitionCondition > 10)
            report.Add(Row(sheet, i, r.id, "acquisitionCondition"), "must be a condition from 1 to 10");
        CheckWayToGet(r, Row(sheet, i, r.id), report);
        if (r.Condition() == AcquisitionCondition::Stage) {
            if (lastStage && r.value < lastStage->value)
                report.Add(Row(sheet, i, r.id, "value"), "Stage skins must come in ascending value (" +
                                                             std::to_string(r.value) + " after " +
                                                             std::to_string(lastStage->value) + ")");
            lastStage = &r;
        }
        if (r.ratio < 0) report.Add(Row(sheet, i, r.id, "ratio"), "a weight cannot be negative");
        // Stops here because an empty name would turn the paths below into bare folder names and
        // add misleading reports about templates and icons.
        if (r.prefabName.empty()) {
            report.Add(Row(sheet, i, r.id, "prefabName"), "is empty");
            continue;
        }
        const std::string where = Row(sheet, i, r.id, "prefabName");
        if (r.Category() == AvatarCategory::Avatar) {
            templates.Avatar("Avatars/" + r.prefabName, where);
            if (!Resolves("AvatarIcons/" + r.prefabName)) report.Add(where, "no icon AvatarIcons/" + r.prefabName);
        } else {
            templates.Load("Braziers/" + r.prefabName, where);
            if (!Resolves("BrazierIcons/" + r.prefabName)) report.Add(where, "no icon BrazierIcons/" + r.prefabName);
        }
    }
    // Finds the first row with the id. The two default skins must exist and also have the right
    // category, so a row with the right id but the wrong category is reported as missing.
    auto find = [&](int id) {
        return std::find_if(rows.begin(), rows.end(), [id](const auto& r) { return r->id == id; });
    };
    if (auto a = find(Const::DefaultAvatarId); a == rows.end() || (*a)->Category() != AvatarCategory::Avatar)
        report.Add(std::string(sheet), "the default character skin (id 1, category 1) is missing");
    if (auto b = find(Const::DefaultBrazierId); b == rows.end() || (*b)->Category() != AvatarCategory::Brazier)
        report.Add(std::string(sheet), "the default grill stand (id 1001, category 2) is missing");
}

std::string GroupRow(const RowList<GimmickGroupData>& groups, const GimmickGroupData& g, std::string_view column) {
    // Finds the row by the address of the object, not by its id, so of two rows with one id the
    // right one is named. The group must be an element of this very list.
    size_t i =
        std::find_if(groups.begin(), groups.end(), [&](const auto& r) { return r.get() == &g; }) - groups.begin();
    return Row(Const::GimmickGroupDataSheet, i, g.id, column);
}

void CheckGroups(const RowList<GimmickGroupData>& groups, TemplateChecker& templates, Report& report) {
    std::set<int> ids;
    // All ids are gathered before any row is judged, because a whitelist may name a group that
    // comes later in the sheet. The second set, seen, grows row by row and serves only to catch
    // repeated ids.
    for (const auto& g : groups) ids.insert(g->id);
    std::set<int> seen;
    for (const auto& g : groups) {
        if (!seen.insert(g->id).second) report.Add(GroupRow(groups, *g, "id"), "the id is used twice");
        if (g->ratio < 0) report.Add(GroupRow(groups, *g, "ratio"), "a weight cannot be negative");
        templates.Group(g->TemplatePath(), GroupRow(groups, *g, "prefabName"));
        try {
            for (int id : g->WhiteList())
                if (!ids.count(id))
                    report.Add(GroupRow(groups, *g, "whiteList"),
                               "names group " + std::to_string(id) + ", which does not exist");
        } catch (const DataError& e) {
            report.Add(GroupRow(groups, *g, "whiteList"), e.what());
        }
    }
}

void CheckStages(const RowList<StageData>& stages, const RowList<GimmickGroupData>& groups, int lastStage,
                 Report& report) {
    const std::string_view sheet = Const::StageDataSheet;
    if (stages.empty() || stages.front()->stage > 1)
        report.Add(std::string(sheet), "needs a first row for stage 1 (its stage at most 1)");
    for (size_t i = 0; i < stages.size(); ++i) {
        const StageData& s = *stages[i];
        if (i > 0 && s.stage <= stages[i - 1]->stage)
            report.Add(Row(sheet, i, s.id, "stage"), "rows must come in ascending stage");
        // A row either lists its groups, and then each must exist, or leaves the list empty and
        // has its stages drawn at random, and only then do the two counts matter. A minimum of 3
        // with a maximum of 2 is reported; 3 and 3 is accepted.
        if (!s.gimmickGroupIds.empty()) {
            try {
                for (int id : s.GimmickGroupIdList())
                    if (std::none_of(groups.begin(), groups.end(), [id](const auto& g) { return g->id == id; }))
                        report.Add(Row(sheet, i, s.id, "gimmickGroupIds"),
                                   "names group " + std::to_string(id) + ", which does not exist");
            } catch (const DataError& e) {
                report.Add(Row(sheet, i, s.id, "gimmickGroupIds"), e.what());
            }
        } else if (s.gimmickCountMin < 1 || s.gimmickCountMax < s.gimmickCountMin) {
            report.Add(Row(sheet, i, s.id, "gimmickCountMin"),
                       "a random stage needs 1 <= gimmickCountMin <= gimmickCountMax");
        }
    }
    if (stages.empty()) return;

    // Every stage the player can reach: the static limits, then the very draw the game makes. One
    // cause is reported once, with the first stage it breaks and how many stages it breaks.
    struct Issue {
        int first = 0, count = 0;
    };
    // Keyed by place and text, which gathers the same cause across stages and also sorts the
    // reports by place and text, not by stage.
    std::map<std::pair<std::string, std::string>, Issue> issues;
    // Stages are visited in ascending order, so the first call for a cause sets its lowest stage.
    // A cause noted once for each stage from 12 to 30 ends with first 12 and count 19.
    auto note = [&](std::string where, std::string what, int stage) {
        Issue& i = issues[{std::move(where), std::move(what)}];
        if (i.count++ == 0) i.first = stage;
    };
    // Removes the stage number at the start of a log line; otherwise the same error at stages 12
    // and 13 would make two keys and be reported twice.
    static const std::regex stagePrefix(R"(^stage [0-9]+: )");
    for (int stage = 1; stage <= lastStage; ++stage) {
        auto row = StageAssembly::GetStageData(stage, stages);
        // Stages without a row and those with listed groups are left out: nothing is drawn at
        // random for them, and the ids of a list were checked above.
        if (!row || !row->gimmickGroupIds.empty()) continue;
        size_t rowIndex = std::find(stages.begin(), stages.end(), row) - stages.begin();
        const std::string at = "random stages of " + Row(sheet, rowIndex, row->id);
        // The groups whose range takes in this stage, both ends included; a negative endStage
        // means no upper end. With beginStage 5 and endStage 9 a group is a candidate at 9 but not
        // at 10, and one with beginStage 0 at no stage at all.
        RowList<GimmickGroupData> candidates;
        for (const auto& g : groups)
            if (g->beginStage >= 1 && g->beginStage <= stage && (g->endStage < 0 || g->endStage >= stage))
                candidates.push_back(g);
        if (std::none_of(candidates.begin(), candidates.end(),
                         [](const auto& g) { return g->isChooseableFirst && g->ratio > 0; }))
            note(at, "no group with isChooseableFirst and a positive ratio can open the stage", stage);
        // A stage of at most one group needs no successor, so the search for followers starts at
        // two.
        if (row->gimmickCountMax >= 2)
            for (const auto& g : candidates) {
                std::vector<int> white;
                try {
                    white = g->WhiteList();
                } catch (const DataError&) {
                    continue;  // reported with the group
                }
                // A follower must be another group, have a positive ratio and be named by the
                // whitelist, where an empty whitelist admits any. A group whose whitelist names
                // only itself therefore has none. Only candidates of this stage count, so a
                // whitelist may hold at one stage and fail at another.
                bool follower = std::any_of(candidates.begin(), candidates.end(), [&](const auto& h) {
                    return h != g && h->ratio > 0 &&
                           (white.empty() || std::find(white.begin(), white.end(), h->id) != white.end());
                });
                if (!follower)
                    note(GroupRow(groups, *g, "whiteList"), "strands random stages: no drawable group may follow it",
                         stage);
            }
        // The conditions above are worked out from the sheet; here the game's own assembly runs
        // once for the stage, and whatever it logs as an error becomes an issue. The capture must
        // be in place before the call.
        engine::ScopedLogCapture capture;
        auto list = StageAssembly::GetGimmickList(stage, *row, groups);
        for (const auto& line : capture.lines())
            if (line.level == engine::LogLevel::Error) note(at, std::regex_replace(line.text, stagePrefix, ""), stage);
        if (list.empty()) note(at, "the draw gives no group at all", stage);
    }
    for (const auto& [key, issue] : issues)
        report.Add(key.first, key.second + " (from stage " + std::to_string(issue.first) + ", " +
                                  std::to_string(issue.count) + " of the stages up to " + std::to_string(lastStage) +
                                  ")");
}

void CheckBackgrounds(const RowList<BackgroundData>& rows, int lastStage, Report& report) {
    const std::string_view sheet = Const::BackgroundDataSheet;
    if (rows.empty()) return report.Add(std::string(sheet), "needs at least one row");
    // Remembers whether each loop value is at least 1. The walk at the end calls the game's own
    // lookup, which would not come to an end with a smaller one, so that walk is skipped after
    // such a row.
    bool loopsOk = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const BackgroundData& r = *rows[i];
        if (r.loop < 1) {
            report.Add(Row(sheet, i, r.id, "loop"), "must be at least 1, or the background walk never ends");
            loopsOk = false;
        }
        if (i > 0 && r.stage <= rows[i - 1]->stage)
            report.Add(Row(sheet, i, r.id, "stage"), "rows must come in ascending stage");
        // HasSprite is asked first, because spriteName is dereferenced only when there is one; a
        // background of colour alone is accepted.
        if (r.HasSprite() && !Resolves("Backgrounds/" + *r.spriteName, kPictures))
            report.Add(Row(sheet, i, r.id, "spriteName"), "no picture Backgrounds/" + *r.spriteName);
        if (!engine::ParseHtmlColor(r.color))
            report.Add(Row(sheet, i, r.id, "color"), "\"" + r.color + "\" is no colour");
        if (!engine::ParseHtmlColor(r.spriteColor))
            report.Add(Row(sheet, i, r.id, "spriteColor"), "\"" + r.spriteColor + "\" is no colour");
    }
    if (!loopsOk) return;
    engine::ScopedLogCapture capture;
    // Stops at the first stage without a background, so a sheet that ends too early gives one
    // report and not one for each later stage.
    for (int stage = 1; stage <= lastStage; ++stage)
        if (!StageAssembly::GetBackgroundData(stage, rows)) {
            report.Add(std::string(sheet), "the rows never reach stage " + std::to_string(stage));
            break;
        }
}

void CheckFoods(const RowList<ResultFoodData>& rows, TemplateChecker& templates, Report& report) {
    const std::string_view sheet = Const::ResultFoodDataSheet;
    // Without such a dish there would be nothing to draw for the earliest stage. On an empty sheet
    // none_of is true, so that case is reported here as well.
    if (std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r->stage <= 1 && r->ratio > 0; }))
        report.Add(std::string(sheet), "needs a dish with stage at most 1 and a positive ratio");
    std::set<int> ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ResultFoodData& r = *rows[i];
        if (!ids.insert(r.id).second) report.Add(Row(sheet, i, r.id, "id"), "the id is used twice");
        if (r.ratio < 0) report.Add(Row(sheet, i, r.id, "ratio"), "a weight cannot be negative");
        templates.Food("ResultFoods/" + r.prefabName, Row(sheet, i, r.id, "prefabName"));
    }
}

// Templates no sheet names are still loaded, so a broken spare never waits for its first use.
void CheckSpareTemplates(TemplateChecker& templates) {
    // Templates already used by a row come from the checker's store and are not instantiated
    // again. The rest are only loaded and instantiated: the structural checks for skins, groups
    // and dishes run for rows of the sheets alone.
    for (const char* folder : {"GimmickGroups", "Avatars", "Braziers", "ResultFoods", "Effects"})
        for (const std::string& path : engine::Resources::ListPaths(typeid(engine::Prefab), folder))
            templates.Load(path, path);
}

}  // namespace

// Returns the number of problems, so 0 means that the content passed. It changes global engine
// state on the way: the resource roots, the sheet cache and the world. Given a resources folder,
// it replaces the roots, and that choice remains in force after the return.
int Check(const CheckOptions& options, std::ostream& out) {
    Report report(out);
    if (options.resources) {
        // Returns before any global state is touched and before the scratch folder exists, so
        // there is nothing to clean up; the summary line is not printed in this case.
        if (!fs::is_directory(*options.resources)) {
            report.Add(*options.resources, "is no folder");
            return report.count();
        }
        engine::Resources::SetRoots({*options.resources});
    }
    // Must come after the roots are set and before the first sheet is read, or rows kept from an
    // earlier load could be judged in place of those in the chosen folder.
    SpreadsheetDataManager::Sheets().ClearCache();
    engine::Engine::ResetWorld();

    // Templates are instantiated into a scratch scene of their own.
    fs::path scratch = fs::temp_directory_path() / ("zelvint_content_check_" + std::to_string(::getpid()));
    fs::create_directories(scratch / "Scenes");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the scene is loaded. The folder becomes a root on the next line so that the scene can be
    // found by its name.
    std::ofstream(scratch / "Scenes" / "ContentCheck.json") << R"({"objects": []})";
    engine::Resources::AddRoot(scratch);
    engine::SceneManager::SetActiveScene(engine::SceneManager::LoadSceneImmediate("ContentCheck"));

    Words words = LoadWords(report);
    for (int id : kCodeUiWords) words.RequireUi(id, "the game's code", report);

    // One flag for all five sheets. Only the stage check waits for it, as it sets stages against
    // groups and runs the game's draw on them; the other checks go on with whatever rows were
    // loaded.
    bool ok = true;
    auto avatars = LoadSheet<AvatarData>(Const::AvatarDataSheet, report, ok);
    auto stages = LoadSheet<StageData>(Const::StageDataSheet, report, ok);
    auto groups = LoadSheet<GimmickGroupData>(Const::GimmickGroupDataSheet, report, ok);
    auto backgrounds = LoadSheet<BackgroundData>(Const::BackgroundDataSheet, report, ok);
    auto foods = LoadSheet<ResultFoodData>(Const::ResultFoodDataSheet, report, ok);

    // One checker for all the calls below, so a template that is named by a row and found again
    // among the spares is loaded once.
    TemplateChecker templates(report);
    CheckAvatars(avatars, words, templates, report);
    CheckGroups(groups, templates, report);
    if (ok) CheckStages(stages, groups, options.lastStage, report);
    CheckBackgrounds(backgrounds, options.lastStage, report);
    CheckFoods(foods, templates, report);
    templates.Load("DontDestroyObject", "the game's code");
    CheckSpareTemplates(templates);

    for (const char* sound : kCodeSounds)
        if (!Resolves(sound, kSounds)) report.Add("the game's code", std::string("no sound ") + sound);
    for (const char* scene : kCodeScenes)
        if (!Resolves(std::string("Scenes/") + scene, {".json"}))
            report.Add("the game's code", std::string("no scene Scenes/") + scene);
    // CheckGlyphs stays silent about a font that yields no files and relies on this loop to have
    // reported the asset, so both must cover the same list of fonts.
    for (std::string_view font : Const::LanguageFontArray)
        CheckFont(std::string(font), "Const.LanguageFontArray", report);
    int files = 0;
    // Filled by CheckFileReferences and read by CheckGlyphs, which fixes the order of the two
    // calls.
    std::vector<Literal> literals;
    CheckFileReferences(words, report, files, literals);
    CheckGlyphs(words, literals, report);

    // The active scene came from the scratch folder, so the world is cleared first, then the
    // folder leaves the roots, and only then is it deleted. The other roots keep their order.
    engine::Engine::ResetWorld();
    engine::Resources::SetRoots([&] {
        auto roots = engine::Resources::Roots();
        roots.erase(std::remove(roots.begin(), roots.end(), scratch), roots.end());
        return roots;
    }());
    // With an error code remove_all does not throw, so a folder that cannot be deleted does not
    // alter the result of the check.
    std::error_code ec;
    fs::remove_all(scratch, ec);

    if (report.count() == 0)
        out << "content check: ok: " << avatars.size() << " skins, " << groups.size() << " gimmick groups, "
            << stages.size() << " stage rows (stages 1 to " << options.lastStage << "), " << backgrounds.size()
            << " backgrounds, " << foods.size() << " dishes, " << templates.loadedCount() << " templates, " << files
            << " files\n";
    else
        out << "content check: " << report.count() << " problem" << (report.count() == 1 ? "" : "s") << "\n";
    return report.count();
}

}  // namespace zelvint::content
