// 2D colliders: box, circle, capsule, polygon and edge.
//
// A collider belongs to the nearest active Rigidbody2D on its object or an ancestor (a compound
// body); without one it is static and follows its transform. Shapes are given in the collider's
// own space (offset included) and follow its transform's position, rotation and scale.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/collision2d.h"

class b2Body;
class b2Fixture;

namespace engine {

class Rigidbody2D;
class PhysicsWorld;
struct ColliderGeometry;

enum class CapsuleDirection2D { Vertical = 0, Horizontal = 1 };

class Collider2D : public Behaviour {
public:
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool t);
    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 o);
    float friction() const { return friction_; }
    void SetFriction(float f);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float b);
    // Used for the body's mass: with useAutoMass as mass per area, otherwise as a weight.
    float density() const { return density_; }
    void SetDensity(float d);

    // The body this collider belongs to, or null for a static collider.
    Rigidbody2D* attachedRigidbody() const { return attached_; }

    bool OverlapPoint(Vector2 worldPoint) const;
    bool IsTouching(const Collider2D* other) const;
    // World-space bounding box (zero size while the collider takes no part in physics).
    Rect bounds() const;

    void OnEngineActivate() override;
    void OnEngineDeactivate() override;

protected:
    Collider2D() = default;
    // Appends this collider's convex pieces in its own space (offset applied).
    virtual void BuildGeometry(ColliderGeometry& out) const = 0;
    // Call after a shape field changed.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;

    bool isTrigger_ = false;
    Vector2 offset_{};
    float friction_ = 0.4f;
    float bounciness_ = 0;
    float density_ = 1;

    // Backend state, owned by PhysicsWorld.
    bool registered_ = false;  // the world knows it (built or waiting for its body)
    Rigidbody2D* attached_ = nullptr;
    b2Body* owner_ = nullptr;  // the body its fixtures hang on (its own static body when unattached)
    b2Body* staticBody_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    uint64_t seenVersion_ = 0;
    float relative_[6] = {1, 0, 0, 1, 0, 0};  // collider space → owner body space (a b c d tx ty)
    int builtLayer_ = 0;
    bool warnedShape_ = false;
    uint64_t listenKey_[2] = {~0ull, ~0ull};  // the components listens_ was worked out for
    bool listens_ = false;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s);
    float edgeRadius() const { return edgeRadius_; }
    void SetEdgeRadius(float r);

protected:
    void BuildGeometry(ColliderGeometry& out) const override;

private:
    Vector2 size_{1, 1};
    float edgeRadius_ = 0;
};

class CircleCollider2D : public Collider2D {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);

protected:
    void BuildGeometry(ColliderGeometry& out) const override;

private:
    float radius_ = 0.5f;
};

// A box with round ends: `size` is the whole outline; the ends are semicircles across the
// narrow side, along `direction`.
class CapsuleCollider2D : public Collider2D {
public:
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s);
    CapsuleDirection2D direction() const { return direction_; }
    void SetDirection(CapsuleDirection2D d);

protected:
    void BuildGeometry(ColliderGeometry& out) const override;

private:
    Vector2 size_{0.5f, 1};
    CapsuleDirection2D direction_ = CapsuleDirection2D::Vertical;
};

// A simple polygon (convex or not, either winding); split into triangles for Box2D.
class PolygonCollider2D : public Collider2D {
public:
    static constexpr size_t kMaxPoints = 256;
    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> p);

protected:
    void BuildGeometry(ColliderGeometry& out) const override;

private:
    std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    mutable bool warnedTooMany_ = false;
};

// An open line of segments (a ground line, a slope); collides on both sides.
class EdgeCollider2D : public Collider2D {
public:
    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> p);
    float edgeRadius() const { return edgeRadius_; }
    void SetEdgeRadius(float r);

protected:
    void BuildGeometry(ColliderGeometry& out) const override;

private:
    std::vector<Vector2> points_{{-0.5f, 0}, {0.5f, 0}};
    float edgeRadius_ = 0;
};

}  // namespace engine
