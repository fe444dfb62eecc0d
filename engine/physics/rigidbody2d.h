// A 2D rigid body (a Box2D body underneath).
//
// The body exists while the component's object is active; its settings and its velocity live in
// the component, so a body that is deactivated and reactivated comes back as it was. Angles are
// in degrees at this API (counter-clockwise positive), radians inside Box2D.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/object.h"

class b2Body;

namespace engine {

class Collider2D;
class Joint2D;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class RigidbodySleepMode2D { NeverSleep = 0, StartAwake = 1, StartAsleep = 2 };
enum class CollisionDetectionMode2D { Discrete = 0, Continuous = 1 };
enum class ForceMode2D { Force = 0, Impulse = 1 };

class Rigidbody2D : public Component {
public:
    RigidbodyType2D bodyType() const { return bodyType_; }
    // Safe inside contact callbacks; touching pairs stay touching (no exit and enter again).
    void SetBodyType(RigidbodyType2D type);
    bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }
    void SetIsKinematic(bool k) { SetBodyType(k ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }
    // A body that is not simulated keeps its component but takes no part in physics.
    bool simulated() const { return simulated_; }
    void SetSimulated(bool s);

    // With useAutoMass the mass comes from the colliders' densities and areas; otherwise the
    // colliders only say how it is spread, and the total is `mass`.
    float mass() const;
    void SetMass(float m);
    bool useAutoMass() const { return useAutoMass_; }
    void SetUseAutoMass(bool a);
    float inertia() const;
    Vector2 centerOfMass() const;  // body-local
    Vector2 worldCenterOfMass() const;

    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float g);
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool f);
    RigidbodySleepMode2D sleepMode() const { return sleepMode_; }
    void SetSleepMode(RigidbodySleepMode2D m);
    CollisionDetectionMode2D collisionDetectionMode() const { return detection_; }
    void SetCollisionDetectionMode(CollisionDetectionMode2D m);

    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);

    // The body's pose. Setting it teleports the body (and its transform) at once.
    Vector2 position() const;
    void SetPosition(Vector2 p);
    float rotation() const;  // degrees, not wrapped: a body that turned twice reads 720
    void SetRotation(float degrees);

    // Physics moves: the next step gives the body the velocity that reaches the target in that
    // one step, ignoring gravity and drag during it; its own velocity is kept for the steps
    // after. The last call before a step wins. Collisions and joints can stop it short, and
    // Box2D moves a body at most 2 units in one step.
    void MovePosition(Vector2 target);
    void MoveRotation(float degrees);

    // Force mode: acts over the next step. Impulse mode: changes the velocity at once.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddRelativeForce(Vector2 localForce, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    // In Box2D's own units (N·m for Force, N·m·s for Impulse).
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    Vector2 GetPointVelocity(Vector2 worldPoint) const;
    Vector2 GetRelativePoint(Vector2 localPoint) const;  // body-local → world
    Vector2 GetPoint(Vector2 worldPoint) const;          // world → body-local

    bool IsAwake() const;
    bool IsSleeping() const { return !IsAwake(); }
    void Sleep();
    void WakeUp();

    // Colliders that currently belong to this body (its own and its children's).
    std::vector<Collider2D*> GetAttachedColliders() const { return colliders_; }
    bool IsTouching(const Collider2D* other) const;

    void OnEngineActivate() override;
    void OnEngineDeactivate() override;

private:
    friend class PhysicsWorld;
    friend class Collider2D;
    friend class Joint2D;

    RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
    bool simulated_ = true;
    float mass_ = 1;
    bool useAutoMass_ = false;
    float gravityScale_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    RigidbodySleepMode2D sleepMode_ = RigidbodySleepMode2D::StartAwake;
    CollisionDetectionMode2D detection_ = CollisionDetectionMode2D::Discrete;
    // Kept while there is no Box2D body, and applied when it is made.
    Vector2 velocity_{};
    float angularVelocity_ = 0;  // degrees per second
    bool asleep_ = false;        // requested while there is no body
    bool everBuilt_ = false;

    // Backend state, owned by PhysicsWorld.
    b2Body* body_ = nullptr;
    uint64_t seenVersion_ = 0;
    std::vector<Collider2D*> colliders_;
    bool hasBodyAncestor_ = false;
    bool detaching_ = false;  // its body is going away: colliders must not pick it
    bool moveP_ = false, moveR_ = false;
    Vector2 moveTarget_{};
    float moveAngle_ = 0;  // degrees
    // What a move step replaced, restored after it.
    uint8_t moving_ = 0;  // 1: position, 2: rotation
    Vector2 savedVelocity_{};
    float savedAngular_ = 0;
    float savedGravity_ = 1, savedDrag_ = 0, savedAngularDrag_ = 0;
};

}  // namespace engine
