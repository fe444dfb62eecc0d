#include "game/game_manager.h"

#include <algorithm>

#include "collection/avatar_progress.h"
#include "collection/avatar_rules.h"
#include "data/const.h"
#include "data/data_error.h"
#include "data/game_data_manager.h"
#include "data/spreadsheet_data_manager.h"
#include "engine/io/log.h"
#include "engine/render/camera.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/list_extensions.h"
#include "foundation/local_cache_manager.h"
#include "foundation/transform_extensions.h"
#include "foundation/vector2_extensions.h"
#include "game/camera_pivot.h"
#include "game/mushroom.h"
#include "game/play_math.h"
#include "game/play_report.h"
#include "game/sound.h"
#include "game/stage_manager.h"
#include "foundation/time_manager.h"
#include "services/native_utils.h"
#include "ui/dialog_manager.h"
#include "ui/language_manager.h"
#include "ui/settings_dialog_manager.h"
#include "ui/transition_manager.h"

namespace zelvint {

using engine::Vector2;

namespace {

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

template <class C>
void SetActive(const engine::Ref<C>& c, bool active) {
    if (c) c->gameObject()->SetActive(active);
}

// Rewarded videos are not part of the game yet: none is ever ready, so the skip button and the
// limited-time offer stay away.
bool RewardVideoReady() { return false; }

void ResetTime() {
    if (TimeManager::ExistsInstance()) TimeManager::Instance()->Reset();
}

}  // namespace

void GameManager::Awake() {
    if (CheckInstance()) return;
    if (!LocalCacheManager::Exists(RestartTag))
        BehaviourExtensions::CallWaitForFrame(this, 2, [this] { ChangeState(GameState::Waiting); });
    if (settingsButton) settingsButton->onClick.AddListener([this] { OpenSettingsDialog(); });
}

void GameManager::Start() {
    if (mushroom) mushroom->ChangeAvatar();
    const auto rows = AvatarRules::Sheet();
    auto brazier = AvatarRules::Find(rows, GameDataManager::GameData().brazierId);
    if (!brazier) brazier = AvatarRules::Find(rows, Const::DefaultBrazierId);
    if (brazier) ChangeBrazier(*brazier);
    if (LocalCacheManager::Exists(RestartTag)) ChangeState(GameState::Jumping);
    SetActive(avatarDialogBadge, !GameDataManager::GameData().ExistsFlag(Const::FlagCategory::AddBrazier));
    if (tapPrompt && LanguageManager::ExistsInstance()) {
        if (auto* label = tapPrompt->GetComponent<engine::Text>())
            label->SetText(LanguageManager::Instance()->GetWordUI(TapPromptTextId));
    }
}

void GameManager::Update() {
    updateAction();
    if (mushroom) {
        Vector2 c{};
        if (auto* t = mushroom->CenterJointTransform()) c = t->position();
        PlayReport::Observe(state, mushroom->state, c);
    }
}

void GameManager::OnDestroy() {
    updateAction = ActionExtensions::EmptyAction;
    SaveData();
}

void GameManager::SaveData() {
    GameDataManager::GameData().lastPlayTime = record_time::Now();
    GameDataManager::SaveGameData();
}

void GameManager::ChangeState(GameState nextState) {
    if (nextState == state) return;
    state = nextState;
    switch (nextState) {
        case GameState::Waiting:
            CheckGetAvatar();
            updateAction = [this] { WaitingAction(); };
            break;
        case GameState::Jumping: {
            for (const auto& o : titleObjectArray) SetActive(o, false);
            for (const auto& o : jumpingObjectArray) SetActive(o, true);
            SetActive(skipButton, LocalCacheManager::Load<bool>(RestartTag, false) && RewardVideoReady());
            if (handAnimator) handAnimator->SetTrigger("Release");
            // The character may report from its own teardown (a bone leaving the goal line while
            // the scene unloads), after this controller is gone.
            if (mushroom) {
                engine::Ref<GameManager> self = this;
                mushroom->Begin([self] { if (self) self->Dead(); }, [self] { if (self) self->Goal(); });
            }
            updateAction = [this] { JumpingAction(); };
            break;
        }
        case GameState::Goal: {
            isTapping = false;
            if (ReadVibrationSetting()) NativeUtils::PlayVibrationDoubleStrong();
            SetActive(arrow, false);
            SetActive(homeButton, false);
            SetActive(goalEffectUI, true);
            if (goalEffectTransform) {
                goalEffectTransform->gameObject()->SetActive(true);
                if (mushroom && mushroom->CenterJointTransform()) {
                    const Vector2 c = mushroom->CenterJointTransform()->position();
                    goalEffectTransform->SetPosition({c.x, c.y, goalEffectTransform->position().z});
                }
            }
            updateAction = [this] { FollowAction(); };
            ResetTime();
            GameDataManager::GameData().stage += 1;
            PlayReport::CountGoal();
            GameSound::PlaySE("Sounds/SE/se_goal");
            if (mushroom) mushroom->GoalToResult(stageManager ? stageManager->ResultPosition() : engine::Vector3{});
            BehaviourExtensions::CallWaitForSeconds(this, resultDelay, [this] {
                if (mushroom) mushroom->OnShowResultEffect();
                OnResult();
            });
            break;
        }
        case GameState::None:
            break;
    }
}

bool GameManager::CheckTap() {
    if (!engine::Input::GetMouseButtonDown(0)) return false;
    return CheckTap(engine::Input::mousePosition());
}

bool GameManager::CheckTap(Vector2 position) {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    raycastResults.clear();
    engine::PointerEventData data;
    data.position = position;
    events->RaycastAll(data, raycastResults);
    return raycastResults.empty();
}

void GameManager::WaitingAction() {
    if (CheckTap() && !DialogManager::IsShowingDialog()) ChangeState(GameState::Jumping);
}

void GameManager::FollowAction() {
    if (cameraPivot && mushroom) cameraPivot->UpdatePosition(mushroom->CenterJointTransform());
}

Vector2 GameManager::ScreenToWorld(Vector2 screen) const {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return screen;
    return cam->ScreenToWorldPoint({screen.x, screen.y, 0});
}

void GameManager::JumpingAction() {
    if (cameraPivot && mushroom) cameraPivot->UpdatePosition(mushroom->CenterJointTransform());
    if (!mushroom || !mushroom->IsConnecting()) return;

    if (isTapping) {
        if (engine::Input::GetMouseButton(0) && arrow) {
            const Vector2 f = mushroom->ForceTransformPosition();
            arrow->SetPosition({f.x, f.y, 0});
            const Vector2 s = ScreenToWorld(tapPositionScreen);
            const Vector2 c = ScreenToWorld(engine::Input::mousePosition());
            arrow->SetEulerAngles({0, 0, -Vector2Extensions::ForwardToTargetPositionAngle(s, Vector2::up(), c)});
            const float length = (c - s).magnitude();
            if (length < jumpDistanceMin) {
                arrow->gameObject()->SetActive(false);
            } else {
                arrow->gameObject()->SetActive(true);
                auto scale = arrow->localScale();
                arrow->SetLocalScale({scale.x, PlayMath::ArrowScale(length, jumpDistanceMax, uiPower), scale.z});
            }
        }
        if (engine::Input::GetMouseButtonUp(0)) {
            const Vector2 s = ScreenToWorld(tapPositionScreen);
            const Vector2 c = ScreenToWorld(engine::Input::mousePosition());
            if (auto jump = PlayMath::JumpVector(c - s, jumpDistanceMin, jumpDistanceMax)) mushroom->Jump(*jump);
            // Every release ends the aim, also one that came back short of a jump.
            SetActive(arrow, false);
            ResetTime();
            isTapping = false;
        }
        return;
    }
    if (engine::Input::GetMouseButtonDown(0)) {
        tapPositionScreen = engine::Input::mousePosition();
        if (CheckTap(tapPositionScreen)) {
            SetActive(skipButton, false);
            isTapping = true;
            if (TimeManager::ExistsInstance()) TimeManager::Instance()->ChangeTimeScale(slowTimeScale);
        }
    }
}

void GameManager::Dead() {
    LocalCacheManager::Save(RestartTag, true);
    ResetTime();
    PlayReport::CountDeath();
    TransitionToMain(true);
}

void GameManager::Goal() { ChangeState(GameState::Goal); }

void GameManager::ChangeAvatar(const AvatarData& avatarData) {
    if (avatarData.Category() == AvatarCategory::Avatar) {
        if (mushroom) mushroom->ChangeAvatar(avatarData);
    } else {
        ChangeBrazier(avatarData);
    }
}

void GameManager::ChangeBrazier(const AvatarData& avatarData) {
    if (!brazierPivot) return;
    TransformExtensions::DestroyAllChildrens(brazierPivot.get());
    auto prefab = AvatarRules::GetBrazierTemplate(avatarData);
    if (!prefab) return;
    engine::Instantiate(*prefab, brazierPivot.get());
}

void GameManager::SetRigY(float y) {
    if (!cameraPivot) return;
    auto p = cameraPivot->transform()->position();
    cameraPivot->transform()->SetPosition({p.x, y, p.z});
}

void GameManager::ShowAvatar() {
    constexpr float R = 1.7786666f;
    const float r = static_cast<float>(engine::Screen::height()) / static_cast<float>(std::max(1, engine::Screen::width()));
    if (brazierPivot) brazierPivot->gameObject()->SetActive(false);
    SetRigY(r >= R ? -6.0f : r * -6.0f / R);
}

void GameManager::ShowBrazier() {
    constexpr float R = 1.7786666f;
    const float r = static_cast<float>(engine::Screen::height()) / static_cast<float>(std::max(1, engine::Screen::width()));
    if (brazierPivot) brazierPivot->gameObject()->SetActive(true);
    SetRigY(r >= R ? -10.5f : r * -10.5f / R);
}

void GameManager::OnOpenAvatarDialog() {
    SetActive(avatarDialogBadge, false);
    GameDataManager::GameData().ReplaceMaxFlag(Const::FlagCategory::AddBrazier, 1);
    // The collection dialog is not part of the game yet: the preview comes back at once.
    SetActive(canvas, false);
    ShowAvatar();
    SetActive(canvas, true);
    if (brazierPivot) brazierPivot->gameObject()->SetActive(true);
    SetRigY(0);
}

void GameManager::OpenSettingsDialog() {
    // The dialog takes the whole screen: the title's own buttons and logo step aside meanwhile.
    for (const auto& o : titleObjectArray) SetActive(o, false);
    engine::Ref<GameManager> self(this);
    SettingsDialogManager::ShowDialog([self] {
        if (!self) return;
        for (const auto& o : self->titleObjectArray) SetActive(o, true);
    });
}

void GameManager::OnResetToMain() {
    LocalCacheManager::Remove(RestartTag);
    TransitionToMain(true);
}

void GameManager::OnStageSkip() {
    SetActive(skipButton, false);
    // Without rewarded videos the skip's video always counts as not watched.
    LocalCacheManager::Remove(RestartTag);
    LocalCacheManager::Save(StageSkipTag, true);
    TransitionToMain(true);
}

void GameManager::OnResult() {
    GameData& record = GameDataManager::GameData();
    record.timeSaleCount += 1;
    const int cleared = record.stage - 1;
    const AvatarRules::StageTarget next = AvatarRules::NextStageSkin(AvatarRules::Sheet(), cleared);
    if (next.target && avatarProgress) {
        avatarProgress->Show(next.previousValue, cleared, *next.target,
                             [this, target = next.target] { WaitForResultTap(target); });
        return;
    }
    WaitForResultTap(next.target);
}

void GameManager::WaitForResultTap(std::shared_ptr<const AvatarData> target) {
    SetActive(tapPrompt, true);
    updateAction = [this, target] { ResultTapAction(target); };
}

void GameManager::ResultTapAction(const std::shared_ptr<const AvatarData>& target) {
    if (!engine::Input::GetMouseButtonDown(0)) return;
    // Taken once: the action may be holding the last reference to target.
    auto earned = target;
    updateAction = ActionExtensions::EmptyAction;
    SetActive(tapPrompt, false);
    LocalCacheManager::Save(RestartTag, false);
    (void)earned;  // the offer of an earned stage skin comes with the offer dialogs
    OfferDecision();
}

void GameManager::OfferDecision() {
    if (GameDataManager::GameData().timeSaleCount < Const::BeginTimeSaleCount || !RewardVideoReady()) {
        TransitionToMain(true);
        return;
    }
    // The limited-time offer dialog is not part of the game yet.
    TransitionToMain(true);
}

void GameManager::CheckGetAvatar() {
    GameData& record = GameDataManager::GameData();
    if (record.IsTodayFirstLogin()) record.dailyLoginCount += 1;
    LocalCacheManager::Remove(StageSkipTag);
}

void GameManager::TransitionToMain(bool isRandomAvatar) {
    GameData& record = GameDataManager::GameData();
    const auto rows = AvatarRules::Sheet();
    if (isRandomAvatar) {
        auto pick = [&](AvatarCategory category, int current) -> int {
            RowList<AvatarData> owned;
            for (const auto& r : rows)
                if (r->Category() == category && r->id != current && record.HasAvatar(*r)) owned.push_back(r);
            if (owned.empty()) return current;
            engine::Random clockSeeded;
            return ListExtensions::RandomChoose(owned, clockSeeded)->id;
        };
        if (record.isRandomAvatar) record.avatarId = pick(AvatarCategory::Avatar, record.avatarId);
        if (record.isRandomBrazier) record.brazierId = pick(AvatarCategory::Brazier, record.brazierId);
    }
    if (record.IsTodayFirstLogin()) {
        const bool due = std::any_of(rows.begin(), rows.end(), [&](const auto& r) {
            return r->Condition() == AcquisitionCondition::PlayDays && r->value == record.dailyLoginCount + 1;
        });
        if (due) LocalCacheManager::Remove(RestartTag);
    }
    if (TransitionManager::ExistsInstance())
        TransitionManager::Instance()->LoadScene(GameScenes::Main);
    else
        engine::SceneManager::LoadScene("Main");
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::GameManager, engine::Behaviour,
    .Field("slowTimeScale", &zelvint::GameManager::slowTimeScale)
    .Field("uiPower", &zelvint::GameManager::uiPower)
    .Field("jumpDistanceMin", &zelvint::GameManager::jumpDistanceMin)
    .Field("jumpDistanceMax", &zelvint::GameManager::jumpDistanceMax)
    .Field("homeButton", &zelvint::GameManager::homeButton)
    .Field("skipButton", &zelvint::GameManager::skipButton)
    .Field("settingsButton", &zelvint::GameManager::settingsButton)
    .Field("titleObjectArray", &zelvint::GameManager::titleObjectArray)
    .Field("jumpingObjectArray", &zelvint::GameManager::jumpingObjectArray)
    .Field("canvas", &zelvint::GameManager::canvas)
    .Field("cameraPivot", &zelvint::GameManager::cameraPivot)
    .Field("stageManager", &zelvint::GameManager::stageManager)
    .Field("mushroom", &zelvint::GameManager::mushroom)
    .Field("arrow", &zelvint::GameManager::arrow)
    .Field("handAnimator", &zelvint::GameManager::handAnimator)
    .Field("goalEffectUI", &zelvint::GameManager::goalEffectUI)
    .Field("goalEffectTransform", &zelvint::GameManager::goalEffectTransform)
    .Field("brazierPivot", &zelvint::GameManager::brazierPivot)
    .Field("avatarDialogBadge", &zelvint::GameManager::avatarDialogBadge)
    .Field("avatarProgress", &zelvint::GameManager::avatarProgress)
    .Field("tapPrompt", &zelvint::GameManager::tapPrompt)
    .Field("resultDelay", &zelvint::GameManager::resultDelay)
    .Method("OnResetToMain", &zelvint::GameManager::OnResetToMain)
    .Method("OnStageSkip", &zelvint::GameManager::OnStageSkip)
    .Method("OnOpenAvatarDialog", &zelvint::GameManager::OnOpenAvatarDialog)
    .Method("OpenSettingsDialog", &zelvint::GameManager::OpenSettingsDialog)
    .Method("OnResult", &zelvint::GameManager::OnResult))
