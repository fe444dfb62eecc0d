// Internal: the Box2D world behind the 2D physics components. Engine modules and tests may
// include it; game code uses engine/physics/physics2d.h.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/physics/physics2d.h"

namespace engine {

// A collider's convex pieces in its own space.
struct ColliderGeometry {
    enum class Kind { Polygon, Circle, Segments };
    struct Piece {
        Kind kind = Kind::Polygon;
        std::vector<Vector2> points;  // polygon corners (3..8, convex) or the segments' line
        Vector2 center{};             // circle
        float radius = 0;             // circle radius, or the rounding of a polygon / segment
    };
    std::vector<Piece> pieces;
};

class PhysicsWorld {
public:
    // The world of the current engine world, made on first use.
    static PhysicsWorld& Ensure();
    // The world if it exists (removal paths must not create one).
    static PhysicsWorld* Current();
    // Drops the world: components keep their settings and forget their Box2D objects.
    static void Drop();

    // Settings that outlive a world (reset with the engine world).
    static Vector2& Gravity();
    static uint32_t* LayerMasks();  // [layer] → bit set of the layers it collides with
    static void ResetSettings();
    void ApplyLayerMatrix();

    void AddBody(Rigidbody2D* rb);
    void RemoveBody(Rigidbody2D* rb);
    void ApplyBodyType(Rigidbody2D* rb);
    void ApplySimulated(Rigidbody2D* rb);
    void UpdateMass(Rigidbody2D* rb);

    void AddCollider(Collider2D* c);
    void RemoveCollider(Collider2D* c);
    // The shape changed: new fixtures, touching pairs kept.
    void RebuildCollider(Collider2D* c);
    void ApplyMaterial(Collider2D* c);

    void AddJoint(Joint2D* j);
    void RemoveJoint(Joint2D* j);
    // Destroys the Box2D joint and makes it again; with recapture the rest pose is taken anew.
    void RebuildJoint(Joint2D* j, bool recapture);
    void RetuneJoint(Joint2D* j);

    void Step(float dt);
    void SyncTransforms();
    // Moves the body to its transform if game code moved the transform since.
    void PushIfMoved(Rigidbody2D* rb);
    bool AreTouching(const Collider2D* a, const Collider2D* b) const;

    b2World& world() { return *world_; }
    b2Body* ground() { return ground_; }
    long long stepCount() const { return stepCount_; }
    size_t bodyCount() const { return bodies_.size(); }
    size_t jointCount() const { return joints_.size(); }
    size_t pairCount() const { return pairs_.size(); }

    // Fills a collision's contact points on first use.
    void FillContacts(const Collision2D& c) const;

    // Box2D callbacks.
    void OnBegin(b2Contact* c);
    void OnEnd(b2Contact* c);
    void OnJointGone(b2Joint* j);
    static bool LayersCollide(const b2Fixture* a, const b2Fixture* b);

private:
    PhysicsWorld();
    ~PhysicsWorld();

    struct Snapshot {
        int count = 0;
        b2Vec2 points[b2_maxManifoldPoints];
        float separations[b2_maxManifoldPoints] = {};
        b2Vec2 normal{0, 0};  // from the pair's first collider towards its second
        b2Vec2 velocityA{0, 0}, velocityB{0, 0};
    };
    struct Pair {
        Ref<Collider2D> a, b;  // a has the lower instance id
        std::vector<b2Contact*> contacts;
        bool trigger = false;
        bool limbo = false;  // lost its contacts through a rebuild; settled after the next step
        long long enteredStep = -1;
        Snapshot enter;
    };
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        bool trigger;
        uint64_t key;
        Ref<Collider2D> a, b;
        Snapshot snapshot;
    };

    // Whether a callback for this collider would reach game code (worked out once a step).
    bool ListensNow(Collider2D* c) const;
    static uint64_t KeyOf(const Collider2D* a, const Collider2D* b);
    // With allowWait, a body on an active object that has not been activated yet counts (it
    // adopts the collider when it is).
    Rigidbody2D* NearestBody(const Collider2D* c, bool allowWait, bool& waiting) const;
    void Attach(Collider2D* c, bool allowWait = true);
    void Detach(Collider2D* c, bool updateMass);
    void ComputeRelative(const Collider2D* c, float out[6]) const;
    void CreateFixtures(Collider2D* c);
    void DestroyFixtures(Collider2D* c);
    void PushStaticIfMoved(Collider2D* c);
    void CheckColliderPose(Collider2D* c);
    void TryBuildJoint(Joint2D* j);
    void CaptureJoint(Joint2D* j, b2Body* a, b2Body* b);
    void DestroyJointsOf(b2Body* body, Rigidbody2D* rb);
    void ApplyMoves(float dt);
    void RestoreMoves();
    void PullTransforms();
    void PullOne(Rigidbody2D* rb);
    void RebuildFixtures(Collider2D* c);
    void CheckLayer(Collider2D* c);
    std::vector<Rigidbody2D*> pulled_;
    void EndLimboPairsOf(const Collider2D* c);
    Snapshot SnapshotOf(b2Contact* c, bool aIsFixtureA, bool points) const;

    // Runs the collected callbacks; outside a step only exits can be pending.
    void FlushEvents();
    void Deliver(std::vector<Event>& events);
    void DeliverOne(const Event& e);

    std::unique_ptr<b2World> world_;
    b2Body* ground_ = nullptr;
    std::unique_ptr<b2ContactListener> listener_;
    std::unique_ptr<b2ContactFilter> filter_;
    std::unique_ptr<b2DestructionListener> destruction_;

    std::vector<Rigidbody2D*> bodies_;          // with a Box2D body, parents before children
    std::vector<Collider2D*> staticColliders_;  // with their own static body
    std::vector<Collider2D*> waiting_;          // registered, waiting for their body
    std::vector<Joint2D*> joints_;              // registered, held or waiting
    std::map<uint64_t, Pair> pairs_;
    std::vector<Event> events_;
    std::vector<uint64_t> limboKeys_;
    bool stepping_ = false;
    bool limboMode_ = false;  // contacts ended now are part of a rebuild
    int delivering_ = 0;
    long long stepCount_ = 0;
};

}  // namespace engine
