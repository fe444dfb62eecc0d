#include "game/autoplay/throw_planner.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody2d.h"
#include "game/game_manager.h"
#include "game/mushroom.h"
#include "game/play_math.h"

namespace zelvint::autoplay {

using engine::Vector2;

namespace {

constexpr float kStep = 0.02f;       // one physics step
constexpr float kMaxFlight = 3.0f;   // seconds; longer arcs are not worth trusting
constexpr float kReach = 0.38f;      // how far from its middle the tumbling chain touches things
constexpr float kLeaveTime = 0.12f;  // the body it leaves is ignored this long
constexpr float kGoalMargin = 0.8f;  // past the line by this much, every bone has left it
constexpr float kWin = 1000, kLoss = -1000;

bool SameThing(const engine::Collider2D* a, const engine::Collider2D* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    return a->attachedRigidbody() && a->attachedRigidbody() == b->attachedRigidbody();
}

// The first solid collider within reach of p that the character can touch.
const engine::Collider2D* SolidNear(const StageView& view, Vector2 p, bool ignoreStuck) {
    const engine::Collider2D* best = nullptr;
    for (engine::Collider2D* c : engine::Physics2D::OverlapCircleAll(p, kReach)) {
        if (c->isTrigger()) continue;
        if (std::find(view.own.begin(), view.own.end(), c) != view.own.end()) continue;
        if (engine::Physics2D::GetIgnoreLayerCollision(view.characterLayer, c->gameObject()->layer())) continue;
        if (ignoreStuck && SameThing(c, view.stuckTo)) continue;
        // Prefer something that can be stuck to when two things are touched at once.
        if (!best || (!best->attachedRigidbody() && c->attachedRigidbody())) best = c;
    }
    return best;
}

// How good one flight is on its own: progress toward the goal where it sticks.
float FlightScore(const StageView& view, Vector2 from, const ThrowPlanner::Flight& f) {
    if (f.goal) return kWin;
    if (f.dead || !f.hit) return kLoss;
    float s = f.point.x - from.x;
    if (!f.sticky) s -= 3;                        // it will slide or bounce off: anything may happen
    if (f.point.y < view.deadHeight + 3) s -= 4;  // a stick this low leaves no room to recover
    if (f.point.y > 6.0f) s -= 2;                 // out of sight above the view
    return s;
}

struct Candidate {
    Vector2 drag;
    ThrowPlanner::Flight flight;
    const engine::Collider2D* hitCollider;
    float score;
};

std::vector<Vector2> Drags(const StageView& view, bool coarse) {
    std::vector<Vector2> out;
    const int angleSteps = coarse ? 10 : 22;
    const int strengthSteps = coarse ? 5 : 10;
    for (int a = 0; a <= angleSteps; ++a) {
        // From flat right (10°) over the top to up-left (150°): backward throws only as a way out.
        const float deg = 10.0f + 140.0f * static_cast<float>(a) / static_cast<float>(angleSteps);
        const float rad = deg * engine::Mathf::Deg2Rad;
        for (int s = 0; s < strengthSteps; ++s) {
            const float strength = 0.15f + 0.85f * static_cast<float>(s + 1) / static_cast<float>(strengthSteps);
            const float len = std::max(view.jumpDistanceMin * 1.05f, strength * view.jumpDistanceMax);
            out.push_back(Vector2{std::cos(rad), std::sin(rad)} * len);
        }
    }
    return out;
}

Candidate Evaluate(const StageView& view, Vector2 from, Vector2 drag, const engine::Collider2D** hitOut) {
    Candidate c{drag, ThrowPlanner::Fly(view, from, drag), nullptr, 0};
    if (c.flight.hit) c.hitCollider = SolidNear(view, c.flight.point, false);
    c.score = FlightScore(view, from, c.flight);
    if (hitOut) *hitOut = c.hitCollider;
    return c;
}

}  // namespace

Vector2 ThrowPlanner::LaunchVelocity(const StageView& view, Vector2 drag) {
    // The play controller's own jump for this drag, scaled as Mushroom::Jump scales it.
    const auto jump = PlayMath::JumpVector(drag, view.jumpDistanceMin, view.jumpDistanceMax);
    if (!jump) return {};
    return *jump * (view.power * view.launchFactor);
}

ThrowPlanner::Flight ThrowPlanner::Fly(const StageView& view, Vector2 from, Vector2 drag) {
    Flight f;
    Vector2 v = ThrowPlanner::LaunchVelocity(view, drag);
    Vector2 p = from;
    f.point = p;
    if (v.sqrMagnitude() == 0) return f;
    for (float t = kStep; t <= kMaxFlight; t += kStep) {
        v = v + view.gravity * kStep;
        p = p + v * kStep;
        f.point = p;
        f.time = t;
        if (p.x > view.goalX + kGoalMargin) {
            f.goal = true;
            return f;
        }
        if (p.y < view.deadHeight) {
            f.dead = true;
            return f;
        }
        if (const engine::Collider2D* c = SolidNear(view, p, t < kLeaveTime)) {
            f.hit = true;
            f.sticky = c->attachedRigidbody() != nullptr && !SameThing(c, view.stuckTo);
            return f;
        }
    }
    return f;
}

std::vector<ThrowChoice> ThrowPlanner::Rank(const StageView& view) {
    std::vector<Candidate> first;
    for (Vector2 d : Drags(view, false)) first.push_back(Evaluate(view, view.center, d, nullptr));

    // Look one throw further from the most promising landings, so a spot with no way on loses.
    std::vector<size_t> order(first.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return first[a].score > first[b].score; });
    const std::vector<Vector2> later = Drags(view, true);
    const size_t deep = std::min<size_t>(order.size(), 24);
    std::vector<float> total(first.size());
    for (size_t i = 0; i < first.size(); ++i) total[i] = first[i].score;
    for (size_t k = 0; k < deep; ++k) {
        Candidate& c = first[order[k]];
        if (c.score <= kLoss || c.score >= kWin) continue;
        StageView next = view;
        next.stuckTo = c.hitCollider;
        // The middle rests a little off the surface it met, back along the flight.
        const Vector2 back = (view.center - c.flight.point);
        const Vector2 start = c.flight.point + (back.sqrMagnitude() > 0 ? back.normalized() * 0.1f : Vector2{});
        float bestNext = kLoss;
        for (Vector2 d : later) {
            const Candidate n = Evaluate(next, start, d, nullptr);
            bestNext = std::max(bestNext, n.score >= kWin ? 12.0f : n.score);
        }
        total[order[k]] = bestNext <= kLoss ? c.score - 50 : c.score + 0.7f * std::max(bestNext, -5.0f);
    }

    // Best first, one choice per landing spot.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return total[a] > total[b]; });
    std::vector<ThrowChoice> out;
    std::map<std::tuple<int, int, const void*>, bool> seen;
    for (size_t i : order) {
        const Candidate& c = first[i];
        const auto key = c.flight.goal ? std::make_tuple(0, 0, static_cast<const void*>(nullptr))
                                       : std::make_tuple(static_cast<int>(std::floor(c.flight.point.x / 0.5f)),
                                                         static_cast<int>(std::floor(c.flight.point.y / 0.5f)),
                                                         static_cast<const void*>(c.hitCollider));
        if (c.flight.goal && seen.count(key) && out.size() > 2) continue;
        if (!c.flight.goal && seen.count(key)) continue;
        seen[key] = true;
        ThrowChoice choice;
        choice.drag = c.drag;
        choice.score = total[i];
        choice.landing = c.flight.point;
        choice.reachesGoal = c.flight.goal;
        choice.landsSticky = c.flight.sticky;
        out.push_back(choice);
    }
    return out;
}

bool ThrowPlanner::Read(const Mushroom& mushroom, float goalX, StageView& out) {
    Avatar* avatar = mushroom.avatar.get();
    if (!avatar || avatar->JointCount() == 0 || !mushroom.CenterJointTransform()) return false;
    out = StageView{};
    out.center = mushroom.CenterJointTransform()->position();
    out.power = mushroom.power;
    out.deadHeight = mushroom.deadHeight;
    out.goalX = goalX;
    out.gravity = engine::Physics2D::gravity();
    // The chain flies as its centre of mass does: the mass-weighted mean of the shares that
    // Mushroom::Jump gives each bone, from whichever end it hangs by.
    const int n = avatar->JointCount();
    float share = 0, mass = 0;
    for (int i = 0; i < n; ++i) {
        const engine::Rigidbody2D* bone = avatar->JointArray()[static_cast<size_t>(i)].get();
        const float m = bone && bone->mass() > 0 ? bone->mass() : 1.0f;
        share += m * PlayMath::JointVelocityFactor(i, n, mushroom.isHead);
        mass += m;
    }
    out.launchFactor = mass > 0 ? share / mass : 1.0f;
    if (GameManager::ExistsInstance()) {
        const GameManager* gm = GameManager::Instance();
        out.jumpDistanceMax = gm->jumpDistanceMax;
        out.jumpDistanceMin = gm->jumpDistanceMin;
    }
    for (const auto& bone : avatar->JointArray()) {
        if (!bone) continue;
        out.characterLayer = bone->gameObject()->layer();
        for (engine::Collider2D* c : bone->GetAttachedColliders()) out.own.push_back(c);
        if (bone->gravityScale() > 0) out.gravity = engine::Physics2D::gravity() * bone->gravityScale();
    }
    if (mushroom.lastConnectedRigidbody) {
        const auto colliders = mushroom.lastConnectedRigidbody->GetAttachedColliders();
        if (!colliders.empty()) out.stuckTo = colliders.front();
    }
    return true;
}

}  // namespace zelvint::autoplay
