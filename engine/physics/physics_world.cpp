/*
 * Runs 2D physics for components on top of a single Box2D world, which is built on demand and
 * advanced once per fixed step. Components register bodies, colliders and joints; a collider hangs
 * on the nearest built body at or above it, or gets a static body of its own. Each step pushes
 * changed transforms into Box2D, applies pending moves, simulates, pulls poses back and delivers
 * contact events. Transform version numbers tell game edits from the step's own writes, and limbo
 * mode keeps touching pairs alive while their fixtures are rebuilt.
 */
#include "engine/physics/internal/physics_world.h"
#include "engine/physics/internal/physics_helpers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/io/log.h"

namespace engine {
namespace {

using namespace physics_internal;

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Ensure creates it and Drop deletes it; null means no physics object has needed a world yet, and
// the step then does nothing.
PhysicsWorld* g_world = nullptr;

b2BodyType TypeOf(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// Active and enabled, and so is every ancestor (during a deactivation the children still read
// as active while their parent is already going).
bool ReallyActive(const Component* c) {
    if (!c->isActiveAndEnabled()) return false;
    for (const GameObject* g = c->gameObject(); g; g = g->parentObject())
        if (!g->activeInHierarchy()) return false;
    return true;
}

// Absolute tolerance per entry: recomputing a child's pose relative to a moving body gives
// slightly different floats each time, and an exact compare would rebuild its fixtures on every
// move.
bool SameAffine(const float a[6], const float b[6]) {
    for (int i = 0; i < 6; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
    return true;
}

// Rejects what Box2D would turn into a degenerate polygon (its library asserts on those, or
// silently makes a unit box): the same welding and gift-wrapped hull as b2PolygonShape::Set,
// then a margin on the hull's area and edges.
bool ValidPolygon(const b2Vec2* input, int n) {
    // The upper bound also keeps the fixed arrays below from overflowing.
    if (n < 3 || n > b2_maxPolygonVertices) return false;
    b2Vec2 ps[b2_maxPolygonVertices];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!Finite(input[i].x) || !Finite(input[i].y)) return false;
        bool unique = true;
        // Points closer than half a slop to one already kept are welded, so four corners with two
        // nearly equal count as three.
        for (int k = 0; k < count && unique; ++k)
            if (b2DistanceSquared(input[i], ps[k]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) unique = false;
        if (unique) ps[count++] = input[i];
    }
    if (count < 3) return false;
    // Start from the rightmost point, the lowest one on a tie, because it is certain to lie on the
    // hull.
    int i0 = 0;
    for (int i = 1; i < count; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int hull[b2_maxPolygonVertices];
    int m = 0;
    for (int ih = i0;;) {
        // Stops the walk if rounding keeps it from ever returning to the start point.
        if (m >= b2_maxPolygonVertices) return false;
        hull[m] = ih;
        int ie = 0;
        for (int j = 1; j < count; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            // A negative cross product means j lies to the right of the current candidate edge, so
            // j becomes the candidate. Among collinear points the farthest wins, which drops
            // points in the middle of an edge.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return false;
    float area = 0;
    for (int i = 0; i < m; ++i) {
        const b2Vec2 edge = ps[hull[(i + 1) % m]] - ps[hull[i]];
        if (edge.LengthSquared() < b2_linearSlop * b2_linearSlop) return false;
        // Sums a fan of triangles from hull[0]. For a unit square, i = 1 and i = 2 add 0.5 each,
        // giving an area of 1.
        if (i >= 1 && i + 1 < m) area += 0.5f * b2Cross(ps[hull[i]] - ps[hull[0]], ps[hull[i + 1]] - ps[hull[0]]);
    }
    return area > b2_linearSlop * b2_linearSlop;
}

class Listener : public b2ContactListener {
public:
    explicit Listener(PhysicsWorld* w) : w_(w) {}
    void BeginContact(b2Contact* c) override { w_->OnBegin(c); }
    void EndContact(b2Contact* c) override { w_->OnEnd(c); }

private:
    PhysicsWorld* w_;
};

// Box2D asks this when it is about to create a contact or when a fixture was flagged by Refilter,
// not on every step, so a layer change needs a Refilter to take effect.
class Filter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return PhysicsWorld::LayersCollide(a, b); }
};

// Box2D reports here the joints it destroys along with a body. Fixtures need no handling, since
// RemoveBody and DestroyFixtures clear the colliders' lists themselves.
class Destruction : public b2DestructionListener {
public:
    explicit Destruction(PhysicsWorld* w) : w_(w) {}
    void SayGoodbye(b2Joint* j) override { w_->OnJointGone(j); }
    void SayGoodbye(b2Fixture*) override {}

private:
    PhysicsWorld* w_;
};

// The initializer registers the step and the reset hook during static initialization. On reset the
// world goes first, then the settings, so the next world is built from default gravity and masks.
const bool kPhysicsSystem = [] {
    Engine::AddSystem(Phase::PhysicsStep, 0, [] {
        if (g_world) g_world->Step(Time::fixedDeltaTime());
    });
    Engine::AddResetListener([] {
        PhysicsWorld::Drop();
        PhysicsWorld::ResetSettings();
    });
    return true;
}();

}  // namespace

// ---- World and settings ---------------------------------------------------------------------
Vector2& PhysicsWorld::Gravity() {
    static Vector2 g{0, -9.81f};
    return g;
}

// One row of bits per layer, where bit n of row m lets layer m touch layer n. The inner static
// fills the rows with ones on the first call only, so by default all layers collide.
uint32_t* PhysicsWorld::LayerMasks() {
    static uint32_t masks[Physics2D::kLayerCount] = {};
    static const bool init = [] {
        std::fill(std::begin(masks), std::end(masks), 0xFFFFFFFFu);
        return true;
    }();
    (void)init;
    return masks;
}

void PhysicsWorld::ResetSettings() {
    Gravity() = {0, -9.81f};
    uint32_t* m = LayerMasks();
    std::fill(m, m + Physics2D::kLayerCount, 0xFFFFFFFFu);
}

// Only the row of the first fixture's layer is read, so a pair's setting must be written in both
// rows. With layers 2 and 5 the test is bit 5 of masks[2]. Out-of-range layers are clamped (-1
// counts as 0), and a fixture without a collider touches nothing.
bool PhysicsWorld::LayersCollide(const b2Fixture* fa, const b2Fixture* fb) {
    const Collider2D* a = ColliderOf(fa);
    const Collider2D* b = ColliderOf(fb);
    if (!a || !b) return false;
    const int la = std::clamp(a->gameObject()->layer(), 0, Physics2D::kLayerCount - 1);
    const int lb = std::clamp(b->gameObject()->layer(), 0, Physics2D::kLayerCount - 1);
    return (LayerMasks()[la] >> lb) & 1u;
}

PhysicsWorld& PhysicsWorld::Ensure() {
    if (!g_world) g_world = new PhysicsWorld();
    return *g_world;
}

PhysicsWorld* PhysicsWorld::Current() { return g_world; }

PhysicsWorld::PhysicsWorld() {
    // Gravity is read once here; changing the setting later does not by itself reach a world that
    // already exists.
    world_ = std::make_unique<b2World>(ToB2(Gravity()));
    listener_ = std::make_unique<Listener>(this);
    filter_ = std::make_unique<Filter>();
    destruction_ = std::make_unique<Destruction>(this);
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    world_->SetDestructionListener(destruction_.get());
    b2BodyDef bd;
    bd.type = b2_staticBody;
    // A static body without fixtures, so it collides with nothing.
    ground_ = world_->CreateBody(&bd);
}

PhysicsWorld::~PhysicsWorld() {
    // Box2D frees everything with the world; no callback may run now.
    world_->SetContactListener(nullptr);
    world_->SetDestructionListener(nullptr);
    world_.reset();
}

// Throws the world away while its components live on. Every pointer they hold into Box2D is
// cleared before the delete, and registered_ goes back to false so that a later AddCollider is not
// turned away by its early return. No exit events are queued for pairs that were touching.
void PhysicsWorld::Drop() {
    PhysicsWorld* w = g_world;
    if (!w) return;
    // Cleared first, so Current() already returns null while the teardown runs.
    g_world = nullptr;
    for (Rigidbody2D* rb : w->bodies_) {
        for (Collider2D* c : rb->colliders_) {
            c->registered_ = false;
            c->fixtures_.clear();
            c->owner_ = nullptr;
            c->attached_ = nullptr;
        }
        rb->colliders_.clear();
        rb->body_ = nullptr;
        rb->moving_ = 0;
    }
    auto forget = [](Collider2D* c) {
        c->registered_ = false;
        c->fixtures_.clear();
        c->owner_ = nullptr;
        c->staticBody_ = nullptr;
        c->attached_ = nullptr;
    };
    for (Collider2D* c : w->staticColliders_) forget(c);
    for (Collider2D* c : w->waiting_) forget(c);
    for (Joint2D* j : w->joints_) {
        j->joint_ = nullptr;
        j->registered_ = false;
    }
    delete w;
}

// Existing contacts were filtered with the old masks; Refilter makes Box2D ask the filter again.
// Waiting colliders are left out because they have no fixtures yet.
void PhysicsWorld::ApplyLayerMatrix() {
    auto refilter = [](Collider2D* c) {
        for (b2Fixture* f : c->fixtures_) f->Refilter();
    };
    for (Rigidbody2D* rb : bodies_)
        for (Collider2D* c : rb->colliders_) refilter(c);
    for (Collider2D* c : staticColliders_) refilter(c);
}

void PhysicsWorld::CheckLayer(Collider2D* c) {
    const int layer = c->gameObject()->layer();
    if (layer == c->builtLayer_) return;
    c->builtLayer_ = layer;
    for (b2Fixture* f : c->fixtures_) f->Refilter();
}

// ---- Bodies -------------------------------------------------------------------------------
void PhysicsWorld::AddBody(Rigidbody2D* rb) {
    if (rb->body_) return;
    Transform* t = rb->transform();
    const Transform::Affine& m = t->worldMatrix();
    b2BodyDef bd;
    bd.type = TypeOf(rb->bodyType_);
    if (Finite(m.tx) && Finite(m.ty) && Finite(m.angle)) {
        bd.position.Set(m.tx, m.ty);
        bd.angle = m.angle * kRad;
    } else {
        Log::Warning("Rigidbody2D on \"" + PathOf(rb) + "\": its transform is not a finite pose; placed at the origin");
    }
    bd.linearVelocity = ToB2(rb->velocity_);
    bd.angularVelocity = rb->angularVelocity_ * kRad;
    bd.linearDamping = rb->drag_;
    bd.angularDamping = rb->angularDrag_;
    bd.gravityScale = rb->gravityScale_;
    bd.fixedRotation = rb->freezeRotation_;
    bd.bullet = rb->detection_ == CollisionDetectionMode2D::Continuous;
    bd.allowSleep = rb->sleepMode_ != RigidbodySleepMode2D::NeverSleep;
    // StartAsleep counts for the first build only; later builds use the sleep state that
    // RemoveBody saved.
    const bool startAsleep = !rb->everBuilt_ && rb->sleepMode_ == RigidbodySleepMode2D::StartAsleep;
    // A body that may not sleep starts awake even if asleep_ is set.
    bd.awake = !(startAsleep || rb->asleep_) || !bd.allowSleep;
    bd.enabled = rb->simulated_;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->body_ = world_->CreateBody(&bd);
    rb->everBuilt_ = true;
    rb->seenVersion_ = t->version();
    rb->hasBodyAncestor_ = false;
    for (const GameObject* g = rb->gameObject()->parentObject(); g; g = g->parentObject())
        if (g->GetComponent<Rigidbody2D>()) rb->hasBodyAncestor_ = true;
    bodies_.push_back(rb);

    // Colliders below it that now belong to it move over; their touching pairs carry on.
    limboMode_ = true;
    for (Collider2D* c : rb->gameObject()->GetComponentsInChildren<Collider2D>(false)) {
        if (!c->registered_ || c->attached_ == rb) continue;
        bool waiting = false;
        // A body closer to the collider keeps it, so only those whose nearest body is this one
        // move over.
        if (NearestBody(c, true, waiting) != rb) continue;
        Detach(c, true);
        Attach(c);
    }
    limboMode_ = false;
    UpdateMass(rb);
    for (size_t i = 0; i < joints_.size(); ++i)
        if (!joints_[i]->joint_) TryBuildJoint(joints_[i]);
    FlushEvents();
}

// Saves the motion, destroys the body and finds new homes for its colliders. They must be cut
// loose before DestroyBody, which frees their fixtures, and reattached after it.
void PhysicsWorld::RemoveBody(Rigidbody2D* rb) {
    b2Body* body = rb->body_;
    if (!body) return;
    // Makes NearestBody pass over this body while its colliders look for another one.
    rb->detaching_ = true;
    // Kept for when it comes back.
    rb->velocity_ = FromB2(body->GetLinearVelocity());
    rb->angularVelocity_ = body->GetAngularVelocity() * kDeg;
    if (rb->moving_) {
        // During a move the body carries a velocity made up to reach the target in one step, so
        // the velocity saved beforehand is stored instead. savedAngular_ is in radians, the
        // component's field in degrees.
        if (rb->moving_ & 1) rb->velocity_ = rb->savedVelocity_;
        if (rb->moving_ & 2) rb->angularVelocity_ = rb->savedAngular_ * kDeg;
        rb->moving_ = 0;
    }
    rb->asleep_ = !body->IsAwake() && rb->bodyType_ != RigidbodyType2D::Static;
    DestroyJointsOf(body, rb);
    std::vector<Collider2D*> cols;
    // Attach and Detach edit colliders_, so the loops run over a private copy.
    cols.swap(rb->colliders_);
    for (Collider2D* c : cols) {
        c->fixtures_.clear();  // go with the body
        c->owner_ = nullptr;
        c->attached_ = nullptr;
    }
    world_->DestroyBody(body);
    rb->body_ = nullptr;
    EraseValue(bodies_, rb);
    // Colliders that stay active fall back to a body further up, or become static.
    for (Collider2D* c : cols) {
        if (!c->registered_) continue;
        if (ReallyActive(c))
            Attach(c, false);
        else if (std::find(waiting_.begin(), waiting_.end(), c) == waiting_.end())
            waiting_.push_back(c);
    }
    rb->detaching_ = false;
    FlushEvents();
}

void PhysicsWorld::ApplyBodyType(Rigidbody2D* rb) {
    if (!rb->body_) return;
    // SetType destroys the body's contacts; limbo mode lets pairs that touch again in the next
    // step continue without an exit and a new enter.
    limboMode_ = true;
    rb->body_->SetType(TypeOf(rb->bodyType_));
    limboMode_ = false;
    // SetType recomputes the mass from fixture densities, which are all zero here, so ours has to
    // be put back.
    UpdateMass(rb);
    for (Joint2D* j : joints_)
        if (j->joint_ && (j->joint_->GetBodyA() == rb->body_ || j->joint_->GetBodyB() == rb->body_)) RetuneJoint(j);
    FlushEvents();
}

void PhysicsWorld::ApplySimulated(Rigidbody2D* rb) {
    if (!rb->body_ || rb->body_->IsEnabled() == rb->simulated_) return;
    rb->body_->SetEnabled(rb->simulated_);
    FlushEvents();
}

// Sums mass, centre and inertia over the solid shapes and hands Box2D the total. Must run after
// any change to fixtures, density, trigger state or body type. Triggers and densities that are not
// above zero add nothing.
void PhysicsWorld::UpdateMass(Rigidbody2D* rb) {
    b2Body* b = rb->body_;
    if (!b || b->GetType() != b2_dynamicBody) return;
    float m = 0, inertia = 0;
    b2Vec2 center(0, 0);
    for (const Collider2D* c : rb->colliders_) {
        if (c->isTrigger_ || !(c->density_ > 0)) continue;
        for (const b2Fixture* f : c->fixtures_) {
            b2MassData md;
            f->GetShape()->ComputeMass(&md, c->density_);
            m += md.mass;
            center += md.mass * md.center;
            inertia += md.I;
        }
    }
    b2MassData out;
    const float wanted = std::max(rb->mass_, 1e-4f);
    if (m > 1e-9f) {
        center *= 1.0f / m;
        const float total = rb->useAutoMass_ ? m : wanted;
        // Without auto mass the shapes only decide the distribution: if they sum to 2 and the
        // wanted mass is 6, k is 3 and the inertia triples while the centre stays.
        const float k = total / m;
        out.mass = total;
        out.center = center;
        out.I = inertia * k;
    } else {
        // No solid shape: a small disc's worth of inertia, so it can still turn on a hinge.
        out.mass = rb->useAutoMass_ ? 1.0f : wanted;
        out.center.SetZero();
        out.I = 0.125f * out.mass;
    }
    // Box2D takes the inertia about the origin and asserts that what is left about the centre
    // is positive: keep a margin that float cancellation cannot eat (a tiny shape far away).
    const float atCenter = out.I - out.mass * out.center.LengthSquared();
    // The margin grows with distance. For mass 1 centred at (100, 0) it is about 0.1, so the
    // inertia about the origin is raised to about 10000.1 if it was below that.
    const float floor = 1e-5f * out.mass * (1.0f + out.center.LengthSquared());
    if (!(atCenter > floor)) out.I = out.mass * out.center.LengthSquared() + floor;
    b->SetMassData(&out);
}

void PhysicsWorld::PushIfMoved(Rigidbody2D* rb) {
    if (!rb->body_) return;
    Transform* t = rb->transform();
    const uint64_t v = t->version();
    if (v == rb->seenVersion_) return;
    // Recorded before the finite check, so a broken pose is ignored until the transform changes
    // again.
    rb->seenVersion_ = v;
    const Transform::Affine& m = t->worldMatrix();
    if (!Finite(m.tx) || !Finite(m.ty) || !Finite(m.angle)) return;
    b2Body* b = rb->body_;
    const float cur = b->GetAngle();
    // Keep the body's angle continuous (a transform may read 350 for a body at −10).
    const float want = cur + Mathf::DeltaAngle(cur * kDeg, m.angle) * kRad;
    const b2Vec2 p(m.tx, m.ty);
    // A version can change without moving the body, for example through scale alone; SetTransform
    // is then skipped.
    if (p == b->GetPosition() && want == cur) return;
    b->SetTransform(p, want);
}

void PhysicsWorld::PullOne(Rigidbody2D* rb) {
    const b2Vec2 p = rb->body_->GetPosition();
    Transform* t = rb->transform();
    // Box2D has no depth, so the transform's own z is kept.
    t->SetPositionAndRotation({p.x, p.y, t->position().z}, rb->body_->GetAngle() * kDeg);
}

void PhysicsWorld::PullTransforms() {
    pulled_.clear();
    // Records the versions left by our own writes. Without this the next SyncTransforms would take
    // the pulled poses for game edits and push them back.
    auto seen = [](Rigidbody2D* rb) {
        rb->seenVersion_ = rb->transform()->version();
        for (Collider2D* c : rb->colliders_)
            c->seenVersion_ = c->transform() == rb->transform() ? rb->seenVersion_ : c->transform()->version();
    };
    for (Rigidbody2D* rb : bodies_) {
        b2Body* b = rb->body_;
        // Static, sleeping and disabled bodies were not moved by the step, so their transforms
        // stay untouched.
        if (!b || b->GetType() == b2_staticBody || !b->IsAwake() || !b->IsEnabled()) continue;
        PullOne(rb);
        if (rb->hasBodyAncestor_)
            pulled_.push_back(rb);
        else
            seen(rb);
    }
    // A body under another body was moved again by its parent's pull.
    for (Rigidbody2D* rb : pulled_) PullOne(rb);
    for (Rigidbody2D* rb : pulled_) seen(rb);
}

void PhysicsWorld::SyncTransforms() {
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody2D* rb = bodies_[i];
        const uint64_t before = rb->seenVersion_;
        PushIfMoved(rb);
        // PushIfMoved updates seenVersion_ exactly when the transform changed, so comparing it
        // shows whether the colliders need a pose check too.
        const bool moved = rb->seenVersion_ != before;
        for (size_t k = 0; k < rb->colliders_.size(); ++k) {
            Collider2D* c = rb->colliders_[k];
            if (!moved && c->transform() == rb->transform())
                CheckLayer(c);  // shares the body's transform, which has not changed
            else
                CheckColliderPose(c);
        }
    }
    for (size_t i = 0; i < staticColliders_.size(); ++i) PushStaticIfMoved(staticColliders_[i]);
}

// ---- Colliders ----------------------------------------------------------------------------
Rigidbody2D* PhysicsWorld::NearestBody(const Collider2D* c, bool allowWait, bool& waiting) const {
    waiting = false;
    for (const GameObject* g = c->gameObject(); g; g = g->parentObject()) {
        Rigidbody2D* rb = g->GetComponent<Rigidbody2D>();
        if (!rb || rb->detaching_ || !rb->IsAlive()) continue;
        if (rb->body_) return rb;
        if (allowWait && g->activeInHierarchy() && !rb->isActiveAndEnabled()) {
            waiting = true;
            return rb;
        }
    }
    return nullptr;
}

void PhysicsWorld::AddCollider(Collider2D* c) {
    if (c->registered_) return;
    c->registered_ = true;
    Attach(c);
    FlushEvents();
}

void PhysicsWorld::RemoveCollider(Collider2D* c) {
    if (!c->registered_) return;
    c->registered_ = false;
    Detach(c, true);
    EndLimboPairsOf(c);
    FlushEvents();
}

// Gives the collider an owner and builds its fixtures there, or parks it in waiting_ with owner_
// still null. The owner must be set before ComputeRelative and CreateFixtures, which both read it.
// The caller flushes the events.
void PhysicsWorld::Attach(Collider2D* c, bool allowWait) {
    EraseValue(waiting_, c);
    bool waiting = false;
    Rigidbody2D* rb = NearestBody(c, allowWait, waiting);
    if (waiting) {
        waiting_.push_back(c);
        return;
    }
    c->builtLayer_ = c->gameObject()->layer();
    if (rb) {
        c->attached_ = rb;
        c->owner_ = rb->body_;
        rb->colliders_.push_back(c);
    } else {
        const Transform::Affine& m = c->transform()->worldMatrix();
        b2BodyDef bd;
        bd.type = b2_staticBody;
        if (Finite(m.tx) && Finite(m.ty) && Finite(m.angle)) {
            bd.position.Set(m.tx, m.ty);
            bd.angle = m.angle * kRad;
        }
        c->staticBody_ = world_->CreateBody(&bd);
        c->owner_ = c->staticBody_;
        staticColliders_.push_back(c);
    }
    ComputeRelative(c, c->relative_);
    CreateFixtures(c);
    c->seenVersion_ = c->transform()->version();
    if (rb) UpdateMass(rb);
}

void PhysicsWorld::Detach(Collider2D* c, bool updateMass) {
    EraseValue(waiting_, c);
    DestroyFixtures(c);
    if (Rigidbody2D* rb = c->attached_) {
        EraseValue(rb->colliders_, c);
        c->attached_ = nullptr;
        if (updateMass) UpdateMass(rb);
    }
    if (c->staticBody_) {
        world_->DestroyBody(c->staticBody_);
        c->staticBody_ = nullptr;
        EraseValue(staticColliders_, c);
    }
    c->owner_ = nullptr;
}

// Writes the collider's transform in the frame of its body: four linear entries, then the offset.
// Bodies have no scale, so scale and skew stay in the matrix and end up in the vertices. With a
// body at (10, 0) turned 90 degrees and a collider at (10, 2), the offset is (2, 0). A static
// collider is its own frame, so its offset is zero.
void PhysicsWorld::ComputeRelative(const Collider2D* c, float out[6]) const {
    const Transform::Affine& m = c->transform()->worldMatrix();
    float px = m.tx, py = m.ty, angle = m.angle;
    if (c->attached_) {
        const Transform::Affine& bm = c->attached_->transform()->worldMatrix();
        px = bm.tx;
        py = bm.ty;
        angle = bm.angle;
    }
    const float r = -angle * kRad;
    const float cs = std::cos(r), sn = std::sin(r);
    out[0] = cs * m.a - sn * m.c;
    out[1] = cs * m.b - sn * m.d;
    out[2] = sn * m.a + cs * m.c;
    out[3] = sn * m.b + cs * m.d;
    const float dx = m.tx - px, dy = m.ty - py;
    out[4] = cs * dx - sn * dy;
    out[5] = sn * dx + cs * dy;
}

void PhysicsWorld::CreateFixtures(Collider2D* c) {
    if (!c->owner_) return;
    ColliderGeometry geo;
    c->BuildGeometry(geo);
    const float* r = c->relative_;
    auto X = [r](Vector2 p) { return b2Vec2(r[0] * p.x + r[1] * p.y + r[4], r[2] * p.x + r[3] * p.y + r[5]); };
    const float sx = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    const float sy = std::sqrt(r[1] * r[1] + r[3] * r[3]);
    // Radii take the larger axis scale, because Box2D circles cannot become ellipses: scale (2, 3)
    // turns radius 0.5 into 1.5.
    const float smax = std::max(sx, sy);

    b2FixtureDef fd;
    fd.friction = std::max(0.0f, c->friction_);
    fd.restitution = std::max(0.0f, c->bounciness_);
    fd.density = 0;  // the mass is ours (UpdateMass)
    fd.isSensor = c->isTrigger_;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    bool dropped = false;
    for (const ColliderGeometry::Piece& piece : geo.pieces) {
        switch (piece.kind) {
            case ColliderGeometry::Kind::Polygon: {
                b2Vec2 pts[b2_maxPolygonVertices];
                const int n = static_cast<int>(std::min<size_t>(piece.points.size(), b2_maxPolygonVertices));
                for (int i = 0; i < n; ++i) pts[i] = X(piece.points[static_cast<size_t>(i)]);
                // The break leaves only the switch, so one bad piece does not keep the others from
                // being built. The negated test also rejects a NaN radius.
                if (!ValidPolygon(pts, n) || !(piece.radius >= 0)) {
                    dropped = true;
                    break;
                }
                b2PolygonShape s;
                s.Set(pts, n);
                s.m_radius = b2_polygonRadius + piece.radius * smax;
                fd.shape = &s;
                c->fixtures_.push_back(c->owner_->CreateFixture(&fd));
                break;
            }
            case ColliderGeometry::Kind::Circle: {
                b2CircleShape s;
                s.m_p = X(piece.center);
                s.m_radius = piece.radius * smax;
                if (!s.m_p.IsValid() || !(s.m_radius > 0.5f * b2_linearSlop) || !Finite(s.m_radius)) {
                    dropped = true;
                    break;
                }
                fd.shape = &s;
                c->fixtures_.push_back(c->owner_->CreateFixture(&fd));
                break;
            }
            case ColliderGeometry::Kind::Segments: {
                std::vector<b2Vec2> line;
                for (Vector2 p : piece.points) {
                    const b2Vec2 q = X(p);
                    if (!Finite(q.x) || !Finite(q.y)) continue;
                    // Points nearer than a slop to the last kept one are merged, since an edge
                    // that short is degenerate.
                    if (!line.empty() && b2DistanceSquared(line.back(), q) < b2_linearSlop * b2_linearSlop) continue;
                    line.push_back(q);
                }
                if (line.size() < 2 || !(piece.radius >= 0)) {
                    dropped = true;
                    break;
                }
                for (size_t i = 0; i + 1 < line.size(); ++i) {
                    b2EdgeShape s;
                    s.SetTwoSided(line[i], line[i + 1]);
                    s.m_radius = b2_polygonRadius + piece.radius * smax;
                    fd.shape = &s;
                    c->fixtures_.push_back(c->owner_->CreateFixture(&fd));
                }
                break;
            }
        }
    }
    // Warns once per collider, as fixtures may be rebuilt often.
    if (dropped && !c->warnedShape_) {
        c->warnedShape_ = true;
        Log::Warning("Collider2D on \"" + PathOf(c) +
                     "\": a degenerate shape (too small, flat or not finite) was left out");
    }
}

void PhysicsWorld::DestroyFixtures(Collider2D* c) {
    if (c->owner_)
        for (b2Fixture* f : c->fixtures_) c->owner_->DestroyFixture(f);
    c->fixtures_.clear();
}

// Swaps the fixtures in limbo mode, so pairs that touch again in the next step see no exit.
// relative_ must be up to date first, and the caller flushes events.
void PhysicsWorld::RebuildFixtures(Collider2D* c) {
    limboMode_ = true;
    DestroyFixtures(c);
    CreateFixtures(c);
    limboMode_ = false;
    if (c->attached_) UpdateMass(c->attached_);
}

void PhysicsWorld::RebuildCollider(Collider2D* c) {
    // A waiting collider has no owner yet and gets its current shape when Attach runs.
    if (!c->registered_ || !c->owner_) return;
    ComputeRelative(c, c->relative_);
    RebuildFixtures(c);
    FlushEvents();
}

// Changes the fixtures in place, so contacts survive. The mass is refreshed because density is not
// stored in the fixtures.
void PhysicsWorld::ApplyMaterial(Collider2D* c) {
    for (b2Fixture* f : c->fixtures_) {
        f->SetFriction(std::max(0.0f, c->friction_));
        f->SetRestitution(std::max(0.0f, c->bounciness_));
    }
    if (c->attached_) UpdateMass(c->attached_);
}

void PhysicsWorld::CheckColliderPose(Collider2D* c) {
    CheckLayer(c);
    const uint64_t v = c->transform()->version();
    if (v == c->seenVersion_) return;
    c->seenVersion_ = v;
    float rel[6];
    ComputeRelative(c, rel);
    // A child carried along rigidly by its body gets a new version but the same relative pose, so
    // its fixtures stay.
    if (SameAffine(rel, c->relative_)) return;
    std::copy(rel, rel + 6, c->relative_);
    RebuildFixtures(c);
}

void PhysicsWorld::PushStaticIfMoved(Collider2D* c) {
    CheckLayer(c);
    const uint64_t v = c->transform()->version();
    if (v == c->seenVersion_ || !c->staticBody_) return;
    c->seenVersion_ = v;
    const Transform::Affine& m = c->transform()->worldMatrix();
    if (!Finite(m.tx) || !Finite(m.ty) || !Finite(m.angle)) return;
    float rel[6];
    ComputeRelative(c, rel);
    const float cur = c->staticBody_->GetAngle();
    // Moving or turning a static collider only moves its body; the fixtures are rebuilt below only
    // when scale or skew changed. The angle goes the short way round: from 370 to a transform
    // reading 30 it becomes 390.
    c->staticBody_->SetTransform(b2Vec2(m.tx, m.ty), cur + Mathf::DeltaAngle(cur * kDeg, m.angle) * kRad);
    if (!SameAffine(rel, c->relative_)) {
        std::copy(rel, rel + 6, c->relative_);
        RebuildFixtures(c);
    }
}

// Such a pair has already lost its contacts to a rebuild, so Box2D will not report its end. The
// exit is queued here, before the collider is gone.
void PhysicsWorld::EndLimboPairsOf(const Collider2D* c) {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        if (p.limbo && p.contacts.empty() && (p.a.get() == c || p.b.get() == c)) {
            events_.push_back({EventKind::Exit, p.trigger, it->first, p.a, p.b, {}});
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
}

bool PhysicsWorld::AreTouching(const Collider2D* a, const Collider2D* b) const {
    if (!a || !b) return false;
    auto it = pairs_.find(KeyOf(a, b));
    // A pair in limbo still has an entry but no contacts, and counts as not touching.
    return it != pairs_.end() && !it->second.contacts.empty();
}

// ---- The step -----------------------------------------------------------------------------
void PhysicsWorld::ApplyMoves(float dt) {
    for (Rigidbody2D* rb : bodies_) {
        if (!rb->moveP_ && !rb->moveR_) continue;
        b2Body* b = rb->body_;
        const bool p = rb->moveP_, r = rb->moveR_;
        rb->moveP_ = rb->moveR_ = false;
        if (!b || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
        // Bit 1 stands for position and bit 2 for rotation, so a move of both is 3. RestoreMoves
        // and RemoveBody read the bits to know which saved velocity to put back.
        rb->moving_ = static_cast<uint8_t>((p ? 1 : 0) | (r ? 2 : 0));
        rb->savedGravity_ = b->GetGravityScale();
        rb->savedDrag_ = b->GetLinearDamping();
        rb->savedAngularDrag_ = b->GetAngularDamping();
        if (p) {
            rb->savedVelocity_ = FromB2(b->GetLinearVelocity());
            // The velocity that covers the whole distance in one step: 1 unit with dt = 0.02 gives
            // 50 units per second. Contacts can still stop the body on the way.
            b->SetLinearVelocity((1.0f / dt) * (ToB2(rb->moveTarget_) - b->GetPosition()));
        }
        if (r && !b->IsFixedRotation()) {
            rb->savedAngular_ = b->GetAngularVelocity();
            b->SetAngularVelocity((rb->moveAngle_ * kRad - b->GetAngle()) / dt);
        } else {
            rb->moving_ &= 1;
        }
        // Gravity and damping would change the velocity during the step and make the body miss its
        // target.
        b->SetGravityScale(0);
        b->SetLinearDamping(0);
        b->SetAngularDamping(0);
        b->SetAwake(true);
    }
}

void PhysicsWorld::RestoreMoves() {
    for (Rigidbody2D* rb : bodies_) {
        if (!rb->moving_) continue;
        if (b2Body* b = rb->body_) {
            if (rb->moving_ & 1) b->SetLinearVelocity(ToB2(rb->savedVelocity_));
            if (rb->moving_ & 2) b->SetAngularVelocity(rb->savedAngular_);
            b->SetGravityScale(rb->savedGravity_);
            b->SetLinearDamping(rb->savedDrag_);
            b->SetAngularDamping(rb->savedAngularDrag_);
        }
        rb->moving_ = 0;
    }
}

void PhysicsWorld::Step(float dt) {
    // Rejects zero, negative and NaN steps; ApplyMoves divides by dt.
    if (!(dt > 0)) return;
    // Before: colliders still looking for their body, poses game code changed, joints waiting.
    if (!waiting_.empty()) {
        std::vector<Collider2D*> w;
        // Attach edits waiting_ itself, so the loop runs over a swapped-out copy.
        w.swap(waiting_);
        for (Collider2D* c : w)
            if (c->registered_ && !c->owner_) Attach(c, false);
    }
    SyncTransforms();
    for (size_t i = 0; i < joints_.size(); ++i)
        if (!joints_[i]->joint_) TryBuildJoint(joints_[i]);
    ApplyMoves(dt);
    FlushEvents();

    // Counted before the simulation so that pairs entering in this step can be told from older
    // ones below.
    ++stepCount_;
    stepping_ = true;
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    stepping_ = false;

    RestoreMoves();
    PullTransforms();

    // Pairs whose contacts a rebuild took and the step did not give back have ended.
    for (uint64_t key : limboKeys_) {
        auto it = pairs_.find(key);
        // The pair may have been ended since its key was noted, for instance by EndLimboPairsOf.
        if (it == pairs_.end() || !it->second.limbo) continue;
        if (it->second.contacts.empty()) {
            events_.push_back({EventKind::Exit, it->second.trigger, key, it->second.a, it->second.b, {}});
            pairs_.erase(it);
        } else {
            it->second.limbo = false;
        }
    }
    limboKeys_.clear();

    for (auto& [key, p] : pairs_) {
        // A pair that entered in this step gets no stay event until the next one.
        if (p.contacts.empty() || p.enteredStep == stepCount_) continue;
        Collider2D* a = p.a.get();
        Collider2D* b = p.b.get();
        if (!a || !b) continue;
        // Once both bodies sleep, stay events stop until one wakes up.
        const bool awake = (a->owner_ && a->owner_->IsAwake()) || (b->owner_ && b->owner_->IsAwake());
        if (!awake || (!ListensNow(a) && !ListensNow(b))) continue;
        // The key is enough because the pair stays in pairs_; exit events carry the colliders
        // themselves, as their pair is erased.
        events_.push_back({EventKind::Stay, p.trigger, key, {}, {}, {}});
    }

    std::vector<Event> events;
    // Delivery works on a local batch, so events queued meanwhile go into the emptied list and do
    // not disturb the loop.
    events.swap(events_);
    Deliver(events);
}

}  // namespace engine
