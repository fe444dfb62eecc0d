/*
 * Places the stage in the scene from master data, then turns the character's position into a gauge
 * value. Start sets labels, graffiti and dish, picks the stage row and its groups, and hands them
 * to CreateStage. The shared instantiatePositionX is the right edge of what has been placed so
 * far: CreateStage advances it, and the goal line and background width are taken from it
 * afterwards. When no stage row, group list or placed group results, CannotBuild hides the goal
 * and reports the problem, but still sets a background.
 */
#include "game/stage_manager.h"

#include "data/const.h"
#include "data/game_data_manager.h"
#include "data/spreadsheet_data_manager.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "foundation/array_extensions.h"
#include "game/gimmicks/gimmicks.h"
#include "ui/language_manager.h"
#include "ui/master_data_notice.h"

namespace zelvint {

namespace {

// "{0}" in a word is the stage number.
std::string FormatStage(std::string format, int stage) {
    const std::string number = std::to_string(stage);
    // The search resumes after the inserted number, so replaced text is not scanned again.
    // "{0}/{0}" at stage 12 becomes "12/12".
    for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + number.size()))
        format.replace(at, 3, number);
    return format;
}

template <class T>
RowList<T> Sheet(std::string_view name) {
    // The spreadsheet manager must exist before Start runs, since its instance is used here
    // directly.
    return SpreadsheetDataManager::Instance()->GetBaseDataList<T>(name);
}

// What is wrong with a sheet the stage needs, when it could not be read; otherwise the fallback.
std::string Problem(std::string_view sheet, const std::string& otherwise) {
    // A read error takes priority, because an unreadable sheet would otherwise be reported as one
    // that merely lacks a row.
    if (auto error = SpreadsheetDataManager::Instance()->SheetError(sheet)) return std::string(sheet) + ": " + *error;
    return otherwise;
}

}  // namespace

// Uses the dish set by PlaceResultFood if there is one. Otherwise a goal at x 40 gives (44, -2,
// 0), and without a goal the right edge of the placed groups takes its place.
engine::Vector3 StageManager::ResultPosition() const {
    if (resultFood) return resultFood->ResultPosition();
    // Without a dish the hop still ends somewhere sensible: beyond the goal line.
    const float x = goal ? goal->GoalPositionX() + 4 : instantiatePositionX + 4;
    return {x, -2, 0};
}

void StageManager::UpdateMushroomPosition(engine::Transform* mushroom) {
    if (!stageProgress || !goal || !mushroom) return;
    const float goalX = goal->GoalPositionX();
    // Guards the division below. The gauge gets the share of the way from x 0 to the goal: 15 of
    // 60 gives 0.25. The value is not clamped here, so it can be negative or above 1.
    if (goalX == 0) return;
    stageProgress->UpdateGauge(mushroom->position().x / goalX);
}

void StageManager::Awake() {
    if (stageProgress) stageProgress->Initialize(0);
}

void StageManager::Start() {
    const int stage = GameDataManager::GameData().stage;
    ShowLabels(stage);

    // Stage 1 hides the board and draws no picture. If no board is set, stage 1 takes the other
    // branch and gets a random picture like later stages.
    if (graffitiBoard && stage == 1) {
        graffitiBoard->SetActive(false);
    } else if (graffitiSpriteRenderer && !graffitiSpriteArray.empty()) {
        graffitiSpriteRenderer->sprite = ArrayExtensions::RandomChoose(graffitiSpriteArray);
    }

    PlaceResultFood(stage);

    const std::string stageName = "stage " + std::to_string(stage);
    const auto stageRows = Sheet<StageData>(Const::StageDataSheet);
    auto row = GetStageData(stage, stageRows);
    // Both early returns skip CreateStage, which normally sets the background, so CannotBuild does
    // that itself.
    if (!row) {
        CannotBuild(Problem(Const::StageDataSheet, "the stage sheet has no row for " + stageName));
        return;
    }
    const auto groups = GetGimmickList(stage, *row, Sheet<GimmickGroupData>(Const::GimmickGroupDataSheet));
    if (groups.empty()) {
        CannotBuild(Problem(Const::GimmickGroupDataSheet, stageName + " has no gimmick group"));
        return;
    }
    CreateStage(groups);
    // Groups were chosen but no object was created. CreateStage has already moved the goal and set
    // the background by now; CannotBuild then hides that goal.
    if (placed_.empty()) CannotBuild(stageName + ": none of its gimmick groups could be loaded");
}

void StageManager::CannotBuild(const std::string& problem) {
    // No goal line, so nothing can count this stage as cleared; the notice stops the play.
    if (goal) goal->gameObject()->SetActive(false);
    MasterDataNotice::Report(problem);
    // The width comes from instantiatePositionX as it stands. With nothing placed and the default
    // start of 2, it is (2 + 30) * 2 = 64.
    PlaceBackground(GameDataManager::GameData().stage);
}

void StageManager::ShowLabels(int stage) {
    std::string text = std::to_string(stage);
    if (LanguageManager::ExistsInstance())
        text = FormatStage(LanguageManager::Instance()->GetWordUI(StageTextFormatId), stage);
    for (size_t i = 0; i < stageTextArray.size(); ++i) {
        const auto& label = stageTextArray[i];
        if (!label) continue;
        // Only the first label depends on game data being present; it receives its text even while
        // hidden.
        if (i == 0) label->gameObject()->SetActive(GameDataManager::ExistsGameData());
        label->SetText(text);
    }
}

void StageManager::PlaceResultFood(int stage) {
    // This generator is not given the stage number, so the drawn dish need not repeat for a stage
    // the way its groups do.
    engine::Random clockSeeded;
    auto dish = StageAssembly::GetResultFoodData(stage, Sheet<ResultFoodData>(Const::ResultFoodDataSheet), clockSeeded);
    if (!dish) {
        engine::Log::Error("the result dish sheet has no dish for stage " + std::to_string(stage));
        return;
    }
    auto prefab = engine::Resources::Load<engine::Prefab>(dish->TemplatePath());
    if (!prefab) {
        engine::Log::Error("no result dish template at " + dish->TemplatePath());
        return;
    }
    // If the object or its ResultFood component is absent, resultFood stays unset and
    // ResultPosition uses its fallback.
    if (engine::GameObject* go = engine::Instantiate(*prefab, resultFoodPivot.get()))
        resultFood = go->GetComponent<ResultFood>();
}

void StageManager::CreateStage(const RowList<GimmickGroupData>& groups) {
    // Drops references to objects that are gone. Live groups stay and the edge is not reset, so a
    // second call builds on to the right of the first.
    std::erase_if(placed_, [](const auto& g) { return !g; });
    for (const auto& row : groups) {
        auto prefab = engine::Resources::Load<engine::Prefab>(row->TemplatePath());
        if (!prefab) {
            engine::Log::Error("no gimmick group template at " + row->TemplatePath());
            continue;
        }
        engine::GameObject* go = engine::Instantiate(*prefab, gimmicksParent.get());
        if (!go) continue;
        auto* group = go->GetComponent<GimmickGroup>();
        // Without the component the size is 0: the object still goes in at the current edge and
        // counts as placed, and the next group starts at that same edge.
        const float size = group ? group->Size() : 0.0f;
        if (!group) engine::Log::Error(row->TemplatePath() + " has no GimmickGroup: it takes no width");
        const auto p = go->transform()->position();
        // The object's origin is treated as the middle of its width. From edge 2, a group of size
        // 10 goes to x 7 and moves the edge to 12; one of size 6 then goes to 15 and the edge to
        // 18.
        go->transform()->SetPosition({instantiatePositionX + size * 0.5f, p.y, p.z});
        instantiatePositionX += size;
        placed_.emplace_back(go);
    }
    // Must follow the loop, when the edge is final. A template that failed to load added no width,
    // so the goal closes up to the last placed group.
    if (goal) {
        const auto p = goal->transform()->position();
        goal->transform()->SetPosition({instantiatePositionX, p.y, p.z});
    }
    PlaceBackground(GameDataManager::GameData().stage);
}

void StageManager::PlaceBackground(int stage) {
    auto row = StageAssembly::GetBackgroundData(stage, Sheet<BackgroundData>(Const::BackgroundDataSheet));
    if (!row) {
        engine::Log::Error("the background sheet has no row for stage " + std::to_string(stage));
        return;
    }
    if (row->HasSprite() && backgroundRenderer) {
        // Also needs the final edge: at 18 the width is (18 + 30) * 2 = 96, and the local x set
        // below is a quarter of that, 24.
        const float width = (instantiatePositionX + 30) * 2;
        backgroundRenderer->sprite = engine::Resources::Load<engine::Sprite>(row->SpritePath());
        if (!backgroundRenderer->sprite) engine::Log::Error("no background picture at " + row->SpritePath());
        backgroundRenderer->color = row->GetSpriteColor();
        backgroundRenderer->size = {width, backgroundRenderer->size.y};
        backgroundRenderer->gameObject()->SetActive(true);
        auto local = backgroundRenderer->transform()->localPosition();
        backgroundRenderer->transform()->SetLocalPosition({width * 0.25f, local.y, local.z});
    }
    // Applied with or without a sprite. A row that has none leaves the renderer as it was and
    // changes only this colour.
    if (_camera) _camera->backgroundColor = row->GetColor();
}

}  // namespace zelvint

// resultFood is not listed here; PlaceResultFood fills it at run time.
ENGINE_REGISTER(zelvint::StageManager, engine::Behaviour,
                .Field("graffitiSpriteArray", &zelvint::StageManager::graffitiSpriteArray)
                    .Field("instantiatePositionX", &zelvint::StageManager::instantiatePositionX)
                    .Field("stageTextArray", &zelvint::StageManager::stageTextArray)
                    .Field("stageProgress", &zelvint::StageManager::stageProgress)
                    .Field("gimmicksParent", &zelvint::StageManager::gimmicksParent)
                    .Field("_camera", &zelvint::StageManager::_camera)
                    .Field("goal", &zelvint::StageManager::goal)
                    .Field("resultFoodPivot", &zelvint::StageManager::resultFoodPivot)
                    .Field("backgroundRenderer", &zelvint::StageManager::backgroundRenderer)
                    .Field("graffitiBoard", &zelvint::StageManager::graffitiBoard)
                    .Field("graffitiSpriteRenderer", &zelvint::StageManager::graffitiSpriteRenderer))
