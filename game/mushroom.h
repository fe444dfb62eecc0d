// The player character: a chain of jointed bones that sticks to whatever it touches, is thrown by
// the play controller, dies below the dead height and hops onto the result dish after the goal.
#pragma once

#include <functional>
#include <memory>

#include "data/avatar_data.h"
#include "engine/core/engine.h"
#include "engine/physics/joint2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/renderers.h"
#include "foundation/action_extensions.h"
#include "game/avatar.h"
#include "game/game_state.h"

namespace zelvint {

class StageManager;
class CameraPivot;
class LimitTrailRenderer;

class Mushroom : public engine::Behaviour {
public:
    float power = 0.1f;
    float angularPowerMagnification = 100;
    float reconnectableTime = 0.01f;
    float reconnectableSameCollisionTime = 0.05f;
    float deadHeight = -10;
    float goalJumpHeight = 10;
    float goalJumpTime = 2;
    // The impulse on the tail of a skin put on in place of another, so it swings:
    // (up × 0.5 + right) × 20. Like power, the default is far too big for our bones (a fifth of a
    // unit of mass each: it turns the skin over its hook for seconds) and is meant to be set by the
    // scene.
    engine::Vector2 swingImpulse{20, 10};
    engine::Ref<engine::OutlineEffect> outlineFilter;
    std::shared_ptr<engine::Prefab> connectEffectTemplate;
    engine::Ref<engine::Rigidbody2D> fixedRigidbody;
    engine::Ref<StageManager> stageManager;
    engine::Ref<CameraPivot> cameraPivot;
    engine::Ref<engine::Transform> resultEffect;
    engine::Ref<engine::GameObject> tutorialObject;
    // Seconds the connect effect lives when its template does not report its own end.
    float connectEffectLifetime = 1.0f;
    // Follows the skin's centre joint (kept across skin changes).
    engine::Ref<LimitTrailRenderer> trail;

    engine::Ref<Avatar> avatar;
    bool isFirstConnect = true;
    MushroomState state = MushroomState::ConnectableAll;
    engine::Ref<engine::FixedJoint2D> connectedJoint;
    engine::Ref<engine::Transform> forceTransform;
    bool isHead = false;
    engine::Ref<engine::Rigidbody2D> lastConnectedRigidbody;
    engine::RoutineHandle connectableResetRoutine;
    bool isDead = false;
    bool isGoaled = false;
    Action deadAction = ActionExtensions::EmptyAction;
    Action goalAction = ActionExtensions::EmptyAction;
    bool isVibrationable = true;
    engine::RoutineHandle flashRoutine;

    engine::Rigidbody2D* CenterJoint() const { return avatar ? avatar->CenterJoint() : nullptr; }
    engine::Transform* CenterJointTransform() const { return avatar ? avatar->CenterJointTransform() : nullptr; }
    bool IsConnecting() const { return state == MushroomState::Connecting; }
    engine::Vector2 ForceTransformPosition() const;

    void Start() override;
    void Update() override;

    void ChangeAvatar();
    void ChangeAvatar(const AvatarData& avatarData);
    void Begin(Action deadAction, Action goalAction);
    void Jump(engine::Vector2 jumpVector);
    void Connect(engine::Transform* bone, const engine::Collision2D& collision);
    void Goal();
    void GoalToResult(engine::Vector3 resultPosition);
    void OnShowResultEffect();

private:
    void SpawnConnectEffect(engine::Vector2 point);
    bool IsOwnBone(const engine::Rigidbody2D* body) const;
    void AttachTrail();
};

// The saved vibration switch (default on); a damaged settings file reads as the default.
bool ReadVibrationSetting();

}  // namespace zelvint
