/*
 * Runs the character from skin change to result. ChangeAvatar builds the bone chain and gives each
 * MushroomCollision its owner; Begin stores the two outcome callbacks and releases the chain. Play
 * then alternates between Jump, which removes the holding joint and throws the bones, and Connect,
 * which a bone's contact calls to make a new joint. The state field, partly driven by timers,
 * decides when sticking is allowed, while isHead and forceTransform carry the choice of free end
 * from Connect to the next throw. Update reports a fall, Goal ends play, and GoalToResult carries
 * the chain to the dish.
 */
#include "game/mushroom.h"

#include <algorithm>

#include "collection/avatar_rules.h"
#include "data/const.h"
#include "data/game_data_manager.h"
#include "data/spreadsheet_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/vector2_extensions.h"
#include "game/camera_pivot.h"
#include "game/gimmicks/connect_gimmick.h"
#include "game/mushroom_collision.h"
#include "game/play_math.h"
#include "game/sound.h"
#include "game/stage_manager.h"
#include "presentation/event_receivers.h"
#include "presentation/visual_effects.h"
#include "services/native_utils.h"
#include "ui/master_data_notice.h"

namespace zelvint {

using engine::Vector2;

bool ReadVibrationSetting() { return TavloStorageManager::ReadSetting<bool>(Const::VibrationTag, true); }

// Prefers the end chosen by the last Connect. Until something has been stuck to, or after a skin
// change, it falls back to the centre joint, and without a skin to the object itself.
Vector2 Mushroom::ForceTransformPosition() const {
    if (forceTransform) return forceTransform->position();
    if (auto* c = CenterJointTransform()) return c->position();
    return transform()->position();
}

void Mushroom::Start() { isVibrationable = ReadVibrationSetting(); }

void Mushroom::Update() {
    if (!avatar) return;
    engine::Rigidbody2D* head = avatar->JointHead();
    // Only the head counts, and it must be strictly below: with deadHeight at -10, a head at
    // exactly -10 is still alive. A character that has reached the goal can no longer die.
    if (head && head->transform()->position().y < deadHeight && !isDead && !isGoaled) {
        // Set before the callback, so the death is reported once and the callback already sees it.
        isDead = true;
        deadAction();
        return;
    }
    if (stageManager) {
        if (auto* c = CenterJointTransform()) stageManager->UpdateMushroomPosition(c);
    }
}

// Picks the skin from the saved record. If no row is found, the problem is reported and any skin
// already worn stays on.
void Mushroom::ChangeAvatar() {
    const int avatarId = GameDataManager::GameData().avatarId;
    const auto rows = SpreadsheetDataManager::Instance()->GetBaseDataList<AvatarData>(Const::AvatarDataSheet);
    const auto worn = AvatarRules::FindWorn(rows, avatarId, AvatarCategory::Avatar);
    if (!worn) {
        // Without a character there is nothing to play with.
        const auto error = SpreadsheetDataManager::Instance()->SheetError(Const::AvatarDataSheet);
        MasterDataNotice::Report(error ? std::string(Const::AvatarDataSheet) + ": " + *error
                                       : "the skin sheet has neither the record's skin " + std::to_string(avatarId) +
                                             " nor the default skin " + std::to_string(Const::DefaultAvatarId));
        return;
    }
    ChangeAvatar(*worn);
}

// A missing template leaves the current skin in place and is reported only when there is none to
// fall back on. Past that point the old skin is destroyed first, so a failure to build the new one
// leaves the character without a skin; the other methods test avatar for this reason.
void Mushroom::ChangeAvatar(const AvatarData& avatarData) {
    const std::string path = AvatarRules::TemplatePath(avatarData);
    auto prefab = AvatarRules::GetTemplate(avatarData);
    if (!prefab) {
        if (!avatar) MasterDataNotice::Report("no skin template at " + path);
        return;
    }
    // The trail rides on the old skin's centre joint; it must not go with it.
    if (trail) trail->transform()->SetParent(transform(), true);
    // Only a skin that replaces one swings: the scene's first skin hangs still, so a restart (which
    // lets go in the same frame) drops it straight onto the grill stand.
    const bool replaces = avatar != nullptr;
    if (avatar) engine::DestroyImmediate(avatar->gameObject());
    avatar = nullptr;
    // The joint and the chosen end belonged to bones of the old skin, so both references are
    // dropped along with it.
    connectedJoint = nullptr;
    forceTransform = nullptr;
    engine::GameObject* instance = engine::Instantiate(*prefab, transform());
    if (!instance) {
        MasterDataNotice::Report("the skin template " + path + " could not be made");
        return;
    }
    avatar = instance->GetComponent<Avatar>();
    // Other code relies on a worn skin having at least one joint, so an unsuitable instance is
    // removed again at once.
    if (!avatar || avatar->JointCount() == 0) {
        engine::DestroyImmediate(instance);
        avatar = nullptr;
        MasterDataNotice::Report(path + " is not a skin: its root needs an Avatar with at least one joint");
        return;
    }
    avatar->Initialize(fixedRigidbody.get());
    AttachTrail();
    // A bone whose mushroom is unset ignores its contacts, so without this step the new skin could
    // neither stick nor reach the goal.
    for (auto* c : instance->GetComponentsInChildren<MushroomCollision>(true)) c->Initialize(this);
    if (auto* tail = avatar->JointTail(); tail && replaces) tail->AddForce(swingImpulse, engine::ForceMode2D::Impulse);
}

// Empty callbacks are replaced by a do-nothing action, so Update and Goal can call them without a
// test. Releasing the chain comes last, when both outcomes can already be reported.
void Mushroom::Begin(Action dead, Action goal) {
    deadAction = dead ? std::move(dead) : Action(ActionExtensions::EmptyAction);
    goalAction = goal ? std::move(goal) : Action(ActionExtensions::EmptyAction);
    if (avatar) avatar->Release();
}

// Throws the whole chain. The holding joint is removed immediately, not at the end of the frame,
// so that it cannot restrain the velocities set next.
void Mushroom::Jump(Vector2 jumpVector) {
    if (!avatar) return;
    if (connectedJoint) engine::DestroyImmediate(connectedJoint);
    connectedJoint = nullptr;

    // With power at 0.1, a jumpVector of (50, 100) gives a base velocity of (5, 10). Each joint
    // then gets its own share, by its index and by which end leads; the velocity is set, not
    // added, so earlier motion is lost.
    const Vector2 v = jumpVector * power;
    const int n = avatar->JointCount();
    for (int i = 0; i < n; ++i)
        if (auto* joint = avatar->JointArray()[static_cast<size_t>(i)].get())
            joint->SetVelocity(v * PlayMath::JointVelocityFactor(i, n, isHead));

    // Spins the leading end according to the angle between its negative right axis and the throw.
    // An angle of 2 with a magnification of 100 gives a spin of 200 in size, with the sign
    // reversed.
    if (engine::Rigidbody2D* end = isHead ? avatar->JointHead() : avatar->JointTail()) {
        const Vector2 w = -Vector2(end->transform()->right());
        end->SetAngularVelocity(-Vector2Extensions::TargetAngle(w, jumpVector) * angularPowerMagnification);
    }

    // The drag hint has done its work with the first throw; the character would fly behind it.
    if (tutorialObject && tutorialObject->activeSelf()) tutorialObject->SetActive(false);

    // Sticking returns in two stages. With the default times nothing can be stuck to for 0.01
    // seconds, then any body but the last one, and from 0.05 seconds the last one too. This lets
    // the character get away from the surface it was thrown from. The second timer's handle is
    // kept because Connect may have to cancel it.
    state = MushroomState::UnConnectable;
    avatar->Disconnect();
    BehaviourExtensions::CallWaitForSeconds(this, reconnectableTime, [this] { state = MushroomState::Connectable; });
    connectableResetRoutine = BehaviourExtensions::CallWaitForSeconds(
        this, reconnectableSameCollisionTime, [this] { state = MushroomState::ConnectableAll; });
    GameSound::PlaySE("Sounds/SE/se_fly");
}

// Called for contacts of any bone; the guards let only one stick at a time, since success sets the
// state to Connecting. Nothing is changed until all of them have passed.
void Mushroom::Connect(engine::Transform* bone, const engine::Collision2D& collision) {
    if (isGoaled || !avatar || !bone) return;
    if (state != MushroomState::Connectable && state != MushroomState::ConnectableAll) return;
    const engine::ContactPoint2D& contact = collision.GetContact(0);
    // The body touched at the contact point is preferred, with the collision's own body as the
    // fallback. Without either there is nothing to join to.
    engine::Rigidbody2D* b = contact.rigidbody ? contact.rigidbody : collision.rigidbody;
    if (!b) return;
    if (state != MushroomState::ConnectableAll && lastConnectedRigidbody == b) return;
    // Its own bones are not something to stick to: a throw into a ceiling or a wall squeezes the
    // chain, and a bone that brushed another one held the character where it was.
    if (IsOwnBone(b)) return;

    // A character that sticks 0.02 seconds after a throw still has the 0.05 second timer running.
    // Left alone, it would overwrite Connecting with ConnectableAll and allow a second joint while
    // the first still holds.
    BehaviourExtensions::SafeStopRoutine(this, connectableResetRoutine);
    connectableResetRoutine = nullptr;
    state = MushroomState::Connecting;
    avatar->Connect();

    const Vector2 point = collision.contactCount() > 0 ? contact.point : Vector2(bone->position());
    // The joint lives on the bone that touched, anchored at the contact point, and ties it to the
    // other body. connectedJoint keeps it so that Jump and GoalToResult can remove it.
    auto* joint = bone->gameObject()->AddComponent<engine::FixedJoint2D>();
    if (auto* own = bone->GetComponent<engine::Rigidbody2D>()) joint->SetAnchor(own->GetPoint(point));
    joint->SetConnectedBody(b);
    connectedJoint = joint;

    const auto& joints = avatar->JointArray();
    auto* boneBody = bone->GetComponent<engine::Rigidbody2D>();
    auto it = std::find_if(joints.begin(), joints.end(), [&](const auto& j) { return j.get() == boneBody; });
    if (it != joints.end()) {
        const int k = static_cast<int>(it - joints.begin());
        // The bone's place in the chain picks the end to aim from. With 5 joints the limit is 2.5:
        // indices 0 to 2 choose the tail, 3 and 4 the head. With 4 joints, index 2 already chooses
        // the head. A bone not found in the chain leaves the earlier choice standing.
        if (static_cast<float>(k) >= static_cast<float>(avatar->JointCount()) * 0.5f) {
            forceTransform = avatar->JointHead()->transform();
            isHead = true;
        } else {
            forceTransform = avatar->JointTail()->transform();
            isHead = false;
        }
    }
    lastConnectedRigidbody = b;

    SpawnConnectEffect(point);

    // Happens once per Mushroom, at the first landing: the camera gets its trigger, and the drag
    // hint appears in stage 1 only.
    if (isFirstConnect) {
        isFirstConnect = false;
        if (cameraPivot && cameraPivot->Animator()) cameraPivot->Animator()->SetTrigger("Jumping");
        if (tutorialObject && GameDataManager::GameData().stage == 1) tutorialObject->SetActive(true);
    }
    if (isVibrationable) NativeUtils::PlayVibrationOnce();

    // An earlier flash is stopped first, or two fades would write the outline colour in turn. The
    // white outline goes from opaque to clear over 0.3 seconds; at t = 0.5 its alpha is 0.5.
    BehaviourExtensions::SafeStopRoutine(this, flashRoutine);
    flashRoutine = BehaviourExtensions::CallLerp(this, 0.3f, [this](float t) {
        if (outlineFilter) outlineFilter->m_Color = engine::Color::Lerp({1, 1, 1, 1}, {1, 1, 1, 0}, t);
    });
    GameSound::PlaySE("Sounds/SE/se_stick");

    // Keep handles: a gimmick's reaction may destroy things.
    engine::Ref<engine::GameObject> touched = b->gameObject();
    // The touched object reacts first, then the nearest ancestor that has a gimmick, so one
    // landing can set off two reactions. If the first reaction destroyed the object, there is no
    // hierarchy left to climb and the search ends.
    if (auto* g = touched->GetComponent<ConnectGimmick>()) g->Connect();
    if (!touched) return;
    for (engine::GameObject* up = touched->parentObject(); up; up = up->parentObject()) {
        if (auto* g = up->GetComponent<ConnectGimmick>()) {
            g->Connect();
            break;
        }
    }
}

bool Mushroom::IsOwnBone(const engine::Rigidbody2D* body) const {
    if (!avatar || !body) return false;
    const auto& joints = avatar->JointArray();
    return std::any_of(joints.begin(), joints.end(), [body](const auto& j) { return j.get() == body; });
}

// The trail takes the joint's place exactly, then drops its list so that nothing gathered at the
// former position carries over to the new skin.
void Mushroom::AttachTrail() {
    engine::Transform* center = CenterJointTransform();
    if (!trail || !center) return;
    trail->transform()->SetParent(center, false);
    trail->transform()->SetLocalPosition({0, 0, 0});
    trail->worldList.clear();
}

void Mushroom::SpawnConnectEffect(Vector2 point) {
    if (!connectEffectTemplate) return;
    engine::GameObject* effect = engine::Instantiate(*connectEffectTemplate, {point.x, point.y, 0}, 0.0f, nullptr);
    if (!effect) return;
    // The callback captures a checked handle, not the raw pointer, as the effect may already be
    // gone when the callback runs.
    engine::Ref<engine::GameObject> handle = effect;
    auto destroy = [handle] {
        if (handle) engine::Destroy(handle.get());
    };
    // The effect outlives a throw but not the scene; it goes when its particles say they have
    // ended, or after the fixed lifetime when its template does not tell.
    if (auto* end = effect->GetComponent<ParticleEventReceiver>())
        end->onEnd.AddListener(destroy);
    else
        BehaviourExtensions::CallWaitForSeconds(this, connectEffectLifetime, destroy);
}

// Several bones of one chain can leave the goal line, and each reports it; the flag lets only the
// first through. From then on Connect refuses to stick and Update no longer reports a death.
void Mushroom::Goal() {
    if (isGoaled) return;
    isGoaled = true;
    // The result takes the screen: the drag hint would stand behind the goal banner and the gauge.
    if (tutorialObject) tutorialObject->SetActive(false);
    goalAction();
}

// Frees the chain, stops its motion and moves it in an arc to the dish. Only the centre joint is
// led; the other bones are drawn along by their joints.
void Mushroom::GoalToResult(engine::Vector3 resultPosition) {
    if (connectedJoint) engine::DestroyImmediate(connectedJoint);
    connectedJoint = nullptr;
    if (!avatar) return;
    for (const auto& j : avatar->JointArray())
        if (j) j->SetVelocity({0, 0});
    if (cameraPivot && cameraPivot->Animator()) cameraPivot->Animator()->SetTrigger("Goal");

    engine::Ref<engine::Rigidbody2D> c = avatar->CenterJoint();
    const Vector2 from = c->transform()->position();
    const Vector2 to = resultPosition;
    const Vector2 apex = PlayMath::HopApex(from, to, goalJumpHeight);
    const float half = goalJumpTime * 0.5f;
    // The arc is two lerps of half the time each, 1 second up and 1 second down with goalJumpTime
    // at 2. The descent starts from the first one's end callback, so it begins at the apex. Values
    // are captured by copy because this method has long returned by then, and c is tested in each
    // step in case the skin is gone.
    BehaviourExtensions::CallFixedLerp(
        this, half,
        [c, from, apex](float t) {
            if (c) c->MovePosition(PlayMath::HopUp(from, apex, t));
        },
        [this, c, apex, to, half] {
            BehaviourExtensions::CallFixedLerp(this, half, [c, apex, to](float t) {
                if (c) c->MovePosition(PlayMath::HopDown(apex, to, t));
            });
        });
}

// Places the effect at the centre joint's position at the moment of the call; it does not follow
// the character afterwards.
void Mushroom::OnShowResultEffect() {
    if (!resultEffect) return;
    resultEffect->gameObject()->SetActive(true);
    if (auto* c = CenterJointTransform()) resultEffect->SetPosition(c->position());
}

}  // namespace zelvint

// Tuning values and scene links are listed here. Running state such as avatar, state and isGoaled
// is not, so it starts from the defaults in the class.
ENGINE_REGISTER(zelvint::Mushroom, engine::Behaviour,
                .Field("power", &zelvint::Mushroom::power)
                    .Field("angularPowerMagnification", &zelvint::Mushroom::angularPowerMagnification)
                    .Field("reconnectableTime", &zelvint::Mushroom::reconnectableTime)
                    .Field("reconnectableSameCollisionTime", &zelvint::Mushroom::reconnectableSameCollisionTime)
                    .Field("deadHeight", &zelvint::Mushroom::deadHeight)
                    .Field("goalJumpHeight", &zelvint::Mushroom::goalJumpHeight)
                    .Field("goalJumpTime", &zelvint::Mushroom::goalJumpTime)
                    .Field("swingImpulse", &zelvint::Mushroom::swingImpulse)
                    .Field("outlineFilter", &zelvint::Mushroom::outlineFilter)
                    .Field("connectEffectTemplate", &zelvint::Mushroom::connectEffectTemplate)
                    .Field("connectEffectLifetime", &zelvint::Mushroom::connectEffectLifetime)
                    .Field("trail", &zelvint::Mushroom::trail)
                    .Field("fixedRigidbody", &zelvint::Mushroom::fixedRigidbody)
                    .Field("stageManager", &zelvint::Mushroom::stageManager)
                    .Field("cameraPivot", &zelvint::Mushroom::cameraPivot)
                    .Field("resultEffect", &zelvint::Mushroom::resultEffect)
                    .Field("tutorialObject", &zelvint::Mushroom::tutorialObject)
                    .Method("OnShowResultEffect", &zelvint::Mushroom::OnShowResultEffect))
