/*
 * Keeps a body's settings in component fields and mirrors them into a live Box2D body when there
 * is one. Setters store the value first and then update body_ directly or through PhysicsWorld, so
 * a change made without a body is not lost. Getters for motion and pose prefer the body and fall
 * back to the fields or the transform. Pose reads first push a moved transform into the body,
 * while MovePosition and MoveRotation only leave a request. Forces are not stored: without a
 * dynamic body they are dropped.
 */
#include "engine/physics/rigidbody2d.h"

#include <cmath>

#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {
namespace {

constexpr float kRad = Mathf::Deg2Rad;
constexpr float kDeg = Mathf::Rad2Deg;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
Vector2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

// Game code can compute a NaN (a normalised zero vector, a division); it must not reach Box2D.
bool Accept(bool ok, const Rigidbody2D* rb, const char* what) {
    // Returns ok unchanged, so callers can log and leave early in one condition, before any field
    // or body is touched.
    if (!ok)
        Log::Warning(std::string("Rigidbody2D.") + what + " ignored a value that is not finite on \"" +
                     rb->gameObject()->path() + "\"");
    return ok;
}

// Reads of the body's pose see where game code last put the transform.
b2Body* Synced(const Rigidbody2D* rb, b2Body* body) {
    // Returns the body it was given, null included, so callers can sync and test for a body in one
    // expression. The cast is needed because const getters come through here and PushIfMoved takes
    // a mutable component.
    if (body)
        if (PhysicsWorld* w = PhysicsWorld::Current()) w->PushIfMoved(const_cast<Rigidbody2D*>(rb));
    return body;
}

}  // namespace

void Rigidbody2D::OnEngineActivate() { PhysicsWorld::Ensure().AddBody(this); }

void Rigidbody2D::OnEngineDeactivate() {
    // Unlike activation, this does not ask for a world to be ensured: with no current world there
    // is nothing to remove the body from.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveBody(this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    // An enum can carry a number outside its names, so a value such as 7 becomes Dynamic before it
    // is compared or stored.
    if (type != RigidbodyType2D::Dynamic && type != RigidbodyType2D::Kinematic && type != RigidbodyType2D::Static)
        type = RigidbodyType2D::Dynamic;
    if (type == bodyType_) return;
    bodyType_ = type;
    // Here and in the other setters, a non-null body_ is taken to mean that a current world
    // exists, so Current() is used without a check.
    if (body_) PhysicsWorld::Current()->ApplyBodyType(this);
}

void Rigidbody2D::SetSimulated(bool s) {
    simulated_ = s;
    if (body_) PhysicsWorld::Current()->ApplySimulated(this);
}

float Rigidbody2D::mass() const {
    // Box2D reports mass 0 for static and kinematic bodies, so those return the stored value: a
    // kinematic body with mass_ 3 reads 3, not 0.
    if (body_ && body_->GetType() == b2_dynamicBody) return body_->GetMass();
    return mass_;
}

void Rigidbody2D::SetMass(float m) {
    if (!Accept(Finite(m), this, "mass")) return;
    // A dynamic body needs a positive mass, so 0 or -5 is stored as 0.0001.
    mass_ = std::max(m, 1e-4f);
    if (body_) PhysicsWorld::Current()->UpdateMass(this);
}

void Rigidbody2D::SetUseAutoMass(bool a) {
    useAutoMass_ = a;
    if (body_) PhysicsWorld::Current()->UpdateMass(this);
}

float Rigidbody2D::inertia() const {
    // Box2D gives the inertia about the body's origin; subtracting mass times squared distance
    // moves it to the centre of mass. With mass 2, centre (3, 0) and 20 about the origin, the
    // result is 20 - 2 * 9 = 2.
    return body_ ? body_->GetInertia() - body_->GetMass() * body_->GetLocalCenter().LengthSquared() : 0.0f;
}

Vector2 Rigidbody2D::centerOfMass() const { return body_ ? FromB2(body_->GetLocalCenter()) : Vector2{}; }

Vector2 Rigidbody2D::worldCenterOfMass() const {
    // Without a body there is no computed centre, so the body's origin stands in for it.
    return Synced(this, body_) ? FromB2(body_->GetWorldCenter()) : position();
}

void Rigidbody2D::SetGravityScale(float g) {
    if (!Accept(Finite(g), this, "gravityScale")) return;
    gravityScale_ = g;
    if (body_) {
        // During a move step the body's own gravity scale is temporarily replaced. The new value
        // goes into the saved copy, which is put back afterwards; written to the body now, it
        // would be overwritten by that restore.
        if (moving_)
            savedGravity_ = g;
        else
            body_->SetGravityScale(g);
    }
}

void Rigidbody2D::SetDrag(float d) {
    if (!Accept(Finite(d), this, "drag")) return;
    // Negative damping would speed the body up, so -2 is stored as 0.
    drag_ = std::max(0.0f, d);
    if (body_) body_->SetLinearDamping(drag_);
}

void Rigidbody2D::SetAngularDrag(float d) {
    if (!Accept(Finite(d), this, "angularDrag")) return;
    angularDrag_ = std::max(0.0f, d);
    if (body_) body_->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::SetFreezeRotation(bool f) {
    freezeRotation_ = f;
    if (body_) {
        body_->SetFixedRotation(f);  // resets the mass from Box2D's densities: put ours back
        PhysicsWorld::Current()->UpdateMass(this);
    }
}

void Rigidbody2D::SetSleepMode(RigidbodySleepMode2D m) {
    sleepMode_ = m;
    // StartAsleep and StartAwake both allow sleeping; they differ only in how the body begins.
    // Forbidding sleep also makes Box2D wake a sleeping body.
    if (body_) body_->SetSleepingAllowed(m != RigidbodySleepMode2D::NeverSleep);
}

void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D m) {
    detection_ = m;
    // By default Box2D already sweeps dynamic bodies against static ones; the bullet flag extends
    // this to other moving bodies.
    if (body_) body_->SetBullet(m == CollisionDetectionMode2D::Continuous);
}

Vector2 Rigidbody2D::velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : velocity_; }

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (!Accept(Finite(v), this, "velocity")) return;
    velocity_ = v;
    // A static body cannot move, so the request stays in velocity_ only, while velocity() goes on
    // reading the body.
    if (body_ && body_->GetType() != b2_staticBody) body_->SetLinearVelocity(ToB2(v));
}

float Rigidbody2D::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kDeg : angularVelocity_; }

void Rigidbody2D::SetAngularVelocity(float w) {
    if (!Accept(Finite(w), this, "angularVelocity")) return;
    angularVelocity_ = w;
    if (body_ && body_->GetType() != b2_staticBody) body_->SetAngularVelocity(w * kRad);
}

Vector2 Rigidbody2D::position() const {
    if (Synced(this, body_)) return FromB2(body_->GetPosition());
    const Vector3 p = transform()->position();
    return {p.x, p.y};
}

void Rigidbody2D::SetPosition(Vector2 p) {
    if (!Accept(Finite(p), this, "position")) return;
    Transform* t = transform();
    // Only x and y belong to physics; z is carried over so that the object keeps its depth.
    t->SetPosition({p.x, p.y, t->position().z});
    if (body_) {
        body_->SetTransform(ToB2(p), body_->GetAngle());
        // Read after the transform was written, so this change counts as one the body already has
        // and is not pushed into it again.
        seenVersion_ = t->version();
    }
}

float Rigidbody2D::rotation() const {
    return Synced(this, body_) ? body_->GetAngle() * kDeg : transform()->worldMatrix().angle;
}

void Rigidbody2D::SetRotation(float degrees) {
    if (!Accept(Finite(degrees), this, "rotation")) return;
    Transform* t = transform();
    t->SetEulerAngles({0, 0, degrees});
    if (body_) {
        // The transform takes degrees and the body radians: 90 becomes about 1.571 here.
        body_->SetTransform(body_->GetPosition(), degrees * kRad);
        seenVersion_ = t->version();
    }
}

void Rigidbody2D::MovePosition(Vector2 target) {
    if (!Accept(Finite(target), this, "MovePosition")) return;
    // Nothing moves yet, and no body is needed to leave the request. Position and rotation have
    // separate flags, so either can be pending without the other.
    moveTarget_ = target;
    moveP_ = true;
}

void Rigidbody2D::MoveRotation(float degrees) {
    if (!Accept(Finite(degrees), this, "MoveRotation")) return;
    moveAngle_ = degrees;
    moveR_ = true;
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (!Accept(Finite(force), this, "AddForce") || !body_ || body_->GetType() != b2_dynamicBody) return;
    // An impulse of 6 on mass 2 adds 3 units per second at once; a force of 6 adds 0.05 over a
    // step of 1/60 s. The true argument wakes a sleeping body, which would otherwise ignore the
    // call.
    if (mode == ForceMode2D::Impulse)
        body_->ApplyLinearImpulseToCenter(ToB2(force), true);
    else
        body_->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::AddRelativeForce(Vector2 localForce, ForceMode2D mode) {
    // The direction depends on the body's angle, so the pose is synced first: at 90 degrees, local
    // (1, 0) becomes world (0, 1). AddForce then does the finite and body type checks.
    if (!Synced(this, body_)) return;
    AddForce(FromB2(body_->GetWorldVector(ToB2(localForce))), mode);
}

void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode2D mode) {
    if (!Accept(Finite(force) && Finite(worldPoint), this, "AddForceAtPosition") || !body_ ||
        body_->GetType() != b2_dynamicBody)
        return;
    // The torque depends on where the point lies relative to the centre of mass, so a stale pose
    // would give the wrong spin.
    Synced(this, body_);
    if (mode == ForceMode2D::Impulse)
        body_->ApplyLinearImpulse(ToB2(force), ToB2(worldPoint), true);
    else
        body_->ApplyForce(ToB2(force), ToB2(worldPoint), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!Accept(Finite(torque), this, "AddTorque") || !body_ || body_->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse)
        body_->ApplyAngularImpulse(torque, true);
    else
        body_->ApplyTorque(torque, true);
}

Vector2 Rigidbody2D::GetPointVelocity(Vector2 worldPoint) const {
    // Adds the spin's share to the linear velocity: at 2 radians per second, a point one unit
    // right of the centre of a body spinning in place moves at (0, 2).
    return Synced(this, body_) ? FromB2(body_->GetLinearVelocityFromWorldPoint(ToB2(worldPoint))) : velocity_;
}

Vector2 Rigidbody2D::GetRelativePoint(Vector2 localPoint) const {
    // For a body at (2, 1) turned by 90 degrees, local (1, 0) gives world (2, 2); GetPoint does
    // the reverse.
    if (Synced(this, body_)) return FromB2(body_->GetWorldPoint(ToB2(localPoint)));
    const Vector3 p = transform()->TransformPoint({localPoint.x, localPoint.y, 0});
    return {p.x, p.y};
}

Vector2 Rigidbody2D::GetPoint(Vector2 worldPoint) const {
    if (Synced(this, body_)) return FromB2(body_->GetLocalPoint(ToB2(worldPoint)));
    const Vector3 p = transform()->InverseTransformPoint({worldPoint.x, worldPoint.y, 0});
    return {p.x, p.y};
}

bool Rigidbody2D::IsAwake() const {
    if (body_) return body_->IsAwake();
    // StartAsleep counts only until a body has first been built; after that only an explicit Sleep
    // makes a component without a body report that it sleeps.
    return !asleep_ && !(sleepMode_ == RigidbodySleepMode2D::StartAsleep && !everBuilt_);
}

void Rigidbody2D::Sleep() {
    asleep_ = true;
    // Box2D also clears the velocity and the pending forces of a body put to sleep this way.
    if (body_) body_->SetAwake(false);
}

void Rigidbody2D::WakeUp() {
    asleep_ = false;
    if (body_) body_->SetAwake(true);
}

bool Rigidbody2D::IsTouching(const Collider2D* other) const {
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w || !other) return false;
    // One touching collider is enough; a body without colliders touches nothing.
    for (const Collider2D* c : colliders_)
        if (w->AreTouching(c, other)) return true;
    return false;
}

}  // namespace engine

// Properties are bound to the setters, not the fields, so values set by name get the same checks
// and clamps and reach a live body.
ENGINE_REGISTER(engine::Rigidbody2D, engine::Component,
                .Property("bodyType", &engine::Rigidbody2D::SetBodyType)
                    .Property("simulated", &engine::Rigidbody2D::SetSimulated)
                    .Property("mass", &engine::Rigidbody2D::SetMass)
                    .Property("useAutoMass", &engine::Rigidbody2D::SetUseAutoMass)
                    .Property("gravityScale", &engine::Rigidbody2D::SetGravityScale)
                    .Property("drag", &engine::Rigidbody2D::SetDrag)
                    .Property("angularDrag", &engine::Rigidbody2D::SetAngularDrag)
                    .Property("freezeRotation", &engine::Rigidbody2D::SetFreezeRotation)
                    .Property("sleepMode", &engine::Rigidbody2D::SetSleepMode)
                    .Property("collisionDetectionMode", &engine::Rigidbody2D::SetCollisionDetectionMode)
                    .Property("velocity", &engine::Rigidbody2D::SetVelocity)
                    .Property("angularVelocity", &engine::Rigidbody2D::SetAngularVelocity)
                    .Method("Sleep", &engine::Rigidbody2D::Sleep)
                    .Method("WakeUp", &engine::Rigidbody2D::WakeUp))
