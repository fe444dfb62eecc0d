/*
 * Answers questions about skin rows from the row and the record handed in, without changing
 * either. The texts also need LanguageManager, and the icon and template functions look into the
 * resources. The searches skip null rows and return the first match in sheet order, so the order
 * of the sheet matters, above all to NextStageSkin, which expects stage values to rise. The one
 * piece of state kept between calls is FindWorn's set of warnings already given.
 */
#include "collection/avatar_rules.h"

#include <algorithm>
#include <set>
#include <utility>

#include "data/const.h"
#include "data/spreadsheet_data_manager.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/sprite.h"
#include "ui/language_manager.h"

namespace zelvint {

namespace {

// Conditions whose target the player can count toward, and the count so far.
bool Counted(const AvatarData& row, const GameData& record, int& count) {
    switch (row.Condition()) {
        // record.stage is the stage being played, so one fewer has been cleared: at stage 8 the
        // count is 7.
        case AcquisitionCondition::Stage: count = record.stage - 1; return true;
        case AcquisitionCondition::PlayDays: count = record.dailyLoginCount; return true;
        // count is left untouched here, so callers must look at the result before using it.
        default: return false;
    }
}

std::shared_ptr<engine::Prefab> LoadTemplate(const std::string& path) {
    auto prefab = engine::Resources::Load<engine::Prefab>(path);
    if (!prefab) engine::Log::Error("no template at " + path);
    return prefab;
}

}  // namespace

// Works in one pass and never scans inserted text again, so an argument that contains "{0}" stays
// as it is. A number without an argument, such as "{3}" with one argument, is copied unchanged.
std::string AvatarRules::Fill(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(format.size() + 8);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{') {
            const size_t close = format.find('}', i + 1);
            // Needs one or two characters between the braces: "{}" and "{100}" stay as text, and
            // std::stoi below gets at most two digits, so it cannot overflow.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 3) {
                const std::string_view digits = format.substr(i + 1, close - i - 1);
                if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                    const size_t n = static_cast<size_t>(std::stoi(std::string(digits)));
                    if (n < arguments.size()) {
                        out += arguments[n];
                        // i moves to the closing brace and the loop's own step passes it; continue
                        // keeps the opening brace from being copied.
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += format[i];
    }
    return out;
}

std::string AvatarRules::Name(const AvatarData& avatarData) {
    LanguageManager* language = LanguageManager::Instance();
    return language ? language->getWord(avatarData.nameId) : " ";
}

std::string AvatarRules::AcquisitionConditionText(const AvatarData& avatarData) {
    LanguageManager* language = LanguageManager::Instance();
    if (!language) return " ";
    const std::string word = language->GetWordUI(AcquisitionConditionTextFormatId + avatarData.acquisitionCondition);
    const auto condition = avatarData.Condition();
    // These two words are returned unfilled, so a "{0}" in them would reach the player; the other
    // conditions get the row's value as argument 0.
    if (condition == AcquisitionCondition::Default || condition == AcquisitionCondition::Gacha) return word;
    return Fill(word, {std::to_string(avatarData.value)});
}

std::string AvatarRules::GetAcquisitionConditionProgressText(const AvatarData& avatarData, const GameData& gameData) {
    int count = 0;
    // The count is not capped at the target, so a passed condition can read "12/10".
    if (!Counted(avatarData, gameData, count)) return "";
    return std::to_string(count) + "/" + std::to_string(avatarData.value);
}

float AvatarRules::GetAcquisitionConditionProgress(const AvatarData& avatarData, const GameData& gameData) {
    int count = 0;
    // -1 rather than 0, because 0 is a real progress; AvatarDetail hides its gauge on a negative
    // value.
    if (!Counted(avatarData, gameData, count)) return -1;
    // The content check keeps these values at 1 or more; a damaged sheet must not divide by 0.
    if (avatarData.value <= 0) return count > 0 ? 1.0f : 0.0f;
    // The casts keep the fraction: 7 of 10 gives 0.7, where integer division would give 0.
    return static_cast<float>(count) / static_cast<float>(avatarData.value);
}

bool AvatarRules::CheckGetAvatar(const AvatarData& avatarData, const GameData& gameData) {
    switch (avatarData.Condition()) {
        // Strictly less, because the stage being played is not cleared yet: a value of 10 is met
        // from stage 11 on. Days of play count in full, so a value of 7 is met on day 7.
        case AcquisitionCondition::Stage: return avatarData.value < gameData.stage;
        case AcquisitionCondition::PlayDays: return gameData.dailyLoginCount >= avatarData.value;
        case AcquisitionCondition::Included: return true;
        // Also the answer for default and video skins, so false here does not mean that the player
        // lacks the skin.
        default: return false;
    }
}

bool AvatarRules::EarnedWithVideos(const AvatarData& avatarData) {
    return avatarData.Category() == AvatarCategory::Brazier &&
           avatarData.Condition() == AcquisitionCondition::AvatarAdCount && avatarData.value >= 1;
}

// Judges the row alone, without the record. A counted condition with a value below 1, or one on a
// category its path does not serve, gives None.
AvatarRules::WayToGet AvatarRules::HowToGet(const AvatarData& avatarData) {
    const bool character = avatarData.Category() == AvatarCategory::Avatar;
    switch (avatarData.Condition()) {
        case AcquisitionCondition::Default: {
            // Only the two skins the record starts with; the record owns no other Default row.
            const bool isDefault = character ? avatarData.id == Const::DefaultAvatarId
                                             : avatarData.Category() == AvatarCategory::Brazier &&
                                                   avatarData.id == Const::DefaultBrazierId;
            return isDefault ? WayToGet::OwnedFromTheStart : WayToGet::None;
        }
        case AcquisitionCondition::Included:
            // The whole "or" is the test of the ?: here, so just a row of neither category gives
            // None.
            return character || avatarData.Category() == AvatarCategory::Brazier ? WayToGet::OwnedFromTheStart
                                                                                 : WayToGet::None;
        // The result and the title hand these over as the character's skin.
        case AcquisitionCondition::Stage:
            return character && avatarData.value >= 1 ? WayToGet::StageResult : WayToGet::None;
        case AcquisitionCondition::PlayDays:
            return character && avatarData.value >= 1 ? WayToGet::TitleOnADayOfPlay : WayToGet::None;
        case AcquisitionCondition::AvatarAdCount:
            return EarnedWithVideos(avatarData) ? WayToGet::CollectionVideos : WayToGet::None;
        case AcquisitionCondition::NotAvailable: return WayToGet::NotListed;
        default: return WayToGet::None;
    }
}

std::string AvatarRules::TemplatePath(const AvatarData& avatarData) { return "Avatars/" + avatarData.prefabName; }

std::string AvatarRules::BrazierTemplatePath(const AvatarData& avatarData) {
    return "Braziers/" + avatarData.prefabName;
}

std::string AvatarRules::IconPath(const AvatarData& avatarData) {
    return (avatarData.Category() == AvatarCategory::Avatar ? "AvatarIcons/" : "BrazierIcons/") + avatarData.prefabName;
}

std::shared_ptr<engine::Prefab> AvatarRules::GetTemplate(const AvatarData& avatarData) {
    return LoadTemplate(TemplatePath(avatarData));
}

std::shared_ptr<engine::Prefab> AvatarRules::GetBrazierTemplate(const AvatarData& avatarData) {
    return LoadTemplate(BrazierTemplatePath(avatarData));
}

std::shared_ptr<engine::Prefab> AvatarRules::GetIconTemplate(const AvatarData& avatarData) {
    const std::string path = IconPath(avatarData);
    // Looked up before loading, because LoadTemplate logs an error when nothing is found, and an
    // icon that is a bare picture is a normal case.
    if (engine::Resources::Resolve<engine::Prefab>(path)) return LoadTemplate(path);
    if (!engine::Resources::Resolve<engine::Sprite>(path)) {
        engine::Log::Error("no icon at " + path);
        return nullptr;
    }
    // Anchors at the parent's corners with a zero sizeDelta make the icon follow its parent's
    // size. With raycastTarget off the picture does not catch the taps meant for the slot's
    // button.
    engine::Json root = {
        {"name", avatarData.prefabName},
        {"rectTransform",
         {{"anchorMin", {0, 0}},
          {"anchorMax", {1, 1}},
          {"pivot", {0.5, 0.5}},
          {"anchoredPosition", {0, 0}},
          {"sizeDelta", {0, 0}}}},
        {"components",
         engine::Json::array({{{"type", "Image"},
                               {"fields", {{"sprite", path}, {"preserveAspect", true}, {"raycastTarget", false}}}}})},
    };
    return engine::Prefab::FromJson(path, engine::Json{{"root", root}});
}

AvatarRows AvatarRules::Sheet() {
    return SpreadsheetDataManager::Sheets().GetBaseDataList<AvatarData>(Const::AvatarDataSheet);
}

// Searches both categories by id alone; use FindWorn where the category matters.
std::shared_ptr<const AvatarData> AvatarRules::Find(const AvatarRows& rows, int id) {
    auto it = std::find_if(rows.begin(), rows.end(), [id](const auto& r) { return r && r->id == id; });
    return it == rows.end() ? nullptr : *it;
}

std::shared_ptr<const AvatarData> AvatarRules::FindWorn(const AvatarRows& rows, int id, AvatarCategory category) {
    // Id and category have to match in the same row, so a grill stand's id asked for as a
    // character finds nothing and falls through to the default.
    auto inCategory = [&](int wanted) -> std::shared_ptr<const AvatarData> {
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const auto& r) { return r && r->id == wanted && r->Category() == category; });
        return it == rows.end() ? nullptr : *it;
    };
    if (auto row = inCategory(id)) return row;
    const bool character = category == AvatarCategory::Avatar;
    const int fallback = character ? Const::DefaultAvatarId : Const::DefaultBrazierId;
    // Lives as long as the program, so looking up the same unknown id again stays silent. The
    // category is part of the key: one id can warn once as a character and once as a grill stand.
    static std::set<std::pair<AvatarCategory, int>> warned;
    // An empty sheet is tested first, so it neither blames the id nor uses up its single warning.
    if (!rows.empty() && warned.insert({category, id}).second) {
        // Needed only to word the warning: it tells an id of the other category from one the sheet
        // lacks.
        const auto other = Find(rows, id);
        engine::Log::Warning(std::string("the record's ") + (character ? "character skin " : "grill stand ") +
                             std::to_string(id) +
                             (other ? (character ? " is a grill stand" : " is a character skin")
                                    : std::string(" is not in the skin sheet")) +
                             "; the default " + std::to_string(fallback) + " is worn");
    }
    return inCategory(fallback);
}

// With stage values 5, 10 and 20 and 7 cleared, 5 is passed and remembered, and 10 is returned
// with previousValue 5.
AvatarRules::StageTarget AvatarRules::NextStageSkin(const AvatarRows& rows, int cleared) {
    StageTarget result;
    int previous = 0;
    for (const auto& row : rows) {
        if (!row || row->Condition() != AcquisitionCondition::Stage) continue;
        // At least, not more than: with exactly 10 cleared the target is still the skin of value
        // 10, and 11 moves on to the next.
        if (row->value >= cleared) {
            result.target = row;
            result.previousValue = previous;
            return result;
        }
        previous = row->value;
    }
    // Once all are passed, previousValue stays 0 as well, so callers must test target first.
    return result;
}

// Exact match, so a skin of value 10 is returned at stage 11 and at no other stage, the first at
// which CheckGetAvatar accepts it.
std::shared_ptr<const AvatarData> AvatarRules::StageSkinEarnedAt(const AvatarRows& rows, int stage) {
    for (const auto& row : rows)
        if (row && row->Condition() == AcquisitionCondition::Stage && stage == row->value + 1) return row;
    return nullptr;
}

// A day that is missed is not made up here: on day 8 a skin of value 7 is not returned, though
// CheckGetAvatar still counts it as met.
std::shared_ptr<const AvatarData> AvatarRules::PlayDaysSkinFor(const AvatarRows& rows, int dayCount) {
    for (const auto& row : rows)
        if (row && row->Condition() == AcquisitionCondition::PlayDays && row->value == dayCount) return row;
    return nullptr;
}

}  // namespace zelvint
