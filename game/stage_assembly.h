// The stage builder's choices from master data: the stage row in force, the groups of a stage,
// the background of a stage and the result dish. Pure functions, so every rule is testable
// without a scene.
#pragma once

#include <memory>
#include <vector>

#include "data/background_data.h"
#include "data/gimmick_group_data.h"
#include "data/result_food_data.h"
#include "data/stage_data.h"
#include "foundation/random.h"

namespace zelvint {

template <class T>
using RowList = std::vector<std::shared_ptr<const T>>;

class StageAssembly {
public:
    // The row in force at the stage: the last row (in sheet order) before the first whose stage
    // is above it, so a stage past the sheet's last row plays that row. Null only when the sheet
    // is empty or its first row starts above the stage.
    static std::shared_ptr<const StageData> GetStageData(int stage, const RowList<StageData>& stageDataList);

    // The groups of a stage in order: the row's fixed list, or a run drawn with a generator seeded
    // with the stage number. Ids that name no group and draws that find no candidate are skipped
    // (and logged), so broken master data gives a shorter stage, never a crash. The rows' id lists
    // must parse (the master data validates them when a sheet loads).
    static RowList<GimmickGroupData> GetGimmickList(int stage, const StageData& stageData,
                                                    const RowList<GimmickGroupData>& gimmickGroupDataList);

    // The background row of a stage: rows in order, then repeating with each row's loop added.
    // Null for an empty sheet or one whose loops cannot reach the stage.
    static std::shared_ptr<const BackgroundData> GetBackgroundData(int stage, const RowList<BackgroundData>& rows);

    // The dish: the first row for exactly this stage, otherwise a weighted draw among the rows
    // whose stage is at most this one. Null when none qualifies.
    static std::shared_ptr<const ResultFoodData> GetResultFoodData(int stage, const RowList<ResultFoodData>& rows,
                                                                   engine::Random& random);
};

}  // namespace zelvint
