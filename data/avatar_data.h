// One skin (character or grill stand) of the skin sheet.
#pragma once

#include <string>
#include <string_view>

#include "data/choose_data.h"

namespace zelvint {

struct AvatarData : ChooseData {
    static constexpr std::string_view ClassName = "AvatarData";

    int id = 0;
    int nameId = 0;        // word id of the skin's name in the content language sheet
    int category = 0;      // AvatarCategory
    std::string prefabName;
    int acquisitionCondition = 0;  // AcquisitionCondition
    int value = 0;                 // the condition's threshold
    bool silhouette = false;

    template <class Self, class Visit>
    static void Columns(Self& self, Visit&& visit) {
        ChooseData::Columns(self, visit);
        visit("id", self.id);
        visit("nameId", self.nameId);
        visit("category", self.category);
        visit("prefabName", self.prefabName);
        visit("acquisitionCondition", self.acquisitionCondition);
        visit("value", self.value);
        visit("silhouette", self.silhouette);
    }
};

}  // namespace zelvint
