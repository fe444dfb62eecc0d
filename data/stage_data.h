// One row of the stage sheet: from `stage` on, the stage is these groups or a random run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelvint {

struct StageData {
    static constexpr std::string_view ClassName = "StageData";

    int id = 0;
    int stage = 0;
    std::string gimmickGroupIds;  // empty: assembled at random
    int gimmickCountMin = 0;
    int gimmickCountMax = 0;

    // gimmickGroupIds split at ","; a piece that is not a decimal integer is a FormatError.
    // Rows served by the master data passed Validate, so for them it cannot throw.
    std::vector<int> GimmickGroupIdList() const;
    // A FormatError naming the column when GimmickGroupIdList would throw (checked at load).
    void Validate() const;

    template <class Self, class Visit>
    static void Columns(Self& self, Visit&& visit) {
        visit("id", self.id);
        visit("stage", self.stage);
        visit("gimmickGroupIds", self.gimmickGroupIds);
        visit("gimmickCountMin", self.gimmickCountMin);
        visit("gimmickCountMax", self.gimmickCountMax);
    }
};

}  // namespace zelvint
