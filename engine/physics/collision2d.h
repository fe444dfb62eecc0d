// What a contact callback receives.
//
// The names follow the usual component-engine convention, seen from the component that receives
// the callback: `collider`, `rigidbody` and `gameObject` are the *incoming* side (the thing that
// touched us), `otherCollider` and `otherRigidbody` are the receiver's own side.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;
class Transform;
class PhysicsWorld;

struct ContactPoint2D {
    Vector2 point{};          // world space, midway between the two surfaces
    Vector2 normal{};         // unit, from the incoming collider towards the receiver's own
    float separation = 0;     // negative while the shapes overlap
    float normalImpulse = 0;  // impulses of the last solve
    float tangentImpulse = 0;
    Vector2 relativeVelocity{};  // velocity of the incoming side minus our own, at this point
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
};

// Valid for the duration of the callback only; keep Ref<T> handles, never these pointers.
struct Collision2D {
    static constexpr int kMaxContacts = 8;

    Collider2D* collider = nullptr;         // incoming
    Collider2D* otherCollider = nullptr;    // our own
    Rigidbody2D* rigidbody = nullptr;       // incoming body, null for a body-less collider
    Rigidbody2D* otherRigidbody = nullptr;  // our own body
    GameObject* gameObject = nullptr;       // the incoming body's object, else the incoming collider's
    Transform* transform = nullptr;         // gameObject's transform
    // Incoming velocity minus our own. On enter it is the velocity of the impact (before the
    // solver resolved it); on stay and exit it is the current one.
    Vector2 relativeVelocity{};

    // Contact points, worked out on first use; none on exit.
    int contactCount() const;
    // The i-th contact point; out of range gives an empty point (never undefined behaviour).
    const ContactPoint2D& GetContact(int i) const;

private:
    friend class PhysicsWorld;
    mutable std::array<ContactPoint2D, kMaxContacts> contacts_{};
    mutable int count_ = -1;
    const PhysicsWorld* world_ = nullptr;
    uint64_t pairKey_ = 0;
    const void* snapshot_ = nullptr;
    bool ownIsFirst_ = false;  // our collider is the pair's first one
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;  // null when nothing was hit
    Rigidbody2D* rigidbody = nullptr;
    Vector2 point{};
    Vector2 normal{};
    float distance = 0;
    float fraction = 0;
    explicit operator bool() const { return collider != nullptr; }
};

}  // namespace engine
