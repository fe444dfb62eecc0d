/*
 * Reactions of stage objects to the character and to the passing of time. Contact gimmicks wait
 * for a call to Connect, which Mushroom makes when a bone sticks to them or to something below
 * them in the hierarchy. Switches work in a chain: a bone trips FirstTouch, and its On passes the
 * signal to the linked SwitchGimmick. The others answer physics callbacks directly or run each
 * frame or physics step, keeping only their own state. The registrations at the end name the
 * classes, their bases and the listed members for the engine's reflection.
 */
#include "game/gimmicks/gimmicks.h"

#include <cmath>
#include <ctime>

#include "engine/core/reflection.h"
#include "foundation/array_extensions.h"
#include "foundation/random.h"
#include "foundation/vector2_extensions.h"
#include "game/play_math.h"
#include "game/sound.h"

namespace zelvint {

using engine::Vector2;

// The flag goes up before On runs, so a further contact, even one caused by the reaction itself,
// finds the switch already used. As isOn is also a registered field, a switch that starts with it
// set does not react.
void FirstTouch::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (isOn || !collision.collider || !IsBone(collision.collider->gameObject())) return;
    isOn = true;
    On();
}

// An unlinked switch does nothing here. Subclasses that override this must call it, as Switch
// does, or the linked gimmick gets no signal.
void FirstTouch::On() {
    if (switchGimmick) switchGimmick->On();
}

// Only bodies marked StartAsleep are put to sleep, once, when the group starts; bodies with
// another sleep mode are left as they are.
void GimmickGroup::Start() {
    for (auto* body : GetComponentsInChildren<engine::Rigidbody2D>(true))
        if (body->sleepMode() == engine::RigidbodySleepMode2D::StartAsleep) body->Sleep();
}

void Oyaji::Connect() {
    if (animator) animator->SetTrigger("Connect");
    GameSound::PlaySE("Sounds/SE/se_oyaji");
}

void Chicken::Connect() { GameSound::PlaySE("Sounds/SE/se_ChickenVoice"); }

void MiniChicken::Connect() { GameSound::PlaySE("Sounds/SE/se_ChickenVoiceMini"); }

// The linked gimmick fires first, then the switch shows and sounds its own change. FirstTouch lets
// this run once per contact chain, so no second check is needed here.
void Switch::On() {
    FirstTouch::On();
    if (animator) animator->SetTrigger("On");
    GameSound::PlaySE("Sounds/SE/se_switch");
}

// Entries may be empty or already destroyed by something else, hence the test on each one.
void DestroyComponentGimmick::On() {
    for (const auto& c : componentArray)
        if (c) engine::Destroy(c.get());
}

// The state moves in one direction: Wait, Ignition, Firing, End. The first bone contact only
// starts the ignition event; thrust waits until OnFiring is called. Leaving Wait before the event
// is invoked keeps other bones from igniting it again.
void Rocket::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (state != RocketState::Wait || !IsBone(collision.gameObject)) return;
    state = RocketState::Ignition;
    onIgnitionEvent.Invoke();
}

// Registered by name, so it can be called through reflection. The body turns Dynamic here because
// forces do not move a body that is static or kinematic.
void Rocket::OnFiring() {
    state = RocketState::Firing;
    if (_rigidbody) _rigidbody->SetBodyType(engine::RigidbodyType2D::Dynamic);
}

void Rocket::FixedUpdate() {
    if (state != RocketState::Firing) return;
    if (_rigidbody) {
        const Vector2 up = transform()->up();
        // The push follows the rocket's current up direction, so thrust turns with the body. Its
        // point of action lies forceDistance along that same axis from the transform's position.
        const Vector2 at = Vector2(transform()->position()) + up * forceDistance;
        _rigidbody->AddForceAtPosition(up * power, at, engine::ForceMode2D::Force);
        _rigidbody->AddTorque(torque, engine::ForceMode2D::Force);
    }
    // Counts physics steps, not frames: with time at 1 and a step of 0.02, thrust lasts about 50
    // steps from a timer of zero. Afterwards the body stays Dynamic and simply coasts or falls.
    timer += engine::Time::fixedDeltaTime();
    if (timer >= time) state = RocketState::End;
}

// The connected body is looked up once, so a joint reconnected later would still push back on the
// old one.
void SpringHingeJoint2D::Awake() {
    hinge = GetComponent<engine::HingeJoint2D>();
    body = GetComponent<engine::Rigidbody2D>();
    parent = hinge ? hinge->connectedBody() : nullptr;
}

void SpringHingeJoint2D::FixedUpdate() {
    if (!hinge || !body) return;
    const auto limits = hinge->limits();
    // The limits are read anew in each step, so changing them on the hinge takes effect at once. A
    // zero torque ends the step early.
    const float tau = PlayMath::SpringHingeTorque(hinge->jointAngle(), limits.min, limits.max, jumpBackForce);
    if (tau == 0) return;
    body->AddTorque(tau, engine::ForceMode2D::Force);
    // The parent gets the opposite torque, so the spring adds no net spin to the pair. Without a
    // parent only this body is turned.
    if (parent) parent->AddTorque(-tau, engine::ForceMode2D::Force);
}

// Stretches the spring picture between this object and the joint, in LateUpdate so that it uses
// positions already moved by this frame's updates.
void SpringBall::LateUpdate() {
    if (!springSpriteRenderer || !springJoint) return;
    const Vector2 p = transform()->position();
    const Vector2 d = Vector2(springJoint->transform()->position()) - p;
    const float length = d.magnitude();
    // Guards the division by length below; when both ends coincide the picture keeps its last
    // shape.
    if (length < 1e-5f) return;
    // The vector is shortened by anchorDiff at the joint's end, and the picture is centred on what
    // remains. With length 5 and anchorDiff 1, e is 4 long, so the centre lies 2 from this object
    // and the sprite height becomes 4.
    const Vector2 e = d * ((length - anchorDiff) / length);
    const Vector2 c = p + e * 0.5f;
    engine::Transform* picture = springSpriteRenderer->transform();
    picture->SetPosition({c.x, c.y, picture->position().z});
    springSpriteRenderer->size = {springSpriteRenderer->size.x, e.magnitude()};
    const float angle = -Vector2Extensions::ForwardToTargetPositionAngle(p, Vector2::down(), c);
    const auto local = picture->localEulerAngles();
    // The angle is a world angle; take the parent's rotation out.
    const float parentAngle = picture->parent() ? picture->parent()->rotationZ() : 0.0f;
    picture->SetLocalEulerAngles({local.x, local.y, angle - parentAngle});
}

// Replaces the velocity of any touching body, bone or not, in each contact step. The random factor
// changes its length but not its direction: a velocity of (0, 10) gives an upward speed between 5
// and 15.
void HotPlate::OnCollisionStay2D(const engine::Collision2D& collision) {
    if (!collision.gameObject) return;
    auto* body = collision.gameObject->GetComponent<engine::Rigidbody2D>();
    if (!body) return;
    body->SetVelocity(velocity * engine::Random::Shared().Range(0.5f, 1.5f));
}

// The counter holds how many bone colliders are inside. Only the step from 0 to 1 takes the sound:
// with two bones in and one leaving, it goes from 2 to 1 and the fire keeps sounding.
void Brazier::OnTriggerEnter2D(engine::Collider2D& other) {
    if (!IsBone(other.gameObject())) return;
    if (counter++ == 0) GameSound::HoldSELoop(FireSound);
}

void Brazier::OnTriggerExit2D(engine::Collider2D& other) {
    if (!IsBone(other.gameObject())) return;
    if (counter <= 0) return;
    if (--counter == 0) GameSound::ReleaseSELoop(FireSound);
}

// Each brazier holds the shared fire loop while a bone is inside it, so one fire going out
// never silences another that still burns.
void Brazier::OnDestroy() {
    if (counter > 0) GameSound::ReleaseSELoop(FireSound);
    counter = 0;
}

// The effect's active flag doubles as the latch: further bones make no splash until something
// switches the effect off again.
void Noodle::OnTriggerEnter2D(engine::Collider2D& other) {
    if (!IsBone(other.gameObject()) || !effect || effect->activeSelf()) return;
    effect->SetActive(true);
    GameSound::PlaySE("Sounds/SE/se_zabun");
}

void Clock::Update() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Redraws only when the second changes. ShowTime stores the second it has drawn, so a time set
    // by hand stays until the clock's second differs from it.
    if (local.tm_sec == prevSecond) return;
    ShowTime(local.tm_hour, local.tm_min, local.tm_sec);
}

void Clock::ShowTime(int hour, int minute, int second) {
    prevSecond = second;
    const auto a = PlayMath::ClockHandAngles(hour, minute, second);
    hourAngle = a.hour;
    minuteAngle = a.minute;
    secondAngle = a.second;
    auto set = [](const engine::Ref<engine::SpriteRenderer>& r, float angle) {
        if (r) r->transform()->SetLocalEulerAngles({0, 0, angle});
    };
    set(hourSpriteRenderer, hourAngle);
    set(minuteSpriteRenderer, minuteAngle);
    set(secondSpriteRenderer, secondAngle);
}

void ConstantRotation::Awake() { _rigidbody = GetComponent<engine::Rigidbody2D>(); }

// Speed is per second: at 90 with a step of 0.02, each step turns the body by 1.8.
void ConstantRotation::FixedUpdate() {
    if (_rigidbody) _rigidbody->MoveRotation(_rigidbody->rotation() + speed * engine::Time::fixedDeltaTime());
}

void ConstantLocalForce2D::Awake() { _rigidbody = GetComponent<engine::Rigidbody2D>(); }

// The force is given in the object's own axes and converted to world axes each time, so it turns
// with the object.
void ConstantLocalForce2D::Update() {
    if (!_rigidbody) return;
    const Vector2 right = transform()->right();
    const Vector2 up = transform()->up();
    _rigidbody->AddForce(right * force.x + up * force.y, engine::ForceMode2D::Force);
}

// Chosen once on waking; with an empty array the sprite already set stays.
void RandomSpriteChooser::Awake() {
    if (spriteRenderer && !spriteArray.empty()) spriteRenderer->sprite = ArrayExtensions::RandomChoose(spriteArray);
}

// There is no latch here: each new bone contact sets the trigger again.
void ResultFoodEventor::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (animator && IsBone(collision.gameObject)) animator->SetTrigger(triggerName);
}

}  // namespace zelvint

// Inherited fields are listed at the base only: Switch adds just animator, as FirstTouch already
// lists switchGimmick and isOn.
ENGINE_REGISTER(zelvint::ConnectGimmick, engine::Behaviour)
ENGINE_REGISTER(zelvint::SwitchGimmick, engine::Behaviour)
ENGINE_REGISTER(zelvint::FirstTouch, engine::Behaviour,
                .Field("switchGimmick", &zelvint::FirstTouch::switchGimmick).Field("isOn", &zelvint::FirstTouch::isOn))
ENGINE_REGISTER(zelvint::GimmickGroup, engine::Behaviour, .Field("size", &zelvint::GimmickGroup::size))
ENGINE_REGISTER(zelvint::Oyaji, zelvint::ConnectGimmick, .Field("animator", &zelvint::Oyaji::animator))
ENGINE_REGISTER(zelvint::Chicken, zelvint::ConnectGimmick)
ENGINE_REGISTER(zelvint::MiniChicken, zelvint::ConnectGimmick)
ENGINE_REGISTER(zelvint::Switch, zelvint::FirstTouch, .Field("animator", &zelvint::Switch::animator))
ENGINE_REGISTER(zelvint::DestroyComponentGimmick, zelvint::SwitchGimmick,
                .Field("componentArray", &zelvint::DestroyComponentGimmick::componentArray))
ENGINE_REGISTER(zelvint::Rocket, engine::Behaviour,
                .Field("time", &zelvint::Rocket::time)
                    .Field("power", &zelvint::Rocket::power)
                    .Field("torque", &zelvint::Rocket::torque)
                    .Field("forceDistance", &zelvint::Rocket::forceDistance)
                    .Field("_rigidbody", &zelvint::Rocket::_rigidbody)
                    .Field("onIgnitionEvent", &zelvint::Rocket::onIgnitionEvent)
                    .Method("OnFiring", &zelvint::Rocket::OnFiring))
ENGINE_REGISTER(zelvint::SpringHingeJoint2D, engine::Behaviour,
                .Field("jumpBackForce", &zelvint::SpringHingeJoint2D::jumpBackForce))
ENGINE_REGISTER(zelvint::SpringBall, engine::Behaviour,
                .Field("anchorDiff", &zelvint::SpringBall::anchorDiff)
                    .Field("springSpriteRenderer", &zelvint::SpringBall::springSpriteRenderer)
                    .Field("springJoint", &zelvint::SpringBall::springJoint))
ENGINE_REGISTER(zelvint::HotPlate, engine::Behaviour, .Field("velocity", &zelvint::HotPlate::velocity))
ENGINE_REGISTER(zelvint::Brazier, engine::Behaviour)
ENGINE_REGISTER(zelvint::Noodle, engine::Behaviour, .Field("effect", &zelvint::Noodle::effect))
ENGINE_REGISTER(zelvint::Clock, engine::Behaviour,
                .Field("hourSpriteRenderer", &zelvint::Clock::hourSpriteRenderer)
                    .Field("minuteSpriteRenderer", &zelvint::Clock::minuteSpriteRenderer)
                    .Field("secondSpriteRenderer", &zelvint::Clock::secondSpriteRenderer))
ENGINE_REGISTER(zelvint::ConstantRotation, engine::Behaviour, .Field("speed", &zelvint::ConstantRotation::speed))
ENGINE_REGISTER(zelvint::ConstantLocalForce2D, engine::Behaviour,
                .Field("force", &zelvint::ConstantLocalForce2D::force))
ENGINE_REGISTER(zelvint::RandomSpriteChooser, engine::Behaviour,
                .Field("spriteArray", &zelvint::RandomSpriteChooser::spriteArray)
                    .Field("spriteRenderer", &zelvint::RandomSpriteChooser::spriteRenderer))
ENGINE_REGISTER(zelvint::ResultFoodEventor, engine::Behaviour,
                .Field("triggerName", &zelvint::ResultFoodEventor::triggerName)
                    .Field("animator", &zelvint::ResultFoodEventor::animator))
