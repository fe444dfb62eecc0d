// One result dish; served from `stage` on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "data/choose_data.h"

namespace engine {
class Prefab;
}  // namespace engine

namespace zelvint {

struct ResultFoodData : ChooseData {
    static constexpr std::string_view ClassName = "ResultFoodData";
    static constexpr std::string_view TemplateFolder = "ResultFoods/";

    int id = 0;
    int stage = 0;
    std::string prefabName;

    std::string TemplatePath() const { return std::string(TemplateFolder) + prefabName; }
    // The dish's template from the resource folder; null when there is none.
    std::shared_ptr<engine::Prefab> GetTemplate() const;

    template <class Self, class Visit>
    static void Columns(Self& self, Visit&& visit) {
        ChooseData::Columns(self, visit);
        visit("id", self.id);
        visit("stage", self.stage);
        visit("prefabName", self.prefabName);
    }
};

}  // namespace zelvint
