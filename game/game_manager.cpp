/*
 * Runs the play scene as a state machine: ChangeState does the one-time work of entering a state
 * and stores the function that Update then calls every frame. Waiting looks for a tap clear of the
 * UI, Jumping turns drags into throws, and Goal follows the character while a timer runs toward
 * the result. Tags in the local cache carry decisions across the scene reload, above all the
 * restart tag, which takes the next load past the title. Deaths, resets and skips leave through
 * TransitionToMain, which picks random skins and counts the day before it loads the scene again.
 */
#include "game/game_manager.h"

#include <algorithm>

#include "collection/avatar_dialog_manager.h"
#include "collection/avatar_progress.h"
#include "collection/avatar_rules.h"
#include "collection/get_avatar_dialog_manager.h"
#include "collection/time_sale_dialog_manager.h"
#include "data/const.h"
#include "data/data_error.h"
#include "data/game_data_manager.h"
#include "data/spreadsheet_data_manager.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/render/camera.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/list_extensions.h"
#include "foundation/local_cache_manager.h"
#include "foundation/time_manager.h"
#include "foundation/transform_extensions.h"
#include "foundation/vector2_extensions.h"
#include "game/camera_pivot.h"
#include "game/mushroom.h"
#include "game/play_math.h"
#include "game/play_report.h"
#include "game/sound.h"
#include "game/stage_manager.h"
#include "services/analytics_manager.h"
#include "services/native_utils.h"
#include "ui/ad_manager.h"
#include "ui/dialog_manager.h"
#include "ui/fade_manager.h"
#include "ui/language_manager.h"
#include "ui/master_data_notice.h"
#include "ui/settings_dialog_manager.h"
#include "ui/transition_manager.h"

namespace zelvint {

using engine::Vector2;

namespace {

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

// Switches the whole game object of a component, not the component alone. A Ref to a GameObject
// takes the plain overload above, which wins over a template on an equal match.
template <class C>
void SetActive(const engine::Ref<C>& c, bool active) {
    if (c) c->gameObject()->SetActive(active);
}

// Ends the slow motion of an aim. Release, death and goal all call it, since the last two can come
// while the finger is still down.
void ResetTime() {
    if (TimeManager::ExistsInstance()) TimeManager::Instance()->Reset();
}

}  // namespace

void GameManager::Awake() {
    if (CheckInstance()) return;
    // Awake and Start test the same tag from opposite sides: without it the title opens two frames
    // from now, with it Start goes straight to Jumping.
    if (!LocalCacheManager::Exists(RestartTag))
        BehaviourExtensions::CallWaitForFrame(this, 2, [this] { ChangeState(GameState::Waiting); });
    if (settingsButton) settingsButton->onClick.AddListener([this] { OpenSettingsDialog(); });
}

void GameManager::Start() {
    // The skins go on before the state change below, because a restart enters Jumping right here
    // and that calls Begin on the mushroom.
    if (mushroom) mushroom->ChangeAvatar();
    const auto rows = AvatarRules::Sheet();
    if (auto brazier = AvatarRules::FindWorn(rows, GameDataManager::GameData().brazierId, AvatarCategory::Brazier))
        ChangeBrazier(*brazier);
    if (LocalCacheManager::Exists(RestartTag)) ChangeState(GameState::Jumping);
    // The badge shows until the collection has been opened once; OnOpenAvatarDialog sets this
    // flag.
    SetActive(avatarDialogBadge, !GameDataManager::GameData().ExistsFlag(Const::FlagCategory::AddBrazier));
    if (tapPrompt && LanguageManager::ExistsInstance()) {
        if (auto* label = tapPrompt->GetComponent<engine::Text>())
            label->SetText(LanguageManager::Instance()->GetWordUI(TapPromptTextId));
    }
}

void GameManager::Update() {
    // The action runs before the report, so a state change made in this frame is already in what
    // PlayReport observes.
    updateAction();
    if (mushroom) {
        Vector2 c{};
        if (auto* t = mushroom->CenterJointTransform()) c = t->position();
        PlayReport::Observe(state, mushroom->state, c);
    }
}

void GameManager::OnDestroy() {
    updateAction = ActionExtensions::EmptyAction;
    // TransitionToMain alters the record without saving it, so the skins it picked and the day it
    // counted are kept by this save.
    SaveData();
}

void GameManager::SaveData() {
    // Stamped first, so that a newly counted day goes into the same save.
    StampRecord();
    GameDataManager::SaveGameData();
}

void GameManager::StampRecord() {
    // A true result leaves the tag for the next title. A false one does not remove it, so a tag
    // from an earlier save survives until it is used.
    if (GameDataManager::GameData().StampPlayTime()) LocalCacheManager::Save(NewDayTag, true);
}

void GameManager::ChangeState(GameState nextState) {
    // A request for the current state is dropped, so a goal reported twice cannot advance the
    // stage twice or start a second result timer. The state is set before the entry work, which
    // covers a repeat made during that work too.
    if (nextState == state) return;
    // Master data that cannot make this stage: no play, and no stage counted.
    if ((nextState == GameState::Jumping || nextState == GameState::Goal) && MasterDataNotice::Showing()) return;
    state = nextState;
    switch (nextState) {
        case GameState::Waiting:
            CheckGetAvatar();
            updateAction = [this] { WaitingAction(); };
            break;
        case GameState::Jumping: {
            for (const auto& o : titleObjectArray) SetActive(o, false);
            for (const auto& o : jumpingObjectArray) SetActive(o, true);
            // Dead saves this tag as true, so the skip is offered on a retry, and then only with a
            // reward video ready. Coming from the title there is no tag, and the default of false
            // keeps the button hidden.
            SetActive(skipButton, LocalCacheManager::Load<bool>(RestartTag, false) && ResultFlow::RewardVideoReady());
            if (handAnimator) handAnimator->SetTrigger("Release");
            // The character may report from its own teardown (a bone leaving the goal line while
            // the scene unloads), after this controller is gone.
            if (mushroom) {
                engine::Ref<GameManager> self = this;
                mushroom->Begin(
                    [self] {
                        if (self) self->Dead();
                    },
                    [self] {
                        if (self) self->Goal();
                    });
            }
            updateAction = [this] { JumpingAction(); };
            break;
        }
        case GameState::Goal: {
            // The goal can be reached in the middle of a drag. JumpingAction no longer runs to
            // finish that aim, so its flag, arrow and slow motion are all cleared in this case.
            isTapping = false;
            if (ReadVibrationSetting()) NativeUtils::PlayVibrationDoubleStrong();
            SetActive(arrow, false);
            SetActive(homeButton, false);
            SetActive(goalEffectUI, true);
            if (goalEffectTransform) {
                goalEffectTransform->gameObject()->SetActive(true);
                if (mushroom && mushroom->CenterJointTransform()) {
                    const Vector2 c = mushroom->CenterJointTransform()->position();
                    // The effect moves to the character in x and y but keeps its own depth.
                    goalEffectTransform->SetPosition({c.x, c.y, goalEffectTransform->position().z});
                }
            }
            updateAction = [this] { FollowAction(); };
            ResetTime();
            GameData& record = GameDataManager::GameData();
            record.AdvanceStage();
            // Sent after AdvanceStage, so the stage reported is the one the record has moved on
            // to; OnStageSkip keeps the same order.
            AnalyticsManager::StageClear(record.stage, record.dailyLoginCount, record.adCount);
            // Saved at once, so a kill on the result screen does not cost the cleared stage.
            SaveData();
            PlayReport::CountGoal();
            GameSound::PlaySE("Sounds/SE/se_goal");
            if (mushroom) mushroom->GoalToResult(stageManager ? stageManager->ResultPosition() : engine::Vector3{});
            BehaviourExtensions::CallWaitForSeconds(this, resultDelay, [this] {
                if (mushroom) mushroom->OnShowResultEffect();
                OnResult();
            });
            break;
        }
        case GameState::None: break;
    }
}

bool GameManager::CheckTap() {
    if (!engine::Input::GetMouseButtonDown(0)) return false;
    return CheckTap(engine::Input::mousePosition());
}

// A press counts as a tap when the UI raycast under it hits nothing, so pressing a button does not
// also start the game or an aim. Without an event system no press counts. The result list is a
// member reused between calls, hence the clear.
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
    // The dialog test is separate because a press beside an open dialog may hit no UI at all and
    // would otherwise start the stage.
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
    // The camera follows before the connection test, so it also trails the character in flight,
    // when aiming is not possible.
    if (cameraPivot && mushroom) cameraPivot->UpdatePosition(mushroom->CenterJointTransform());
    if (!mushroom || !mushroom->IsConnecting()) return;

    if (isTapping) {
        if (engine::Input::GetMouseButton(0) && arrow) {
            const Vector2 f = mushroom->ForceTransformPosition();
            arrow->SetPosition({f.x, f.y, 0});
            // The press is stored in screen pixels and both ends are converted with the camera as
            // it is now. If the rig moves during the aim, both points shift together and the drag
            // c - s stays what the finger drew.
            const Vector2 s = ScreenToWorld(tapPositionScreen);
            const Vector2 c = ScreenToWorld(engine::Input::mousePosition());
            arrow->SetEulerAngles({0, 0, -Vector2Extensions::ForwardToTargetPositionAngle(s, Vector2::up(), c)});
            const float length = (c - s).magnitude();
            // The same minimum goes to JumpVector on release, so a hidden arrow tells the player
            // that letting go will not throw. With the default of 0.5, a drag of 0.3 units hides
            // it and one of 0.6 shows it again.
            if (length < jumpDistanceMin) {
                arrow->gameObject()->SetActive(false);
            } else {
                arrow->gameObject()->SetActive(true);
                auto scale = arrow->localScale();
                // Only the length axis follows the drag; the arrow's width stays as the scene set
                // it.
                arrow->SetLocalScale({scale.x, PlayMath::ArrowScale(length, jumpDistanceMax, uiPower), scale.z});
            }
        }
        if (engine::Input::GetMouseButtonUp(0)) {
            const Vector2 s = ScreenToWorld(tapPositionScreen);
            const Vector2 c = ScreenToWorld(engine::Input::mousePosition());
            // JumpVector gives an empty result for a drag that is too short, and then the
            // character simply stays where it is.
            if (auto jump = PlayMath::JumpVector(c - s, jumpDistanceMin, jumpDistanceMax)) mushroom->Jump(*jump);
            // Every release ends the aim, also one that came back short of a jump.
            SetActive(arrow, false);
            ResetTime();
            isTapping = false;
        }
        return;
    }
    // This comes after the aiming branch, so a press only arms the aim; arrow and release are
    // handled from the next frame on.
    if (engine::Input::GetMouseButtonDown(0)) {
        tapPositionScreen = engine::Input::mousePosition();
        if (CheckTap(tapPositionScreen)) {
            // The first aim withdraws the skip offer; entering Jumping is where this class puts it
            // up again.
            SetActive(skipButton, false);
            isTapping = true;
            // At the default of 0.2 the game runs at a fifth of its speed until ResetTime.
            if (TimeManager::ExistsInstance()) TimeManager::Instance()->ChangeTimeScale(slowTimeScale);
        }
    }
}

void GameManager::Dead() {
    // Makes the reloaded scene enter Jumping from Start, without the title.
    LocalCacheManager::Save(RestartTag, true);
    ResetTime();
    PlayReport::CountDeath();
    // A short beat before the restart: the fall is heard and the screen fades out and back in.
    // The restart keeps its own time, so it comes even where the fade is not drawn.
    GameSound::PlaySE("Sounds/SE/se_fall");
    // Written as a negated test so that NaN is caught along with zero and negative values; all of
    // them restart at once, with no fade.
    if (!(deathFadeSeconds > 0)) {
        TransitionToMain(true);
        return;
    }
    if (FadeManager::ExistsInstance())
        FadeManager::Instance()->FadeOut(deathFadeSeconds, ActionExtensions::EmptyAction);
    // With the default of 0.35 the reload is requested 0.35 seconds after the fall, and the fade
    // in takes the same time again.
    BehaviourExtensions::CallWaitForSeconds(this, deathFadeSeconds, [this] {
        if (FadeManager::ExistsInstance()) FadeManager::Instance()->FadeIn(deathFadeSeconds);
        TransitionToMain(true);
    });
}

void GameManager::Goal() { ChangeState(GameState::Goal); }

void GameManager::ChangeAvatar(const AvatarData& avatarData) {
    if (avatarData.Category() == AvatarCategory::Avatar) {
        if (mushroom) mushroom->ChangeAvatar(avatarData);
    } else {
        // Any category other than Avatar is handled as a brazier.
        ChangeBrazier(avatarData);
    }
}

void GameManager::ChangeBrazier(const AvatarData& avatarData) {
    if (!brazierPivot) return;
    // The old brazier goes before the new template is looked up, so a row without a template
    // leaves the stand empty.
    TransformExtensions::DestroyAllChildren(brazierPivot.get());
    auto prefab = AvatarRules::GetBrazierTemplate(avatarData);
    if (!prefab) return;
    engine::Instantiate(*prefab, brazierPivot.get());
}

// Changes y alone. CameraPivot::UpdatePosition in turn keeps y, so the preview height and the
// horizontal follow do not disturb each other.
void GameManager::SetRigY(float y) {
    if (!cameraPivot) return;
    auto p = cameraPivot->transform()->position();
    cameraPivot->transform()->SetPosition({p.x, y, p.z});
}

// Screens at least as tall in proportion as the 750 × 1334 reference use the full preview height,
// squarer ones a share of it. On 768 × 1024, r is 1.333 and the rig goes to 1.333 * -4.5 / 1.7787,
// about -3.37. The max guards the division against a width of zero.
void GameManager::ShowAvatar() {
    constexpr float R = 1.7786666f;
    const float r =
        static_cast<float>(engine::Screen::height()) / static_cast<float>(std::max(1, engine::Screen::width()));
    if (brazierPivot) brazierPivot->gameObject()->SetActive(false);
    SetRigY(r >= R ? AvatarPreviewY : r * AvatarPreviewY / R);
}

// Scales like ShowAvatar, so 768 × 1024 gives about -6.75. It must switch the brazier back on,
// because ShowAvatar hid it.
void GameManager::ShowBrazier() {
    constexpr float R = 1.7786666f;
    const float r =
        static_cast<float>(engine::Screen::height()) / static_cast<float>(std::max(1, engine::Screen::width()));
    if (brazierPivot) brazierPivot->gameObject()->SetActive(true);
    SetRigY(r >= R ? BrazierPreviewY : r * BrazierPreviewY / R);
}

void GameManager::OnOpenAvatarDialog() {
    if (DialogManager::IsShowingDialog()) return;
    SetActive(avatarDialogBadge, false);
    GameDataManager::GameData().ReplaceMaxFlag(Const::FlagCategory::AddBrazier, 1);
    SetActive(canvas, false);
    // The title's pointing hand would stand over the skin shown at the top of the collection.
    engine::Ref<engine::GameObject> hand;
    // The hand is remembered only if it was showing. Otherwise the Ref stays empty, and the
    // SetActive on closing ignores it.
    if (handAnimator && handAnimator->gameObject()->activeSelf()) {
        hand = handAnimator->gameObject();
        SetActive(hand, false);
    }
    ShowAvatar();
    // The dialog holds on to these callbacks, so each one captures a Ref and tests it before
    // touching the controller.
    engine::Ref<GameManager> self(this);
    AvatarDialogPreview preview;
    preview.changeAvatar = [self](const AvatarData& row) {
        if (self) self->ChangeAvatar(row);
    };
    preview.showAvatar = [self] {
        if (self) self->ShowAvatar();
    };
    preview.showBrazier = [self] {
        if (self) self->ShowBrazier();
    };
    AvatarDialogManager::ShowDialog(
        [self, hand] {
            if (!self) return;
            SetActive(self->canvas, true);
            SetActive(hand, true);
            // Either preview may have been the last one, so closing always restores both the
            // brazier and the rig height.
            if (self->brazierPivot) self->brazierPivot->gameObject()->SetActive(true);
            self->SetRigY(0);
        },
        std::move(preview));
}

void GameManager::OpenSettingsDialog() {
    // The dialog takes the whole screen: the title's own buttons and logo step aside meanwhile,
    // and only those that were showing come back (stage 1 has no graffiti board, a new player no
    // stage label).
    std::vector<engine::Ref<engine::GameObject>> shown;
    for (const auto& o : titleObjectArray)
        if (o && o->activeSelf()) {
            shown.push_back(o);
            SetActive(o, false);
        }
    engine::Ref<GameManager> self(this);
    // The list is captured by copy, since the local one is gone by the time the dialog closes.
    SettingsDialogManager::ShowDialog([self, shown] {
        if (!self) return;
        for (const auto& o : shown) SetActive(o, true);
    });
}

void GameManager::OnResetToMain() {
    // Without the tag, the next Awake opens the title.
    LocalCacheManager::Remove(RestartTag);
    TransitionToMain(true);
}

void GameManager::OnStageSkip() {
    // Hidden before the request, so a second press cannot ask for another video.
    SetActive(skipButton, false);
    // The callback captures nothing and works through static calls, because this controller may be
    // gone when the video ends. An unwatched video leaves the stage and the ad count as they were.
    ResultFlow::RequestVideo([](bool watched) {
        if (watched) {
            GameData& record = GameDataManager::GameData();
            record.AdvanceStage();
            GameData::Increase(record.adCount);
            GameDataManager::SaveGameData();  // the stage the video paid for
            AnalyticsManager::StageClear(record.stage, record.dailyLoginCount, record.adCount);
            AnalyticsManager::ShowAd(AdManager::AdTypeSkip);
        }
        // Watched or not, the skip ends on the title, where the stage skin it reached is offered.
        LocalCacheManager::Remove(RestartTag);
        LocalCacheManager::Save(StageSkipTag, true);
        TransitionToMainFromAnywhere(true);
    });
}

void GameManager::OnResult() { resultFlow_.OnResult(); }
void GameManager::CheckGetAvatar() { resultFlow_.CheckGetAvatar(); }
void GameManager::GetAvatar(const AvatarData& avatarData, std::function<void(bool)> callback) {
    ResultFlow::GetAvatar(avatarData, std::move(callback));
}
void GameManager::TimeSale() { resultFlow_.TimeSale(); }

// With no controller alive the scene is loaded directly, without the random pick or the day stamp.
// With no transition manager either, nothing happens.
void GameManager::TransitionToMainFromAnywhere(bool isRandomAvatar) {
    if (GameManager::ExistsInstance()) {
        GameManager::Instance()->TransitionToMain(isRandomAvatar);
    } else if (TransitionManager::ExistsInstance()) {
        TransitionManager::Instance()->LoadScene(GameScenes::Main);
    }
}

void GameManager::TransitionToMain(bool isRandomAvatar) {
    GameData& record = GameDataManager::GameData();
    const auto rows = AvatarRules::Sheet();
    // The argument permits a random change for both kinds of skin; the record's two flags then
    // decide for each kind on its own.
    if (isRandomAvatar) {
        auto pick = [&](AvatarCategory category, int current) -> int {
            AvatarRows owned;
            // The current skin is left out, so a pick is a visible change: wearing 5 and owning 3,
            // 5 and 8 gives 3 or 8. With no other skin owned the current id is kept.
            for (const auto& r : rows)
                if (r->Category() == category && r->id != current && record.HasAvatar(*r)) owned.push_back(r);
            if (owned.empty()) return current;
            engine::Random clockSeeded;
            return ListExtensions::RandomChoose(owned, clockSeeded)->id;
        };
        if (record.isRandomAvatar) record.avatarId = pick(AvatarCategory::Avatar, record.avatarId);
        if (record.isRandomBrazier) record.brazierId = pick(AvatarCategory::Brazier, record.brazierId);
    }
    // The day is counted now, with the stamp, and kept by the save as this scene goes, so it is
    // not lost if no title follows (a restart goes straight to the stage) before the game ends. A
    // day whose skin is due opens the title instead of the restart, which offers it. The day may
    // have been counted before this transition by a save of this scene (the goal's), which left
    // the tag for the title.
    StampRecord();
    // Tested after StampRecord, which may have set the tag just now.
    if (LocalCacheManager::Exists(NewDayTag)) {
        // The restart is given up only for a due skin the player lacks. When no skin is due, or it
        // is already owned, the tag stays and the stage restarts as usual.
        if (auto skin = AvatarRules::PlayDaysSkinFor(rows, record.dailyLoginCount); skin && !record.HasAvatar(*skin))
            LocalCacheManager::Remove(RestartTag);
    }
    if (TransitionManager::ExistsInstance())
        TransitionManager::Instance()->LoadScene(GameScenes::Main);
    else
        engine::SceneManager::LoadScene("Main");
}

}  // namespace zelvint

// The quoted names are what reflection looks up, so renaming one breaks any scene data or event
// that still uses the old name. Run-time state such as state, isTapping and updateAction is not
// registered.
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
                    .Field("deathFadeSeconds", &zelvint::GameManager::deathFadeSeconds)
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
