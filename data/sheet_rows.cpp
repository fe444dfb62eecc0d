#include "data/background_data.h"
#include "data/gimmick_group_data.h"
#include "data/stage_data.h"
#include "data/string_extensions.h"
#include "engine/io/html_color.h"

namespace zelvint {
namespace {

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

std::vector<int> GimmickGroupData::WhiteList() const { return whiteList ? SplitInts(*whiteList) : std::vector<int>{}; }

engine::Color BackgroundData::StringToColor(std::string_view text) {
    return HtmlColorOr(text, engine::Color::white());
}

}  // namespace zelvint
