// The main scene's play controller: a small state machine that waits for the first tap on the
// title, releases the character, turns press-drag-release into jumps with an aiming arrow and
// slow motion, and reacts to the character's death and goal.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/avatar_data.h"
#include "data/const.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "foundation/action_extensions.h"
#include "foundation/singleton_behaviour.h"
#include "game/game_state.h"
#include "game/result_flow.h"

namespace zelvint {

class AvatarProgress;
class CameraPivot;
class StageManager;
class Mushroom;

class GameManager : public SingletonBehaviour<GameManager> {
public:
    static inline const std::string RestartTag = "RestartTag";
    static inline const std::string StageSkipTag = "StageSkipTag";
    // UI word of the result's "tap to continue".
    static constexpr int TapPromptTextId = 4101;
    // Set by a transition that finds a new day begun since the record was last stamped; the
    // next title counts the day (the scene going away stamps the record with the new day).
    static inline const std::string NewDayTag = std::string(Const::NewDayTag);

    float slowTimeScale = 0.2f;
    float uiPower = 0.5f;
    float jumpDistanceMin = 0.5f;
    float jumpDistanceMax = 4;
    engine::Ref<engine::Button> homeButton;
    engine::Ref<engine::Button> skipButton;
    engine::Ref<engine::Button> settingsButton;
    std::vector<engine::Ref<engine::GameObject>> titleObjectArray;
    std::vector<engine::Ref<engine::GameObject>> jumpingObjectArray;
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<CameraPivot> cameraPivot;
    engine::Ref<StageManager> stageManager;
    engine::Ref<Mushroom> mushroom;
    engine::Ref<engine::Transform> arrow;
    engine::Ref<engine::Animator> handAnimator;
    engine::Ref<engine::GameObject> goalEffectUI;
    engine::Ref<engine::Transform> goalEffectTransform;
    engine::Ref<engine::Transform> brazierPivot;
    engine::Ref<engine::GameObject> avatarDialogBadge;
    engine::Ref<AvatarProgress> avatarProgress;
    // "Tap to continue" under the result, shown once the result waits for its tap.
    engine::Ref<engine::GameObject> tapPrompt;
    // Seconds after the goal at which the result screen starts (the hop has landed by then).
    float resultDelay = 2.4f;
    // The fade out (and back in) around the restart after a fall.
    float deathFadeSeconds = 0.35f;

    GameState state = GameState::None;
    std::vector<engine::RaycastResult> raycastResults;
    Action updateAction = ActionExtensions::EmptyAction;
    bool isTapping = false;
    engine::Vector2 tapPositionScreen{};

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void ChangeState(GameState nextState);
    bool CheckTap();
    bool CheckTap(engine::Vector2 position);
    void Dead();
    void Goal();
    void ChangeAvatar(const AvatarData& avatarData);
    void ChangeBrazier(const AvatarData& avatarData);
    // The camera rig's y while the collection previews a skin (on a 750 × 1334 screen; a squarer
    // screen scales it by its aspect): the hanging mushroom, or the grill stand below it, sits in
    // the strip the collection leaves free at the top.
    static constexpr float AvatarPreviewY = -4.5f;
    static constexpr float BrazierPreviewY = -9.0f;
    void ShowAvatar();
    void ShowBrazier();
    void OnOpenAvatarDialog();
    void OpenSettingsDialog();
    void OnResetToMain();
    void OnStageSkip();
    // The result and reward flow (game/result_flow.h) under its usual names.
    void OnResult();
    void CheckGetAvatar();
    // Offers one skin for a rewarded video; callback(isAdded) runs once the offer is gone.
    void GetAvatar(const AvatarData& avatarData, std::function<void(bool)> callback);
    void TimeSale();
    void TransitionToMain(bool isRandomAvatar);
    // The same from a callback that may outlive this scene's controller.
    static void TransitionToMainFromAnywhere(bool isRandomAvatar);
    void SaveData();
    // Stamps the record with now; a day it moves on to is counted, and the next title offers its skin.
    static void StampRecord();

private:
    void WaitingAction();
    void JumpingAction();
    void FollowAction();
    ResultFlow resultFlow_{*this};
    engine::Vector2 ScreenToWorld(engine::Vector2 screen) const;
    void SetRigY(float y);
};

}  // namespace zelvint
