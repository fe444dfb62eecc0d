// One skin (character or grill stand) of the skin sheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/choose_data.h"

namespace zelvint {

// What kind of skin a row is.
enum class AvatarCategory : int32_t { None = 0, Avatar = 1, Brazier = 2 };

// How a skin is earned. The numbers are the sheet's; the rules for each live in collection/.
enum class AcquisitionCondition : int32_t {
    Default = 1,
    Gacha = 2,
    NotAvailable = 3,
    Stage = 4,
    PlayDays = 5,
    PlayCount = 6,
    GachaCount = 7,
    AdCount = 8,
    Included = 9,
    AvatarAdCount = 10,
};

struct AvatarData : ChooseData {
    static constexpr std::string_view ClassName = "AvatarData";

    int id = 0;
    int nameId = 0;    // word id of the skin's name in the content language sheet
    int category = 0;  // AvatarCategory
    std::string prefabName;
    int acquisitionCondition = 0;  // AcquisitionCondition
    int value = 0;                 // the condition's threshold
    bool silhouette = false;

    AvatarCategory Category() const { return static_cast<AvatarCategory>(category); }
    zelvint::AcquisitionCondition Condition() const {
        return static_cast<zelvint::AcquisitionCondition>(acquisitionCondition);
    }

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
