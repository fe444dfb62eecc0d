/*
 * Holds the settings of the 2D joints and passes changes on to the Box2D joint that PhysicsWorld
 * builds for them. Setters take one of two routes: Reconfigure forgets the captured rest pose and
 * rebuilds the joint, while Retune adjusts it and keeps that pose. Both reach the world only while
 * the joint is registered; otherwise the value is just stored. Readers use joint_ when it exists
 * and otherwise return zero, except the hinge angle, which is worked out from the two bodies.
 */
#include "engine/physics/joint2d.h"

#include <cmath>

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {
namespace {

// Box2D measures angles in radians; the hinge's angle, speed and limits are in degrees here.
constexpr float kDeg = Mathf::Rad2Deg;
// How close to a limit a hinge counts as resting on it (the solver lets it sit just inside or
// up to its angular slop outside).
constexpr float kLimitTolerance = 0.5f;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ---- Joint2D ------------------------------------------------------------------------------
Rigidbody2D* Joint2D::attachedRigidbody() const {
    return gameObject() ? gameObject()->GetComponent<Rigidbody2D>() : nullptr;
}

void Joint2D::OnEngineActivate() { PhysicsWorld::Ensure().AddJoint(this); }

void Joint2D::OnEngineDeactivate() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveJoint(this);
}

// captured_ is cleared even when the joint is not registered, so a pose taken earlier is not
// reused when the joint is built later.
void Joint2D::Reconfigure() {
    captured_ = false;
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->RebuildJoint(this, true);
}

// For settings that leave the anchors and the rest pose alone. A new setter that affects either
// belongs with Reconfigure instead.
void Joint2D::Retune() {
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->RetuneJoint(this);
}

// There is no check for an unchanged body: assigning the same one again takes the rest pose anew
// from where the bodies are now.
void Joint2D::SetConnectedBody(Rigidbody2D* body) {
    connectedBody_ = body;
    lostConnected_ = false;
    Reconfigure();
}

void Joint2D::SetEnableCollision(bool e) {
    if (e == enableCollision_) return;
    enableCollision_ = e;
    // Box2D fixes this flag when a joint is created, so the joint has to be made again. Passing
    // false keeps the captured pose: toggling collision in mid-swing does not turn the current
    // angle into the new rest angle.
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->RebuildJoint(this, false);
}

Vector2 Joint2D::reactionForce() const {
    if (!joint_) return {};
    // Box2D keeps the impulse of the last solve and multiplies it by the inverse step to get a
    // force. With a step of 0.02 the factor is 50, so an impulse of 2 reads as a force of 100.
    const b2Vec2 f = joint_->GetReactionForce(1.0f / Time::fixedDeltaTime());
    return {f.x, f.y};
}

float Joint2D::reactionTorque() const {
    return joint_ ? joint_->GetReactionTorque(1.0f / Time::fixedDeltaTime()) : 0.0f;
}

// Moving an anchor changes the geometry of the joint, so this goes through Reconfigure; a refused
// value leaves both the setting and the live joint alone.
void AnchoredJoint2D::SetAnchor(Vector2 a) {
    if (!Finite(a)) return;
    anchor_ = a;
    Reconfigure();
}

void AnchoredJoint2D::SetConnectedAnchor(Vector2 a) {
    if (!Finite(a)) return;
    connectedAnchor_ = a;
    Reconfigure();
}

void AnchoredJoint2D::SetAutoConfigureConnectedAnchor(bool a) {
    autoConfigure_ = a;
    Reconfigure();
}

// ---- FixedJoint2D -------------------------------------------------------------------------
void FixedJoint2D::SetFrequency(float hz) {
    if (!Finite(hz)) return;
    // Negative input is stored as 0.
    frequency_ = std::max(0.0f, hz);
    Retune();
}

void FixedJoint2D::SetDampingRatio(float r) {
    if (!Finite(r)) return;
    dampingRatio_ = std::max(0.0f, r);
    Retune();
}

// ---- HingeJoint2D -------------------------------------------------------------------------
void HingeJoint2D::SetUseLimits(bool u) {
    useLimits_ = u;
    Retune();
}

void HingeJoint2D::SetLimits(JointAngleLimits2D l) {
    // One bad end refuses the whole pair, so the old limits stay together. A min above max is
    // stored as given; limitState sorts the two itself.
    if (!Finite(l.min) || !Finite(l.max)) return;
    limits_ = l;
    Retune();
}

void HingeJoint2D::SetUseMotor(bool u) {
    useMotor_ = u;
    Retune();
}

void HingeJoint2D::SetMotor(JointMotor2D m) {
    // Only finiteness is checked: a negative speed is kept and turns the motor the other way.
    if (!Finite(m.motorSpeed) || !Finite(m.maxMotorTorque)) return;
    motor_ = m;
    Retune();
}

// Without a live joint the angle is the connected body's rotation minus our own minus
// referenceAngle_, where a missing body counts as 0. With no connected body, a reference of -10
// and our own rotation at 30, the result is 0 - 30 + 10 = -20.
float HingeJoint2D::jointAngle() const {
    if (joint_) return static_cast<const b2RevoluteJoint*>(joint_)->GetJointAngle() * kDeg;
    const Rigidbody2D* own = attachedRigidbody();
    const Rigidbody2D* other = connectedBody();
    return (other ? other->rotation() : 0.0f) - (own ? own->rotation() : 0.0f) - referenceAngle_;
}

float HingeJoint2D::jointSpeed() const {
    return joint_ ? static_cast<const b2RevoluteJoint*>(joint_)->GetJointSpeed() * kDeg : 0.0f;
}

// Judged from the angle alone, not from the solver's state, so it also answers while there is no
// Box2D joint.
JointLimitState2D HingeJoint2D::limitState() const {
    if (!useLimits_) return JointLimitState2D::Inactive;
    const float lo = std::min(limits_.min, limits_.max), hi = std::max(limits_.min, limits_.max);
    // Must come before the two tests below: with limits closer than 1 degree their tolerance zones
    // overlap, and the lower limit would win for angles that rest on both.
    if (hi - lo < 2 * kLimitTolerance) return JointLimitState2D::EqualLimits;
    const float a = jointAngle();
    // With limits of -45 and 45, an angle of -44.6 counts as resting on the lower limit and 44.6
    // on the upper; -44 is free.
    if (a <= lo + kLimitTolerance) return JointLimitState2D::LowerLimit;
    if (a >= hi - kLimitTolerance) return JointLimitState2D::UpperLimit;
    return JointLimitState2D::Inactive;
}

float HingeJoint2D::GetMotorTorque(float timeStep) const {
    // Written as a negated comparison so that NaN is refused along with zero and negative steps,
    // before the division below.
    if (!joint_ || !(timeStep > 0)) return 0.0f;
    return static_cast<const b2RevoluteJoint*>(joint_)->GetMotorTorque(1.0f / timeStep);
}

// ---- SpringJoint2D / DistanceJoint2D ------------------------------------------------------
void SpringJoint2D::SetDistance(float d) {
    if (!Finite(d)) return;
    distance_ = std::max(0.0f, d);
    Retune();
}

// Unlike SetDistance, this drops the captured pose and rebuilds the joint, even when the value is
// unchanged.
void SpringJoint2D::SetAutoConfigureDistance(bool a) {
    autoDistance_ = a;
    Reconfigure();
}

void SpringJoint2D::SetFrequency(float hz) {
    if (!Finite(hz)) return;
    frequency_ = std::max(0.0f, hz);
    Retune();
}

void SpringJoint2D::SetDampingRatio(float r) {
    if (!Finite(r)) return;
    dampingRatio_ = std::max(0.0f, r);
    Retune();
}

// Retuned in place: the bodies are not moved here, and a changed distance takes effect through the
// solver.
void DistanceJoint2D::SetDistance(float d) {
    if (!Finite(d)) return;
    distance_ = std::max(0.0f, d);
    Retune();
}

void DistanceJoint2D::SetAutoConfigureDistance(bool a) {
    autoDistance_ = a;
    Reconfigure();
}

// Changes how the existing joint treats its length, so the captured pose and the stored distance
// are kept.
void DistanceJoint2D::SetMaxDistanceOnly(bool m) {
    maxDistanceOnly_ = m;
    Retune();
}

}  // namespace engine

// The hinge takes each of these structs whole through SetLimits and SetMotor, so their members are
// checked together. Among the joint settings registered below, connectedBody alone is a field; the
// others go through their setters.
ENGINE_REGISTER_STRUCT(engine::JointAngleLimits2D,
                       .Field("min", &engine::JointAngleLimits2D::min).Field("max", &engine::JointAngleLimits2D::max))

ENGINE_REGISTER_STRUCT(engine::JointMotor2D, .Field("motorSpeed", &engine::JointMotor2D::motorSpeed)
                                                 .Field("maxMotorTorque", &engine::JointMotor2D::maxMotorTorque))

ENGINE_REGISTER(engine::Joint2D, engine::Behaviour,
                .Field("connectedBody", engine::Joint2D::ConnectedBodyMember())
                    .Property("enableCollision", &engine::Joint2D::SetEnableCollision))

ENGINE_REGISTER(engine::AnchoredJoint2D, engine::Joint2D,
                .Property("anchor", &engine::AnchoredJoint2D::SetAnchor)
                    .Property("connectedAnchor", &engine::AnchoredJoint2D::SetConnectedAnchor)
                    .Property("autoConfigureConnectedAnchor",
                              &engine::AnchoredJoint2D::SetAutoConfigureConnectedAnchor))

ENGINE_REGISTER(engine::FixedJoint2D, engine::AnchoredJoint2D,
                .Property("frequency", &engine::FixedJoint2D::SetFrequency)
                    .Property("dampingRatio", &engine::FixedJoint2D::SetDampingRatio))

ENGINE_REGISTER(engine::HingeJoint2D, engine::AnchoredJoint2D,
                .Property("useLimits", &engine::HingeJoint2D::SetUseLimits)
                    .Property("limits", &engine::HingeJoint2D::SetLimits)
                    .Property("useMotor", &engine::HingeJoint2D::SetUseMotor)
                    .Property("motor", &engine::HingeJoint2D::SetMotor))

ENGINE_REGISTER(engine::SpringJoint2D, engine::AnchoredJoint2D,
                .Property("distance", &engine::SpringJoint2D::SetDistance)
                    .Property("autoConfigureDistance", &engine::SpringJoint2D::SetAutoConfigureDistance)
                    .Property("frequency", &engine::SpringJoint2D::SetFrequency)
                    .Property("dampingRatio", &engine::SpringJoint2D::SetDampingRatio))

ENGINE_REGISTER(engine::DistanceJoint2D, engine::AnchoredJoint2D,
                .Property("distance", &engine::DistanceJoint2D::SetDistance)
                    .Property("autoConfigureDistance", &engine::DistanceJoint2D::SetAutoConfigureDistance)
                    .Property("maxDistanceOnly", &engine::DistanceJoint2D::SetMaxDistanceOnly))
