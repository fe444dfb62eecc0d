#include "engine/physics/internal/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/io/log.h"

namespace engine {
namespace {

constexpr float kRad = Mathf::Deg2Rad;
constexpr float kDeg = Mathf::Rad2Deg;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kFreeLength = 1e6f;  // a spring's length bound that never binds

PhysicsWorld* g_world = nullptr;

// Finite and inside the range Box2D's float broad-phase can hold.
bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e7f; }
b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
Vector2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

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

template <typename T>
void EraseValue(std::vector<T*>& v, const T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

bool SameAffine(const float a[6], const float b[6]) {
    for (int i = 0; i < 6; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
    return true;
}

// Rejects what Box2D would turn into a degenerate polygon (its library asserts on those, or
// silently makes a unit box): the same welding and gift-wrapped hull as b2PolygonShape::Set,
// then a margin on the hull's area and edges.
bool ValidPolygon(const b2Vec2* input, int n) {
    if (n < 3 || n > b2_maxPolygonVertices) return false;
    b2Vec2 ps[b2_maxPolygonVertices];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!Finite(input[i].x) || !Finite(input[i].y)) return false;
        bool unique = true;
        for (int k = 0; k < count && unique; ++k)
            if (b2DistanceSquared(input[i], ps[k]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) unique = false;
        if (unique) ps[count++] = input[i];
    }
    if (count < 3) return false;
    int i0 = 0;
    for (int i = 1; i < count; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int hull[b2_maxPolygonVertices];
    int m = 0;
    for (int ih = i0;;) {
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
        if (i >= 1 && i + 1 < m) area += 0.5f * b2Cross(ps[hull[i]] - ps[hull[0]], ps[hull[i + 1]] - ps[hull[0]]);
    }
    return area > b2_linearSlop * b2_linearSlop;
}

// Whether any behaviour but the physics components themselves sits on the object to hear a
// callback (enabled or not: delivery checks that): stays of pairs nobody listens to are not
// worth making.
bool HasListener(const GameObject* go) {
    static const TypeInfo* colliderType = TypeRegistry::Find(std::type_index(typeid(Collider2D)));
    static const TypeInfo* jointType = TypeRegistry::Find(std::type_index(typeid(Joint2D)));
    for (const auto& comp : go->components()) {
        const Component* k = comp.get();
        if (!k->isBehaviour()) continue;
        const TypeInfo* t = k->typeInfo();
        if (t && (t->IsA(colliderType) || t->IsA(jointType))) continue;
        return true;
    }
    return false;
}

// Changes whenever a component is added to or removed from the object: ids only grow, so the
// last component's id and the count together tell.
uint64_t ComponentsKey(const GameObject* go) {
    const auto& list = go->components();
    return (static_cast<uint64_t>(list.size()) << 32) | static_cast<uint32_t>(list.back()->GetInstanceID());
}

std::string PathOf(const Component* c) { return c->gameObject() ? c->gameObject()->path() : std::string("?"); }

class Listener : public b2ContactListener {
public:
    explicit Listener(PhysicsWorld* w) : w_(w) {}
    void BeginContact(b2Contact* c) override { w_->OnBegin(c); }
    void EndContact(b2Contact* c) override { w_->OnEnd(c); }

private:
    PhysicsWorld* w_;
};

class Filter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return PhysicsWorld::LayersCollide(a, b); }
};

class Destruction : public b2DestructionListener {
public:
    explicit Destruction(PhysicsWorld* w) : w_(w) {}
    void SayGoodbye(b2Joint* j) override { w_->OnJointGone(j); }
    void SayGoodbye(b2Fixture*) override {}

private:
    PhysicsWorld* w_;
};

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
    world_ = std::make_unique<b2World>(ToB2(Gravity()));
    listener_ = std::make_unique<Listener>(this);
    filter_ = std::make_unique<Filter>();
    destruction_ = std::make_unique<Destruction>(this);
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(filter_.get());
    world_->SetDestructionListener(destruction_.get());
    b2BodyDef bd;
    bd.type = b2_staticBody;
    ground_ = world_->CreateBody(&bd);
}

PhysicsWorld::~PhysicsWorld() {
    // Box2D frees everything with the world; no callback may run now.
    world_->SetContactListener(nullptr);
    world_->SetDestructionListener(nullptr);
    world_.reset();
}

void PhysicsWorld::Drop() {
    PhysicsWorld* w = g_world;
    if (!w) return;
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
    const bool startAsleep = !rb->everBuilt_ && rb->sleepMode_ == RigidbodySleepMode2D::StartAsleep;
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

void PhysicsWorld::RemoveBody(Rigidbody2D* rb) {
    b2Body* body = rb->body_;
    if (!body) return;
    rb->detaching_ = true;
    // Kept for when it comes back.
    rb->velocity_ = FromB2(body->GetLinearVelocity());
    rb->angularVelocity_ = body->GetAngularVelocity() * kDeg;
    if (rb->moving_) {
        if (rb->moving_ & 1) rb->velocity_ = rb->savedVelocity_;
        if (rb->moving_ & 2) rb->angularVelocity_ = rb->savedAngular_ * kDeg;
        rb->moving_ = 0;
    }
    rb->asleep_ = !body->IsAwake() && rb->bodyType_ != RigidbodyType2D::Static;
    DestroyJointsOf(body, rb);
    std::vector<Collider2D*> cols;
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
    limboMode_ = true;
    rb->body_->SetType(TypeOf(rb->bodyType_));
    limboMode_ = false;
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
    const float floor = 1e-5f * out.mass * (1.0f + out.center.LengthSquared());
    if (!(atCenter > floor)) out.I = out.mass * out.center.LengthSquared() + floor;
    b->SetMassData(&out);
}

void PhysicsWorld::PushIfMoved(Rigidbody2D* rb) {
    if (!rb->body_) return;
    Transform* t = rb->transform();
    const uint64_t v = t->version();
    if (v == rb->seenVersion_) return;
    rb->seenVersion_ = v;
    const Transform::Affine& m = t->worldMatrix();
    if (!Finite(m.tx) || !Finite(m.ty) || !Finite(m.angle)) return;
    b2Body* b = rb->body_;
    const float cur = b->GetAngle();
    // Keep the body's angle continuous (a transform may read 350 for a body at −10).
    const float want = cur + Mathf::DeltaAngle(cur * kDeg, m.angle) * kRad;
    const b2Vec2 p(m.tx, m.ty);
    if (p == b->GetPosition() && want == cur) return;
    b->SetTransform(p, want);
}

void PhysicsWorld::PullOne(Rigidbody2D* rb) {
    const b2Vec2 p = rb->body_->GetPosition();
    Transform* t = rb->transform();
    t->SetPositionAndRotation({p.x, p.y, t->position().z}, rb->body_->GetAngle() * kDeg);
}

void PhysicsWorld::PullTransforms() {
    pulled_.clear();
    auto seen = [](Rigidbody2D* rb) {
        rb->seenVersion_ = rb->transform()->version();
        for (Collider2D* c : rb->colliders_)
            c->seenVersion_ = c->transform() == rb->transform() ? rb->seenVersion_ : c->transform()->version();
    };
    for (Rigidbody2D* rb : bodies_) {
        b2Body* b = rb->body_;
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

void PhysicsWorld::RebuildFixtures(Collider2D* c) {
    limboMode_ = true;
    DestroyFixtures(c);
    CreateFixtures(c);
    limboMode_ = false;
    if (c->attached_) UpdateMass(c->attached_);
}

void PhysicsWorld::RebuildCollider(Collider2D* c) {
    if (!c->registered_ || !c->owner_) return;
    ComputeRelative(c, c->relative_);
    RebuildFixtures(c);
    FlushEvents();
}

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
    c->staticBody_->SetTransform(b2Vec2(m.tx, m.ty), cur + Mathf::DeltaAngle(cur * kDeg, m.angle) * kRad);
    if (!SameAffine(rel, c->relative_)) {
        std::copy(rel, rel + 6, c->relative_);
        RebuildFixtures(c);
    }
}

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
    return it != pairs_.end() && !it->second.contacts.empty();
}

// ---- Joints -------------------------------------------------------------------------------
void PhysicsWorld::AddJoint(Joint2D* j) {
    if (j->registered_) return;
    j->registered_ = true;
    joints_.push_back(j);
    TryBuildJoint(j);
}

void PhysicsWorld::RemoveJoint(Joint2D* j) {
    if (!j->registered_) return;
    if (j->joint_) {
        world_->DestroyJoint(j->joint_);
        j->joint_ = nullptr;
    }
    j->registered_ = false;
    EraseValue(joints_, j);
}

void PhysicsWorld::RebuildJoint(Joint2D* j, bool recapture) {
    if (j->joint_) {
        world_->DestroyJoint(j->joint_);
        j->joint_ = nullptr;
    }
    if (recapture) j->captured_ = false;
    TryBuildJoint(j);
}

void PhysicsWorld::OnJointGone(b2Joint* bj) {
    if (auto* j = reinterpret_cast<Joint2D*>(bj->GetUserData().pointer)) j->joint_ = nullptr;
}

void PhysicsWorld::DestroyJointsOf(b2Body* body, Rigidbody2D*) {
    for (Joint2D* j : joints_) {
        b2Joint* bj = j->joint_;
        if (!bj || (bj->GetBodyA() != body && bj->GetBodyB() != body)) continue;
        if (bj->GetBodyB() == body) {
            // Should this body be destroyed, the joint holds to the world where it was.
            j->lostConnectedWorld_ = FromB2(bj->GetAnchorB());
            j->lostConnected_ = true;
        }
        world_->DestroyJoint(bj);
        j->joint_ = nullptr;
    }
}

void PhysicsWorld::CaptureJoint(Joint2D* j, b2Body* a, b2Body* b) {
    auto* aj = dynamic_cast<AnchoredJoint2D*>(j);
    if (!aj) return;
    const b2Vec2 worldA = a->GetWorldPoint(ToB2(aj->anchor_));
    const bool lengthJoint = dynamic_cast<SpringJoint2D*>(j) || dynamic_cast<DistanceJoint2D*>(j);
    if (aj->autoConfigure_)
        // A pin or weld holds the anchor where it is; a spring or rod reaches to the connected
        // body's origin (its own length comes from that gap).
        aj->connectedAnchor_ = lengthJoint && b != ground_ ? Vector2{} : FromB2(b->GetLocalPoint(worldA));
    else if (b == ground_ && j->lostConnected_)
        aj->connectedAnchor_ = j->lostConnectedWorld_;
    const float reference = (b->GetAngle() - a->GetAngle()) * kDeg;
    if (auto* f = dynamic_cast<FixedJoint2D*>(j)) f->referenceAngle_ = reference;
    if (auto* h = dynamic_cast<HingeJoint2D*>(j)) h->referenceAngle_ = reference;
    const float gap = b2Distance(worldA, b->GetWorldPoint(ToB2(aj->connectedAnchor_)));
    if (auto* s = dynamic_cast<SpringJoint2D*>(j); s && s->autoDistance_) s->distance_ = gap;
    if (auto* d = dynamic_cast<DistanceJoint2D*>(j); d && d->autoDistance_) d->distance_ = gap;
    j->captured_ = true;
    j->hadConnected_ = b != ground_;
    j->lostConnected_ = false;
}

void PhysicsWorld::TryBuildJoint(Joint2D* j) {
    if (!j->registered_ || j->joint_) return;
    Rigidbody2D* rb = j->attachedRigidbody();
    if (!rb) {
        if (!j->warnedNoBody_) {
            j->warnedNoBody_ = true;
            Log::Warning("Joint on \"" + PathOf(j) + "\" has no Rigidbody2D on its object; it holds nothing");
        }
        return;
    }
    if (!rb->body_) return;
    Rigidbody2D* conn = j->connectedBody_.get();
    b2Body* other = ground_;
    if (conn) {
        if (conn == rb) {
            if (!j->warnedNoBody_) {
                j->warnedNoBody_ = true;
                Log::Warning("Joint on \"" + PathOf(j) + "\" is connected to its own body; it holds nothing");
            }
            return;
        }
        if (!conn->body_) return;  // waits for the connected body to be active
        other = conn->body_;
    } else if (j->hadConnected_ && j->captured_) {
        j->captured_ = false;  // its connected body was destroyed: hold to the world from here on
    }
    PushIfMoved(rb);
    if (conn) PushIfMoved(conn);
    if (!j->captured_) CaptureJoint(j, rb->body_, other);

    b2Body* a = rb->body_;
    auto* aj = dynamic_cast<AnchoredJoint2D*>(j);
    auto create = [&](auto& d) {
        d.bodyA = a;
        d.bodyB = other;
        d.localAnchorA = aj ? ToB2(aj->anchor_) : b2Vec2(0, 0);
        d.localAnchorB = aj ? ToB2(aj->connectedAnchor_) : b2Vec2(0, 0);
        d.collideConnected = j->enableCollision_;
        d.userData.pointer = reinterpret_cast<uintptr_t>(j);
        j->joint_ = world_->CreateJoint(&d);
    };
    if (auto* f = dynamic_cast<FixedJoint2D*>(j)) {
        b2WeldJointDef d;
        d.referenceAngle = f->referenceAngle_ * kRad;
        if (f->frequency_ > 0)
            b2AngularStiffness(d.stiffness, d.damping, f->frequency_, std::max(0.0f, f->dampingRatio_), a, other);
        create(d);
    } else if (auto* h = dynamic_cast<HingeJoint2D*>(j)) {
        b2RevoluteJointDef d;
        d.referenceAngle = h->referenceAngle_ * kRad;
        d.enableLimit = h->useLimits_;
        d.lowerAngle = std::min(h->limits_.min, h->limits_.max) * kRad;
        d.upperAngle = std::max(h->limits_.min, h->limits_.max) * kRad;
        d.enableMotor = h->useMotor_;
        d.motorSpeed = h->motor_.motorSpeed * kRad;
        d.maxMotorTorque = std::max(0.0f, h->motor_.maxMotorTorque);
        create(d);
    } else if (dynamic_cast<SpringJoint2D*>(j) || dynamic_cast<DistanceJoint2D*>(j)) {
        b2DistanceJointDef d;
        create(d);  // made with the defaults, then given its length like a retune
        RetuneJoint(j);
    }
}

namespace {

// Box2D clamps each bound against the other as it is set: open them first, then close.
void SetLengths(b2DistanceJoint* d, float minLength, float length, float maxLength, float stiffness, float damping) {
    d->SetMinLength(0);
    d->SetMaxLength(maxLength);
    d->SetMinLength(minLength);
    d->SetLength(length);
    d->SetStiffness(stiffness);
    d->SetDamping(damping);
}

}  // namespace

void PhysicsWorld::RetuneJoint(Joint2D* j) {
    b2Joint* bj = j->joint_;
    if (!bj) {
        TryBuildJoint(j);
        return;
    }
    b2Body* a = bj->GetBodyA();
    b2Body* b = bj->GetBodyB();
    if (auto* f = dynamic_cast<FixedJoint2D*>(j)) {
        float k = 0, c = 0;
        if (f->frequency_ > 0) b2AngularStiffness(k, c, f->frequency_, std::max(0.0f, f->dampingRatio_), a, b);
        auto* w = static_cast<b2WeldJoint*>(bj);
        w->SetStiffness(k);
        w->SetDamping(c);
    } else if (auto* h = dynamic_cast<HingeJoint2D*>(j)) {
        auto* r = static_cast<b2RevoluteJoint*>(bj);
        r->EnableLimit(h->useLimits_);
        r->SetLimits(std::min(h->limits_.min, h->limits_.max) * kRad, std::max(h->limits_.min, h->limits_.max) * kRad);
        r->EnableMotor(h->useMotor_);
        r->SetMotorSpeed(h->motor_.motorSpeed * kRad);
        r->SetMaxMotorTorque(std::max(0.0f, h->motor_.maxMotorTorque));
    } else if (auto* s = dynamic_cast<SpringJoint2D*>(j)) {
        const float len = std::max(s->distance_, b2_linearSlop);
        float k = 0, c = 0;
        if (s->frequency_ > 0) b2LinearStiffness(k, c, s->frequency_, std::max(0.0f, s->dampingRatio_), a, b);
        // A spring is free to stretch and squeeze around its rest length; without a frequency
        // it is a rod.
        SetLengths(static_cast<b2DistanceJoint*>(bj), s->frequency_ > 0 ? 0 : len, len,
                   s->frequency_ > 0 ? kFreeLength : len, k, c);
    } else if (auto* dj = dynamic_cast<DistanceJoint2D*>(j)) {
        const float len = std::max(dj->distance_, b2_linearSlop);
        SetLengths(static_cast<b2DistanceJoint*>(bj), dj->maxDistanceOnly_ ? 0 : len, len, len, 0, 0);
    }
    a->SetAwake(true);
    b->SetAwake(true);
}

// ---- The step -----------------------------------------------------------------------------
void PhysicsWorld::ApplyMoves(float dt) {
    for (Rigidbody2D* rb : bodies_) {
        if (!rb->moveP_ && !rb->moveR_) continue;
        b2Body* b = rb->body_;
        const bool p = rb->moveP_, r = rb->moveR_;
        rb->moveP_ = rb->moveR_ = false;
        if (!b || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
        rb->moving_ = static_cast<uint8_t>((p ? 1 : 0) | (r ? 2 : 0));
        rb->savedGravity_ = b->GetGravityScale();
        rb->savedDrag_ = b->GetLinearDamping();
        rb->savedAngularDrag_ = b->GetAngularDamping();
        if (p) {
            rb->savedVelocity_ = FromB2(b->GetLinearVelocity());
            b->SetLinearVelocity((1.0f / dt) * (ToB2(rb->moveTarget_) - b->GetPosition()));
        }
        if (r && !b->IsFixedRotation()) {
            rb->savedAngular_ = b->GetAngularVelocity();
            b->SetAngularVelocity((rb->moveAngle_ * kRad - b->GetAngle()) / dt);
        } else {
            rb->moving_ &= 1;
        }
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
    if (!(dt > 0)) return;
    // Before: colliders still looking for their body, poses game code changed, joints waiting.
    if (!waiting_.empty()) {
        std::vector<Collider2D*> w;
        w.swap(waiting_);
        for (Collider2D* c : w)
            if (c->registered_ && !c->owner_) Attach(c, false);
    }
    SyncTransforms();
    for (size_t i = 0; i < joints_.size(); ++i)
        if (!joints_[i]->joint_) TryBuildJoint(joints_[i]);
    ApplyMoves(dt);
    FlushEvents();

    ++stepCount_;
    stepping_ = true;
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    stepping_ = false;

    RestoreMoves();
    PullTransforms();

    // Pairs whose contacts a rebuild took and the step did not give back have ended.
    for (uint64_t key : limboKeys_) {
        auto it = pairs_.find(key);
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
        if (p.contacts.empty() || p.enteredStep == stepCount_) continue;
        Collider2D* a = p.a.get();
        Collider2D* b = p.b.get();
        if (!a || !b) continue;
        const bool awake = (a->owner_ && a->owner_->IsAwake()) || (b->owner_ && b->owner_->IsAwake());
        if (!awake || (!ListensNow(a) && !ListensNow(b))) continue;
        events_.push_back({EventKind::Stay, p.trigger, key, {}, {}, {}});
    }

    std::vector<Event> events;
    events.swap(events_);
    Deliver(events);
}

// ---- Contacts -----------------------------------------------------------------------------
bool PhysicsWorld::ListensNow(Collider2D* c) const {
    const GameObject* own = c->gameObject();
    const GameObject* body = c->attached_ && c->attached_->gameObject() != own ? c->attached_->gameObject() : nullptr;
    const uint64_t keyOwn = ComponentsKey(own), keyBody = body ? ComponentsKey(body) : 0;
    if (keyOwn != c->listenKey_[0] || keyBody != c->listenKey_[1]) {
        c->listenKey_[0] = keyOwn;
        c->listenKey_[1] = keyBody;
        c->listens_ = HasListener(own) || (body && HasListener(body));
    }
    return c->listens_;
}

uint64_t PhysicsWorld::KeyOf(const Collider2D* a, const Collider2D* b) {
    auto ia = static_cast<uint32_t>(a->GetInstanceID());
    auto ib = static_cast<uint32_t>(b->GetInstanceID());
    if (ia > ib) std::swap(ia, ib);
    return (static_cast<uint64_t>(ia) << 32) | ib;
}

PhysicsWorld::Snapshot PhysicsWorld::SnapshotOf(b2Contact* c, bool aIsFixtureA, bool points) const {
    Snapshot s;
    const b2Manifold* m = c->GetManifold();
    s.count = points ? std::min(m->pointCount, static_cast<int32>(b2_maxManifoldPoints)) : 0;
    if (s.count > 0) {
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        for (int i = 0; i < s.count; ++i) {
            s.points[i] = wm.points[i];
            s.separations[i] = wm.separations[i];
        }
        s.normal = aIsFixtureA ? wm.normal : -wm.normal;
    }
    const b2Vec2 va = c->GetFixtureA()->GetBody()->GetLinearVelocity();
    const b2Vec2 vb = c->GetFixtureB()->GetBody()->GetLinearVelocity();
    s.velocityA = aIsFixtureA ? va : vb;
    s.velocityB = aIsFixtureA ? vb : va;
    return s;
}

void PhysicsWorld::OnBegin(b2Contact* c) {
    Collider2D* ca = ColliderOf(c->GetFixtureA());
    Collider2D* cb = ColliderOf(c->GetFixtureB());
    if (!ca || !cb || ca == cb) return;
    const uint64_t key = KeyOf(ca, cb);
    Pair& p = pairs_[key];
    const bool created = !p.a && !p.b && p.contacts.empty() && !p.limbo;
    if (created) {
        const bool aFirst = ca->GetInstanceID() < cb->GetInstanceID();
        p.a = aFirst ? ca : cb;
        p.b = aFirst ? cb : ca;
        p.trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
    }
    p.contacts.push_back(c);
    if (p.contacts.size() != 1) return;
    if (p.limbo) {
        p.limbo = false;  // the rebuilt shape touches again: it carries on
        return;
    }
    p.enteredStep = stepCount_;
    // The points are read from the live contact after the step; these are kept for a contact
    // that ends within the step, and only when someone will read them.
    p.enter = SnapshotOf(c, p.a.get() == ca, !p.trigger && (ListensNow(ca) || ListensNow(cb)));
    events_.push_back({EventKind::Enter, p.trigger, key, p.a, p.b, p.enter});
}

void PhysicsWorld::OnEnd(b2Contact* c) {
    Collider2D* ca = ColliderOf(c->GetFixtureA());
    Collider2D* cb = ColliderOf(c->GetFixtureB());
    if (!ca || !cb || ca == cb) return;
    const uint64_t key = KeyOf(ca, cb);
    auto it = pairs_.find(key);
    if (it == pairs_.end()) return;
    Pair& p = it->second;
    auto ci = std::find(p.contacts.begin(), p.contacts.end(), c);
    if (ci == p.contacts.end()) return;
    p.contacts.erase(ci);
    if (!p.contacts.empty()) return;
    if (limboMode_) {
        p.limbo = true;
        limboKeys_.push_back(key);
        return;
    }
    events_.push_back({EventKind::Exit, p.trigger, key, p.a, p.b, {}});
    pairs_.erase(it);
}

void PhysicsWorld::FlushEvents() {
    if (stepping_ || events_.empty()) return;
    std::vector<Event> events;
    events.swap(events_);
    Deliver(events);
}

void PhysicsWorld::Deliver(std::vector<Event>& events) {
    // Triggers first, then collisions; within each, enters, stays, exits.
    static constexpr EventKind kOrder[] = {EventKind::Enter, EventKind::Stay, EventKind::Exit};
    ++delivering_;
    for (int trigger = 1; trigger >= 0; --trigger)
        for (EventKind kind : kOrder)
            for (const Event& e : events)
                if (e.trigger == (trigger == 1) && e.kind == kind) DeliverOne(e);
    --delivering_;
}

namespace {

Vector2 VelocityOf(const Collider2D* c) {
    const Rigidbody2D* rb = c->attachedRigidbody();
    return rb ? rb->velocity() : Vector2{};
}

// Calls fn on every enabled behaviour of go and, when different, of the collider's body's object,
// while both colliders live.
template <typename Fn>
void SendToReceivers(const Ref<Collider2D>& own, const Ref<Collider2D>& incoming, Fn fn) {
    Ref<GameObject> objects[2] = {own->gameObject(), nullptr};
    if (Rigidbody2D* rb = own->attachedRigidbody(); rb && rb->gameObject() != own->gameObject())
        objects[1] = rb->gameObject();
    for (const Ref<GameObject>& keep : objects) {
        // Any callback may destroy either collider or these objects: check before every call.
        for (size_t i = 0; keep && i < keep->components().size(); ++i) {
            if (!own || !incoming) return;
            GameObject* go = keep.get();
            if (!go->activeInHierarchy()) break;
            Component* c = go->components()[i].get();
            if (c->isBehaviour() && c->isActiveAndEnabled()) fn(*c);
        }
    }
}

}  // namespace

void PhysicsWorld::DeliverOne(const Event& e) {
    Ref<Collider2D> a = e.a, b = e.b;
    if (e.kind == EventKind::Stay) {
        auto it = pairs_.find(e.key);
        if (it == pairs_.end()) return;
        a = it->second.a;
        b = it->second.b;
    }
    if (!a || !b) return;
    for (int side = 0; side < 2; ++side) {
        const Ref<Collider2D>& own = side == 0 ? a : b;
        const Ref<Collider2D>& incoming = side == 0 ? b : a;
        if (!own || !incoming) return;
        if (e.trigger) {
            SendToReceivers(own, incoming, [&](Component& c) {
                switch (e.kind) {
                    case EventKind::Enter: c.OnTriggerEnter2D(*incoming); break;
                    case EventKind::Stay: c.OnTriggerStay2D(*incoming); break;
                    case EventKind::Exit: c.OnTriggerExit2D(*incoming); break;
                }
            });
            continue;
        }
        Collision2D col;
        Collider2D* in = incoming.get();
        col.collider = in;
        col.otherCollider = own.get();
        col.rigidbody = in->attachedRigidbody();
        col.otherRigidbody = own->attachedRigidbody();
        col.gameObject = col.rigidbody ? col.rigidbody->gameObject() : in->gameObject();
        col.transform = col.gameObject->transform();
        col.world_ = this;
        col.pairKey_ = e.key;
        col.ownIsFirst_ = side == 0;
        if (e.kind == EventKind::Enter) {
            const b2Vec2 rel =
                side == 0 ? e.snapshot.velocityB - e.snapshot.velocityA : e.snapshot.velocityA - e.snapshot.velocityB;
            col.relativeVelocity = FromB2(rel);
            col.snapshot_ = &e.snapshot;
        } else {
            col.relativeVelocity = VelocityOf(in) - VelocityOf(own.get());
            if (e.kind == EventKind::Exit) col.count_ = 0;
        }
        SendToReceivers(own, incoming, [&](Component& c) {
            switch (e.kind) {
                case EventKind::Enter: c.OnCollisionEnter2D(col); break;
                case EventKind::Stay: c.OnCollisionStay2D(col); break;
                case EventKind::Exit: c.OnCollisionExit2D(col); break;
            }
        });
    }
}

void PhysicsWorld::FillContacts(const Collision2D& col) const {
    col.count_ = 0;
    auto fill = [&](ContactPoint2D& p) {
        p.collider = col.collider;
        p.otherCollider = col.otherCollider;
        p.rigidbody = col.rigidbody;
        p.otherRigidbody = col.otherRigidbody;
    };
    auto it = pairs_.find(col.pairKey_);
    if (it != pairs_.end() && !it->second.contacts.empty()) {
        for (b2Contact* k : it->second.contacts) {
            const b2Manifold* m = k->GetManifold();
            if (m->pointCount == 0) continue;
            b2WorldManifold wm;
            k->GetWorldManifold(&wm);
            const bool ownIsA = ColliderOf(k->GetFixtureA()) == col.otherCollider;
            const b2Body* ownBody = (ownIsA ? k->GetFixtureA() : k->GetFixtureB())->GetBody();
            const b2Body* inBody = (ownIsA ? k->GetFixtureB() : k->GetFixtureA())->GetBody();
            for (int i = 0; i < m->pointCount && col.count_ < Collision2D::kMaxContacts; ++i) {
                ContactPoint2D& p = col.contacts_[static_cast<size_t>(col.count_++)];
                fill(p);
                p.point = FromB2(wm.points[i]);
                p.normal = FromB2(ownIsA ? -wm.normal : wm.normal);
                p.separation = wm.separations[i];
                p.normalImpulse = m->points[i].normalImpulse;
                p.tangentImpulse = m->points[i].tangentImpulse;
                p.relativeVelocity = FromB2(inBody->GetLinearVelocityFromWorldPoint(wm.points[i]) -
                                            ownBody->GetLinearVelocityFromWorldPoint(wm.points[i]));
            }
        }
        return;
    }
    if (const auto* s = static_cast<const Snapshot*>(col.snapshot_)) {
        // The contact ended within the step it began: what it was when it began.
        const b2Vec2 normal = col.ownIsFirst_ ? -s->normal : s->normal;
        const b2Vec2 rel = col.ownIsFirst_ ? s->velocityB - s->velocityA : s->velocityA - s->velocityB;
        for (int i = 0; i < s->count && col.count_ < Collision2D::kMaxContacts; ++i) {
            ContactPoint2D& p = col.contacts_[static_cast<size_t>(col.count_++)];
            fill(p);
            p.point = FromB2(s->points[i]);
            p.normal = FromB2(normal);
            p.separation = s->separations[i];
            p.relativeVelocity = FromB2(rel);
        }
    }
}

int Collision2D::contactCount() const {
    if (count_ < 0) {
        if (world_ && world_ == PhysicsWorld::Current())
            world_->FillContacts(*this);
        else
            count_ = 0;
    }
    return count_;
}

const ContactPoint2D& Collision2D::GetContact(int i) const {
    static const ContactPoint2D kNone{};
    const int n = contactCount();
    return (i >= 0 && i < n) ? contacts_[static_cast<size_t>(i)] : kNone;
}

}  // namespace engine
