// How the autoplay bot picks a throw: it looks at the stage as a player sees it (where the
// character's middle is, what solid things lie ahead, where the goal line stands), imagines the
// flight of a few dozen drags as simple arcs, and ranks them by how far toward the goal they
// land and whether a further good throw exists from there.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {
class Collider2D;
}

namespace zelvint {

class Mushroom;

namespace autoplay {

// A drag in world units (direction and length as the finger moves), and what the bot expects.
struct ThrowChoice {
    engine::Vector2 drag{};     // from press to release, world units
    float score = 0;            // higher is better
    engine::Vector2 landing{};  // where the arc first meets something solid
    bool reachesGoal = false;   // the arc crosses the goal line
    bool landsSticky = false;   // it meets a body the character can stick to
};

// What the planner needs to know about the stage, read once per decision.
struct StageView {
    engine::Vector2 center{};      // the character's middle bone
    float launchFactor = 0.8f;     // the chain's mass-weighted mean share of the throw velocity
    float power = 1;               // the character's throw power (velocity per unit of jump vector)
    float jumpDistanceMax = 4;     // drag length of a full-strength throw
    float jumpDistanceMin = 0.5f;  // shortest drag that throws
    float goalX = 0;               // the goal line
    float deadHeight = -10;        // falling below this ends the attempt
    engine::Vector2 gravity{0, -9.81f};
    int characterLayer = 8;
    std::vector<const engine::Collider2D*> own;   // the character's colliders
    const engine::Collider2D* stuckTo = nullptr;  // what it holds on to now (if known)
};

class ThrowPlanner {
public:
    // Every drag the bot considers, best first; near-duplicates (same landing spot) are dropped.
    static std::vector<ThrowChoice> Rank(const StageView& view);

    // The stage view of the live main scene; false when there is no character to aim with.
    static bool Read(const Mushroom& mushroom, float goalX, StageView& out);

    struct Flight {
        bool hit = false;         // met something solid
        bool sticky = false;      // that thing has a rigid body
        bool goal = false;        // crossed the goal line first
        bool dead = false;        // fell below the dead height first
        engine::Vector2 point{};  // where it met it (or where the flight ended)
        float time = 0;
    };
    // The velocity the chain's centre of mass leaves with for one drag (zero when the drag is too
    // short to throw), by the play code's own jump and per-bone velocity rules.
    static engine::Vector2 LaunchVelocity(const StageView& view, engine::Vector2 drag);

    // The imagined flight of the character's middle for one drag.
    static Flight Fly(const StageView& view, engine::Vector2 from, engine::Vector2 drag);
};

}  // namespace autoplay
}  // namespace zelvint
