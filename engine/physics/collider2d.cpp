/*
 * Turns the settings of the 2D colliders into convex pieces and line segments for the Box2D world,
 * and answers point, touch and bounds queries from the fixtures built out of them. Shape setters
 * check and store a value, then call ShapeChanged, which has PhysicsWorld rebuild the fixtures;
 * friction, bounciness and density go through ApplyMaterial instead, so the shape stays.
 * BuildGeometry of each shape appends its pieces in collider space with the offset already added.
 * Activation registers the collider with the world and deactivation removes it; fixtures_ and
 * registered_ are world-owned state that the code here only reads.
 */
#include "engine/physics/collider2d.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {
namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Twice the signed area of triangle o, a, b: positive when b lies left of the line from o to a,
// zero when the three are in line. For o (0,0), a (1,0), b (0,1) it is 1.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Shoelace sum: positive for counter-clockwise outlines, negative for clockwise ones, 0 for an
// empty list.
float SignedArea(const std::vector<Vector2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

bool IsConvex(const std::vector<Vector2>& p) {
    // Counter-clockwise input: every turn is a left turn (or straight).
    for (size_t i = 0; i < p.size(); ++i)
        if (Cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < 0) return false;
    return true;
}

// Expects a, b, c counter-clockwise. Points on an edge or corner count as inside, so a corner that
// merely touches a candidate ear blocks it.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a simple counter-clockwise polygon. A self-crossing outline gives fewer
// triangles (what could be clipped), never a crash.
std::vector<std::vector<Vector2>> Triangulate(std::vector<Vector2> p) {
    std::vector<std::vector<Vector2>> out;
    size_t guard = p.size() * p.size() + 8;
    // Each round cuts one corner off or leaves the loop. For (0,0), (2,0), (0.5,0.5), (0,2), the
    // corner (0,0) fails because (0.5,0.5) lies in its triangle; (2,0) is an ear and is cut, and
    // the remaining three points form the second triangle.
    while (p.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (size_t i = 0; i < p.size(); ++i) {
            const size_t ip = (i + p.size() - 1) % p.size(), in = (i + 1) % p.size();
            const Vector2 a = p[ip], b = p[i], c = p[in];
            if (Cross(a, b, c) <= 0) continue;  // reflex or flat corner
            bool empty = true;
            for (size_t k = 0; k < p.size() && empty; ++k) {
                if (k == ip || k == i || k == in) continue;
                if (InTriangle(p[k], a, b, c)) empty = false;
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            // The erase shifts the indices after i, so the scan must stop here and start again on
            // the shorter outline.
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        // No corner can be cut any more: keep the triangles found so far.
        if (!clipped) break;
    }
    // The last three corners may be in line or wound the wrong way; such a remainder has no usable
    // area and is dropped.
    if (p.size() == 3 && Cross(p[0], p[1], p[2]) > 0) out.push_back(p);
    return out;
}

ColliderGeometry::Piece Box(Vector2 center, Vector2 half, float radius = 0) {
    ColliderGeometry::Piece piece;
    piece.kind = ColliderGeometry::Kind::Polygon;
    // Counter-clockwise from the lower left, the same winding the polygon path produces.
    piece.points = {{center.x - half.x, center.y - half.y},
                    {center.x + half.x, center.y - half.y},
                    {center.x + half.x, center.y + half.y},
                    {center.x - half.x, center.y + half.y}};
    piece.radius = radius;
    return piece;
}

ColliderGeometry::Piece Circle(Vector2 center, float radius) {
    ColliderGeometry::Piece piece;
    piece.kind = ColliderGeometry::Kind::Circle;
    piece.center = center;
    piece.radius = radius;
    return piece;
}

}  // namespace

// ---- Collider2D ---------------------------------------------------------------------------
void Collider2D::OnEngineActivate() { PhysicsWorld::Ensure().AddCollider(this); }

void Collider2D::OnEngineDeactivate() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveCollider(this);
}

// Called by the shape setters even while registered_ is false, so RebuildCollider has to accept a
// collider the world does not hold.
void Collider2D::ShapeChanged() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RebuildCollider(this);
}

void Collider2D::SetIsTrigger(bool t) {
    if (t == isTrigger_) return;
    // Stored before the collider is removed and added again, so the new fixtures are made with the
    // new value.
    isTrigger_ = t;
    // A trigger and a solid are different kinds of contact: end the old ones, begin anew.
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) {
        w->RemoveCollider(this);
        // A disabled collider must not come back through a property change; it is added when it is
        // next activated.
        if (isActiveAndEnabled()) w->AddCollider(this);
    }
}

void Collider2D::SetOffset(Vector2 o) {
    if (!Finite(o)) return;
    offset_ = o;
    ShapeChanged();
}

void Collider2D::SetFriction(float f) {
    if (!Finite(f)) return;
    // Negative values become 0. NaN and infinity were refused above and leave the old value in
    // place.
    friction_ = std::max(0.0f, f);
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->ApplyMaterial(this);
}

void Collider2D::SetBounciness(float b) {
    if (!Finite(b)) return;
    bounciness_ = std::max(0.0f, b);
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->ApplyMaterial(this);
}

void Collider2D::SetDensity(float d) {
    if (!Finite(d)) return;
    density_ = std::max(0.0f, d);
    if (PhysicsWorld* w = PhysicsWorld::Current(); w && registered_) w->ApplyMaterial(this);
}

bool Collider2D::OverlapPoint(Vector2 p) const {
    // Game code may have moved transforms since the last step; the fixtures must catch up before
    // they are tested.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
    for (const b2Fixture* f : fixtures_)
        if (f->TestPoint(b2Vec2(p.x, p.y))) return true;
    return false;
}

bool Collider2D::IsTouching(const Collider2D* other) const {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->AreTouching(this, other);
}

Rect Collider2D::bounds() const {
    // Without fixtures there is no shape to measure, so the result is an empty rectangle at the
    // transform's position.
    if (fixtures_.empty()) {
        const Vector3 p = transform()->position();
        return {p.x, p.y, 0, 0};
    }
    b2AABB box;
    box.lowerBound.Set(0, 0);  // b2Vec2 does not initialise itself
    box.upperBound.Set(0, 0);
    bool first = true;
    for (const b2Fixture* f : fixtures_) {
        for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB a;
            a.lowerBound.Set(0, 0);
            a.upperBound.Set(0, 0);
            f->GetShape()->ComputeAABB(&a, f->GetBody()->GetTransform(), i);
            // The first box replaces the zero box instead of being combined with it; otherwise a
            // collider spanning x from 5 to 6 would report 0 to 6.
            if (first)
                box = a;
            else
                box.Combine(a);
            first = false;
        }
    }
    return {box.lowerBound.x, box.lowerBound.y, box.upperBound.x - box.lowerBound.x,
            box.upperBound.y - box.lowerBound.y};
}

// ---- Shapes -------------------------------------------------------------------------------
void BoxCollider2D::SetSize(Vector2 s) {
    if (!Finite(s)) return;
    size_ = s;
    ShapeChanged();
}

void BoxCollider2D::SetEdgeRadius(float r) {
    if (!Finite(r)) return;
    edgeRadius_ = std::max(0.0f, r);
    ShapeChanged();
}

void BoxCollider2D::BuildGeometry(ColliderGeometry& out) const {
    // The sign of size_ is kept in the setting and dropped only here: a size of (-2, 1) gives half
    // extents (1, 0.5). The edge radius travels with the piece and does not pull the corners in.
    out.pieces.push_back(Box(offset(), {std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f}, edgeRadius_));
}

void CircleCollider2D::SetRadius(float r) {
    if (!Finite(r)) return;
    radius_ = std::max(0.0f, r);
    ShapeChanged();
}

void CircleCollider2D::BuildGeometry(ColliderGeometry& out) const { out.pieces.push_back(Circle(offset(), radius_)); }

void CapsuleCollider2D::SetSize(Vector2 s) {
    if (!Finite(s)) return;
    size_ = s;
    ShapeChanged();
}

void CapsuleCollider2D::SetDirection(CapsuleDirection2D d) {
    // Any value other than Horizontal, such as an out-of-range number from data, becomes Vertical.
    direction_ = d == CapsuleDirection2D::Horizontal ? d : CapsuleDirection2D::Vertical;
    ShapeChanged();
}

// Builds a box for the straight part and a circle at each end. The default 0.5 by 1 vertical
// capsule has r = 0.25 and half = 0.25: a box with half extents (0.25, 0.25) and circles at y =
// 0.25 and y = -0.25, 1 high in all.
void CapsuleCollider2D::BuildGeometry(ColliderGeometry& out) const {
    const float w = std::fabs(size_.x), h = std::fabs(size_.y);
    const bool vertical = direction_ == CapsuleDirection2D::Vertical;
    const float across = vertical ? w : h, along = vertical ? h : w;
    const float r = across * 0.5f;
    const float half = std::max(0.0f, along * 0.5f - r);  // half of the straight part
    const Vector2 o = offset();
    // With no straight part left the box would be flat and the two circles would coincide, so one
    // circle stands in. A vertical capsule of size (2, 1) ends up here with radius 1.
    if (half <= 1e-4f) {
        out.pieces.push_back(Circle(o, r));
        return;
    }
    const Vector2 axis = vertical ? Vector2{0, half} : Vector2{half, 0};
    out.pieces.push_back(Box(o, vertical ? Vector2{r, half} : Vector2{half, r}));
    out.pieces.push_back(Circle(o + axis, r));
    out.pieces.push_back(Circle(o - axis, r));
}

void PolygonCollider2D::SetPoints(std::vector<Vector2> p) {
    points_ = std::move(p);
    ShapeChanged();
}

// Cleans the outline, makes it counter-clockwise, then emits one convex piece or a set of
// triangles. The stored points_ stay untouched, so points() still returns what was set.
void PolygonCollider2D::BuildGeometry(ColliderGeometry& out) const {
    std::vector<Vector2> p;
    // Splitting is quadratic or worse in the number of corners: an outline from a damaged
    // file must not stall the game.
    if (points_.size() > kMaxPoints && !warnedTooMany_) {
        // Remembered per collider, so later rebuilds do not repeat the warning.
        warnedTooMany_ = true;
        Log::Warning("PolygonCollider2D on \"" + gameObject()->path() + "\": " + std::to_string(points_.size()) +
                     " points; only the first " + std::to_string(kMaxPoints) + " are used");
    }
    // The limit counts stored points, including those skipped below as not finite or as repeats.
    for (size_t i = 0; i < points_.size() && i < kMaxPoints; ++i) {
        const Vector2 v = points_[i];
        if (!Finite(v)) continue;
        const Vector2 q = v + offset();
        // Drops a corner within 1e-5 of the previous one (the limit is squared), since a
        // zero-length side has no direction. The loop after this one does the same across the
        // seam: a square listed with its first corner repeated at the end goes from 5 points to 4.
        if (!p.empty() && (p.back() - q).sqrMagnitude() < 1e-10f) continue;
        p.push_back(q);
    }
    while (p.size() > 1 && (p.front() - p.back()).sqrMagnitude() < 1e-10f) p.pop_back();
    if (p.size() < 3) {
        out.pieces.push_back({ColliderGeometry::Kind::Polygon, p, {}, 0});  // rejected with a warning
        return;
    }
    // IsConvex and Triangulate both rely on counter-clockwise order. The square (0,0), (0,1),
    // (1,1), (1,0) has area -1 and is reversed.
    if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    // Box2D limits the corners of one polygon, so even a convex outline is split when it has more:
    // a regular 12-gon becomes 10 triangles.
    if (p.size() <= static_cast<size_t>(b2_maxPolygonVertices) && IsConvex(p)) {
        out.pieces.push_back({ColliderGeometry::Kind::Polygon, p, {}, 0});
        return;
    }
    for (auto& tri : Triangulate(p)) out.pieces.push_back({ColliderGeometry::Kind::Polygon, std::move(tri), {}, 0});
}

void EdgeCollider2D::SetPoints(std::vector<Vector2> p) {
    points_ = std::move(p);
    ShapeChanged();
}

void EdgeCollider2D::SetEdgeRadius(float r) {
    if (!Finite(r)) return;
    edgeRadius_ = std::max(0.0f, r);
    ShapeChanged();
}

// The whole line goes out as a single Segments piece, in the order given and without joining the
// last point to the first.
void EdgeCollider2D::BuildGeometry(ColliderGeometry& out) const {
    ColliderGeometry::Piece piece;
    piece.kind = ColliderGeometry::Kind::Segments;
    for (Vector2 v : points_) piece.points.push_back(v + offset());
    piece.radius = edgeRadius_;
    out.pieces.push_back(std::move(piece));
}

}  // namespace engine

// The properties are bound to setters rather than fields, so values applied through reflection get
// the same checks and clamping and reach a live fixture too.
ENGINE_REGISTER(engine::Collider2D, engine::Behaviour,
                .Property("isTrigger", &engine::Collider2D::SetIsTrigger)
                    .Property("offset", &engine::Collider2D::SetOffset)
                    .Property("friction", &engine::Collider2D::SetFriction)
                    .Property("bounciness", &engine::Collider2D::SetBounciness)
                    .Property("density", &engine::Collider2D::SetDensity))

ENGINE_REGISTER(
    engine::BoxCollider2D, engine::Collider2D,
    .Property("size", &engine::BoxCollider2D::SetSize).Property("edgeRadius", &engine::BoxCollider2D::SetEdgeRadius))

ENGINE_REGISTER(engine::CircleCollider2D, engine::Collider2D, .Property("radius", &engine::CircleCollider2D::SetRadius))

ENGINE_REGISTER(engine::CapsuleCollider2D, engine::Collider2D,
                .Property("size", &engine::CapsuleCollider2D::SetSize)
                    .Property("direction", &engine::CapsuleCollider2D::SetDirection))

ENGINE_REGISTER(engine::PolygonCollider2D, engine::Collider2D,
                .Property("points", &engine::PolygonCollider2D::SetPoints))

ENGINE_REGISTER(engine::EdgeCollider2D, engine::Collider2D,
                .Property("points", &engine::EdgeCollider2D::SetPoints)
                    .Property("edgeRadius", &engine::EdgeCollider2D::SetEdgeRadius))
