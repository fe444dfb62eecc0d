// 2D physics over Box2D 2.4: rigid bodies, colliders, joints, contacts, triggers and queries.
//
// One Box2D world per engine world. It is stepped once per fixed step (Phase::PhysicsStep, after
// FixedUpdate) with Time::fixedDeltaTime(), 8 velocity and 3 position iterations. Before the step,
// transforms that game code moved are pushed to their bodies; after it, the bodies' poses are
// written back to their transforms, then trigger callbacks and then collision callbacks are
// delivered: enter (first step of touching), stay (every later step while touching, not for a
// sleeping pair), exit. They go to the components of the collider's object and, when different,
// of its body's object. Contacts need a dynamic body on at least one side.
//
// A collider or body that is disabled, deactivated or destroyed ends its contacts at once (the
// other side hears the exit during that call); one whose shape or body type changes keeps them.
// Creating, destroying and changing bodies, colliders and joints inside any callback is safe.
// Disabling or DestroyImmediate takes effect before the next step; Destroy, as always, at the
// end of the frame, so when one frame runs several steps a joint given to Destroy from a
// contact callback still holds in the rest of them.
//
// Contacts need a dynamic body on at least one side (Box2D's rule): a kinematic body passing a
// static trigger is not heard. Box2D moves a body at most 2 units in one step.
#pragma once

#include <vector>

#include "engine/physics/collider2d.h"
#include "engine/physics/collision2d.h"
#include "engine/physics/joint2d.h"
#include "engine/physics/rigidbody2d.h"

namespace engine {

class Physics2D {
public:
    static constexpr int kLayerCount = 32;
    static constexpr int AllLayers = -1;

    // World gravity; (0, −9.81) in a fresh world. Setting it wakes every body.
    static Vector2 gravity();
    static void SetGravity(Vector2 g);

    // The layer collision matrix: every pair of layers collides in a fresh world.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // Queries over the current poses (transforms moved since the last step are taken into
    // account). layerMask selects object layers; triggers are included.
    static Collider2D* OverlapPoint(Vector2 point, int layerMask = AllLayers);
    static std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = AllLayers);
    static Collider2D* OverlapCircle(Vector2 center, float radius, int layerMask = AllLayers);
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 center, float radius, int layerMask = AllLayers);
    // The closest hit along the ray, from origin for at most `distance` units.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1e6f, int layerMask = AllLayers);

    // Pushes moved transforms to their bodies now (the step does it by itself).
    static void SyncTransforms();

    // Number of physics steps taken in this world (tests and diagnostics).
    static long long stepCount();
};

}  // namespace engine
