/*
 * Turns the text columns of sheet rows into id lists, colours and loaded resources. Both id lists
 * go through SplitInts and are parsed afresh on each call. The Validate methods run that same
 * parse, drop the result and add the column's name and text to the error, so what passes at load
 * also parses later as long as the row is unchanged.
 */
#include "data/background_data.h"
#include "data/data_error.h"
#include "data/gimmick_group_data.h"
#include "data/result_food_data.h"
#include "data/stage_data.h"
#include "data/string_extensions.h"
#include "engine/core/scene.h"
#include "engine/io/html_color.h"
#include "engine/io/resources.h"
#include "engine/render/sprite.h"

namespace zelvint {
namespace {

// Blanks around a number are allowed: "3, 5" gives 3 and 5. An empty piece throws, so "3,,5", "3,"
// and empty text all fail.
std::vector<int> SplitInts(std::string_view text) {
    std::vector<int> out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(',', start);
        out.push_back(StringExtensions::ToInt(text.substr(start, p == std::string_view::npos ? p : p - start)));
        if (p == std::string_view::npos) return out;
        start = p + 1;
    }
}

}  // namespace

// An empty list column means no ids (a random stage), not a piece that fails to parse.
std::vector<int> StageData::GimmickGroupIdList() const {
    return gimmickGroupIds.empty() ? std::vector<int>{} : SplitInts(gimmickGroupIds);
}

// Only an absent column means no ids; a present but empty text reaches SplitInts and throws.
std::vector<int> GimmickGroupData::WhiteList() const { return whiteList ? SplitInts(*whiteList) : std::vector<int>{}; }

void StageData::Validate() const {
    try {
        (void)GimmickGroupIdList();
    } catch (const DataError& e) {
        throw FormatError("column gimmickGroupIds \"" + gimmickGroupIds + "\": " + e.what());
    }
}

void GimmickGroupData::Validate() const {
    try {
        (void)WhiteList();
    } catch (const DataError& e) {
        throw FormatError("column whiteList \"" + whiteList.value_or("") + "\": " + e.what());
    }
}

std::shared_ptr<engine::Prefab> GimmickGroupData::GetTemplate() const {
    return engine::Resources::Load<engine::Prefab>(TemplatePath());
}

std::shared_ptr<engine::Prefab> ResultFoodData::GetTemplate() const {
    return engine::Resources::Load<engine::Prefab>(TemplatePath());
}

std::shared_ptr<engine::Sprite> BackgroundData::GetSprite() const {
    return engine::Resources::Load<engine::Sprite>(SpritePath());
}

// Unreadable text gives white here, while StringExtensions::ToColor gives magenta.
engine::Color BackgroundData::StringToColor(std::string_view text) { return HtmlColorOr(text, engine::Color::white()); }

}  // namespace zelvint
