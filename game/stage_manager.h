// Builds the stage of the recorded stage number once, when first updated: labels, graffiti,
// result dish, the gimmick groups side by side, the goal line and the background. Then feeds the
// progress gauge as the character moves.
#pragma once

#include <memory>
#include <vector>

#include "data/gimmick_group_data.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"
#include "game/goal.h"
#include "game/stage_assembly.h"
#include "ui/gauge_x.h"

namespace zelvint {

class StageManager : public engine::Behaviour {
public:
    static constexpr int StageTextFormatId = 4001;

    std::vector<std::shared_ptr<engine::Sprite>> graffitiSpriteArray;
    float instantiatePositionX = 2;
    std::vector<engine::Ref<engine::Text>> stageTextArray;
    engine::Ref<GaugeX> stageProgress;
    engine::Ref<engine::Transform> gimmicksParent;
    engine::Ref<engine::Camera> _camera;
    engine::Ref<Goal> goal;
    engine::Ref<engine::Transform> resultFoodPivot;
    engine::Ref<engine::SpriteRenderer> backgroundRenderer;
    engine::Ref<engine::GameObject> graffitiBoard;
    engine::Ref<engine::SpriteRenderer> graffitiSpriteRenderer;
    engine::Ref<ResultFood> resultFood;

    engine::Vector3 ResultPosition() const;
    void UpdateMushroomPosition(engine::Transform* mushroom);

    static std::shared_ptr<const StageData> GetStageData(int stage, const RowList<StageData>& stageDataList) {
        return StageAssembly::GetStageData(stage, stageDataList);
    }
    static RowList<GimmickGroupData> GetGimmickList(int stage, const StageData& stageData,
                                                    const RowList<GimmickGroupData>& gimmickGroupDataList) {
        return StageAssembly::GetGimmickList(stage, stageData, gimmickGroupDataList);
    }
    void CreateStage(const RowList<GimmickGroupData>& gimmickGroupDataList);

    void Awake() override;
    void Start() override;

    // The groups placed by CreateStage, in order.
    const std::vector<engine::Ref<engine::GameObject>>& PlacedGroups() const { return placed_; }

private:
    // The stage cannot be built from the master data: says so on screen and takes the goal away.
    void CannotBuild(const std::string& problem);
    void ShowLabels(int stage);
    void PlaceResultFood(int stage);
    void PlaceBackground(int stage);
    std::vector<engine::Ref<engine::GameObject>> placed_;
};

}  // namespace zelvint
