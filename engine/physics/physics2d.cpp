/*
 * Runs overlap queries and ray casts on the world that PhysicsWorld::Current() returns, and
 * changes gravity and the layer matrix. An overlap query has two stages: Box2D's broad phase
 * gathers fixtures near a bounding box, then the layer mask and an exact shape test decide which
 * colliders are returned. Queries push moved transforms to the bodies first, so results match
 * where objects are now. With no current world, queries come back empty, while gravity and the
 * layer matrix are still stored in PhysicsWorld's shared settings.
 */
#include "engine/physics/physics2d.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/physics_world.h"

namespace engine {
namespace {

bool InMask(const b2Fixture* f, int mask) {
    const auto* c = reinterpret_cast<const Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
    if (!c) return false;
    // The clamp keeps the shift within 0 to 31, where it is defined. For layer 3 and mask 8, 8 >>
    // 3 leaves bit 0 set, so the fixture matches; mask -1 has all 32 bits set.
    const int layer = std::clamp(c->gameObject()->layer(), 0, Physics2D::kLayerCount - 1);
    return (static_cast<uint32_t>(mask) >> layer) & 1u;
}

Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Every collider whose fixtures pass the test, once each, in the order Box2D finds them.
template <typename Test>
std::vector<Collider2D*> Query(const b2AABB& box, int mask, bool firstOnly, Test test) {
    std::vector<Collider2D*> out;
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return out;
    w->SyncTransforms();
    struct Callback : b2QueryCallback {
        Test* test;
        int mask;
        bool firstOnly;
        std::vector<Collider2D*>* out;
        bool ReportFixture(b2Fixture* f) override {
            if (!InMask(f, mask) || !(*test)(f)) return true;
            Collider2D* c = ColliderOf(f);
            // A collider can own several fixtures, and a chain is reported once per edge, so
            // repeats are dropped here.
            if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
            // Returning false ends Box2D's search. The single result is therefore the first one
            // found, not the nearest.
            return !firstOnly;
        }
    } cb;
    cb.test = &test;
    cb.mask = mask;
    cb.firstOnly = firstOnly;
    cb.out = &out;
    w->world().QueryAABB(&cb, box);
    return out;
}

bool FinitePoint(Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::vector<Collider2D*> PointQuery(Vector2 p, int mask, bool firstOnly) {
    if (!FinitePoint(p)) return {};
    const b2Vec2 q(p.x, p.y);
    b2AABB box;
    // The box only needs to catch candidates; TestPoint decides. Edge and chain shapes have no
    // inside, so a point query does not report them.
    box.lowerBound = q - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = q + b2Vec2(1e-4f, 1e-4f);
    return Query(box, mask, firstOnly, [q](const b2Fixture* f) { return f->TestPoint(q); });
}

std::vector<Collider2D*> CircleQuery(Vector2 center, float radius, int mask, bool firstOnly) {
    if (!FinitePoint(center) || !std::isfinite(radius) || radius < 0) return {};
    b2CircleShape circle;
    // A zero radius is accepted and becomes a tiny disc.
    circle.m_radius = std::max(radius, 1e-4f);
    b2Transform xf;
    xf.Set(b2Vec2(center.x, center.y), 0);
    b2AABB box;
    circle.ComputeAABB(&box, xf, 0);
    return Query(box, mask, firstOnly, [&](const b2Fixture* f) {
        // A chain shape has one child per edge, and b2TestOverlap compares a single child at a
        // time.
        for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i)
            if (b2TestOverlap(&circle, 0, f->GetShape(), i, xf, f->GetBody()->GetTransform())) return true;
        return false;
    });
}

}  // namespace

Vector2 Physics2D::gravity() { return PhysicsWorld::Gravity(); }

void Physics2D::SetGravity(Vector2 g) {
    if (!FinitePoint(g)) return;
    PhysicsWorld::Gravity() = g;
    if (PhysicsWorld* w = PhysicsWorld::Current()) {
        w->world().SetGravity(b2Vec2(g.x, g.y));
        // Resting bodies must feel the new pull.
        for (b2Body* b = w->world().GetBodyList(); b; b = b->GetNext())
            if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
    }
}

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    uint32_t* m = PhysicsWorld::LayerMasks();
    if (ignore) {
        // The matrix is kept symmetric. Ignoring layers 2 and 5 clears bit 5 of m[2] and bit 2 of
        // m[5], so either order of lookup agrees.
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->ApplyLayerMatrix();
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
    // Layers out of range count as not ignored.
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return !((PhysicsWorld::LayerMasks()[a] >> b) & 1u);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
    auto r = PointQuery(point, layerMask, true);
    return r.empty() ? nullptr : r.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
    return PointQuery(point, layerMask, false);
}

Collider2D* Physics2D::OverlapCircle(Vector2 center, float radius, int layerMask) {
    auto r = CircleQuery(center, radius, layerMask, true);
    return r.empty() ? nullptr : r.front();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 center, float radius, int layerMask) {
    return CircleQuery(center, radius, layerMask, false);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    RaycastHit2D hit;
    PhysicsWorld* w = PhysicsWorld::Current();
    const Vector2 dir = direction.normalized();
    // Written as !(distance > 0) so that NaN is rejected too; distance <= 0 would let it through.
    if (!w || !FinitePoint(origin) || !FinitePoint(direction) || dir.sqrMagnitude() == 0 || !(distance > 0) ||
        !std::isfinite(distance))
        return hit;
    w->SyncTransforms();
    struct Callback : b2RayCastCallback {
        int mask;
        RaycastHit2D* hit;
        float length;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
            if (!InMask(f, mask)) return -1;  // ignore, go on
            Collider2D* c = ColliderOf(f);
            // Box2D reports fixtures in no order of distance. Overwriting is right because the
            // returned fraction shortens the ray, so the last hit written is the closest.
            hit->collider = c;
            hit->rigidbody = c->attachedRigidbody();
            hit->point = {point.x, point.y};
            hit->normal = {normal.x, normal.y};
            hit->fraction = fraction;
            // The direction has unit length, so with distance 10 a fraction of 0.25 means 2.5
            // units.
            hit->distance = fraction * length;
            return fraction;  // only closer hits from here on
        }
    } cb;
    cb.mask = layerMask;
    cb.hit = &hit;
    cb.length = distance;
    const b2Vec2 p1(origin.x, origin.y);
    const b2Vec2 p2(origin.x + dir.x * distance, origin.y + dir.y * distance);
    // Rounding can swallow a short ray: at x = 1e8 adding 1 gives the same float. A sum that
    // overflows is caught by IsValid().
    if (!((p2 - p1).LengthSquared() > 0) || !p2.IsValid()) return hit;  // Box2D asserts on an empty ray
    w->world().RayCast(&cb, p1, p2);
    return hit;
}

void Physics2D::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

long long Physics2D::stepCount() {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->stepCount() : 0;
}

}  // namespace engine
