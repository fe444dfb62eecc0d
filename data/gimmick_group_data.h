// One ready-made stretch of obstacles that stages are assembled from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/choose_data.h"

namespace engine {
class Prefab;
}  // namespace engine

namespace zelvint {

struct GimmickGroupData : ChooseData {
    static constexpr std::string_view ClassName = "GimmickGroupData";
    static constexpr std::string_view TemplateFolder = "GimmickGroups/";

    int id = 0;
    int beginStage = 0;  // 0 or less: never drawn at random
    int endStage = 0;    // negative: no end
    bool isChooseableFirst = false;
    std::string prefabName;
    std::optional<std::string> whiteList;  // absent: any group may follow

    // Absent whiteList: empty; otherwise its pieces as integers (a bad piece is a FormatError).
    // Rows served by the master data passed Validate, so for them it cannot throw.
    std::vector<int> WhiteList() const;
    // A FormatError naming the column when WhiteList would throw (checked at load).
    void Validate() const;
    // The resource path of the group's template.
    std::string TemplatePath() const { return std::string(TemplateFolder) + prefabName; }
    // The group's template from the resource folder; null when there is none.
    std::shared_ptr<engine::Prefab> GetTemplate() const;

    template <class Self, class Visit>
    static void Columns(Self& self, Visit&& visit) {
        ChooseData::Columns(self, visit);
        visit("id", self.id);
        visit("beginStage", self.beginStage);
        visit("endStage", self.endStage);
        visit("isChooseableFirst", self.isChooseableFirst);
        visit("prefabName", self.prefabName);
        visit("whiteList", self.whiteList);
    }
};

}  // namespace zelvint
