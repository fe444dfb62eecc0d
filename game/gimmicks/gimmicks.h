// The behaviour components that gimmick groups, result dishes and grill stands carry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/joint2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/renderers.h"
#include "engine/render/sprite.h"
#include "game/gimmicks/connect_gimmick.h"

namespace zelvint {

// A stretch of stage of a fixed width, placed side by side by the stage builder.
class GimmickGroup : public engine::Behaviour {
public:
    float size = 10;
    float Size() const { return size; }
    void Start() override;
};

// Keeps no flag, so each Connect call sets the trigger and plays the sound again.
class Oyaji : public ConnectGimmick {
public:
    engine::Ref<engine::Animator> animator;
    void Connect() override;
};

class Chicken : public ConnectGimmick {
public:
    void Connect() override;
};

class MiniChicken : public ConnectGimmick {
public:
    void Connect() override;
};

// Overrides On rather than the collision handler, so the base's bone test and one-shot flag still
// apply.
class Switch : public FirstTouch {
public:
    engine::Ref<engine::Animator> animator;
    void On() override;
};

class DestroyComponentGimmick : public SwitchGimmick {
public:
    std::vector<engine::Ref<engine::Component>> componentArray;
    void On() override;
};

// A touch by a bone moves Wait to Ignition and raises onIgnitionEvent. The push begins only when
// OnFiring is called, which the collision code does not do itself, so something must call it, for
// instance by its registered name.
class Rocket : public engine::Behaviour {
public:
    enum class RocketState : int32_t { Wait = 0, Ignition = 1, Firing = 2, End = 3 };

    // Length of the push in seconds, counted in physics steps from zero in timer.
    float time = 1;
    float power = 10;
    float torque = 0;
    float forceDistance = 0;
    engine::Ref<engine::Rigidbody2D> _rigidbody;
    engine::Event<> onIgnitionEvent;
    RocketState state = RocketState::Wait;
    float timer = 0;

    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnFiring();
    void FixedUpdate() override;
};

class SpringHingeJoint2D : public engine::Behaviour {
public:
    // Strength handed to the torque formula together with the joint angle and limits.
    float jumpBackForce = 4;
    // Null when the hinge is missing or has no connected body; the reaction torque is then left
    // out.
    engine::Ref<engine::Rigidbody2D> parent;
    engine::Ref<engine::Rigidbody2D> body;
    engine::Ref<engine::HingeJoint2D> hinge;

    void Awake() override;
    void FixedUpdate() override;
};

class SpringBall : public engine::Behaviour {
public:
    // Length taken off the drawn spring at the joint's end, in world units.
    float anchorDiff = 0;
    engine::Ref<engine::SpriteRenderer> springSpriteRenderer;
    engine::Ref<engine::SpringJoint2D> springJoint;

    void LateUpdate() override;
};

class HotPlate : public engine::Behaviour {
public:
    engine::Vector2 velocity{0, 1};
    void OnCollisionStay2D(const engine::Collision2D& collision) override;
};

class Brazier : public engine::Behaviour {
public:
    static constexpr const char* FireSound = "Sounds/SE/se_fire";
    // Bones now inside the trigger. The fire loop is held exactly while this is above zero, so
    // each change must keep hold and release paired.
    int counter = 0;

    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
    void OnDestroy() override;
};

class Noodle : public engine::Behaviour {
public:
    // Must be inactive for a bone to set it off; an effect already active blocks both itself and
    // the sound.
    engine::Ref<engine::GameObject> effect;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
};

class Clock : public engine::Behaviour {
public:
    engine::Ref<engine::SpriteRenderer> hourSpriteRenderer;
    engine::Ref<engine::SpriteRenderer> minuteSpriteRenderer;
    engine::Ref<engine::SpriteRenderer> secondSpriteRenderer;
    float hourAngle = 0;
    float minuteAngle = 0;
    float secondAngle = 0;
    // No real second equals -1, so the first Update sets the hands.
    int prevSecond = -1;

    void Update() override;
    // Shows the given local time (the per-frame update reads the device clock).
    void ShowTime(int hour, int minute, int second);
};

class ConstantRotation : public engine::Behaviour {
public:
    // Added per second to the body's rotation; a negative value turns it the other way.
    float speed = 0;
    engine::Ref<engine::Rigidbody2D> _rigidbody;
    void Awake() override;
    void FixedUpdate() override;
};

class ConstantLocalForce2D : public engine::Behaviour {
public:
    // In the object's own axes: x pushes along its right, y along its up. A force of (0, 5) on an
    // object lying on its side pushes sideways in the world.
    engine::Vector2 force{};
    engine::Ref<engine::Rigidbody2D> _rigidbody;
    void Awake() override;
    void Update() override;
};

class RandomSpriteChooser : public engine::Behaviour {
public:
    std::vector<std::shared_ptr<engine::Sprite>> spriteArray;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    void Awake() override;
};

// Has no one-shot flag: each bone that starts a contact sets the trigger again.
class ResultFoodEventor : public engine::Behaviour {
public:
    std::string triggerName;
    engine::Ref<engine::Animator> animator;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
};

}  // namespace zelvint
