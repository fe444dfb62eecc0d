// The world's contacts: pairs begun and ended during a step, the stays, and their delivery to
// the behaviours after it (triggers first, then collisions).
#include "engine/physics/internal/physics_helpers.h"
#include "engine/physics/internal/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/io/log.h"

namespace engine {

using namespace physics_internal;

// ---- Contacts -----------------------------------------------------------------------------
bool PhysicsWorld::ListensNow(Collider2D* c) const {
    // The answer is cached on the collider under two keys, one for its own object and one for its
    // body's object, and HasListener runs again only when a key differs. The body's object counts
    // only when it is a different one, so the same components are not searched twice.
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
    // Sorting the ids makes the key the same whichever collider comes first: ids 7 and 3 give 3 in
    // the high half and 7 in the low half, in either order.
    if (ia > ib) std::swap(ia, ib);
    return (static_cast<uint64_t>(ia) << 32) | ib;
}

PhysicsWorld::Snapshot PhysicsWorld::SnapshotOf(b2Contact* c, bool aIsFixtureA, bool points) const {
    // In a snapshot, A and B mean the pair's first and second collider, which need not be Box2D's
    // fixtures A and B. Box2D's normal points from fixture A to fixture B, so when the two orders
    // differ the normal is negated and the velocities are swapped. Without points, the count is 0
    // and the normal is not filled.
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
    // Box2D makes contacts between fixtures, while callbacks are about colliders. A pair collects
    // the contacts of its two colliders, and only the first of them can raise an Enter.
    if (!ca || !cb || ca == cb) return;
    const uint64_t key = KeyOf(ca, cb);
    Pair& p = pairs_[key];
    // pairs_[key] has just made an empty record if the key was new; this test tells such a record
    // from one in use or in limbo.
    const bool created = !p.a && !p.b && p.contacts.empty() && !p.limbo;
    if (created) {
        const bool aFirst = ca->GetInstanceID() < cb->GetInstanceID();
        p.a = aFirst ? ca : cb;
        p.b = aFirst ? cb : ca;
        // Decided once per pair, so its Enter and its Exit are delivered as the same kind.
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
    // Other fixtures of the two colliders still touch, so the pair goes on without an Exit.
    if (!p.contacts.empty()) return;
    // In limbo mode the pair is kept and no Exit is queued. If the colliders touch again, OnBegin
    // clears the flag and returns before queuing an Enter, so listeners hear neither.
    if (limboMode_) {
        p.limbo = true;
        limboKeys_.push_back(key);
        return;
    }
    // The event takes its own references to both colliders, because the pair is erased next and an
    // Exit is delivered without looking it up.
    events_.push_back({EventKind::Exit, p.trigger, key, p.a, p.b, {}});
    pairs_.erase(it);
}

void PhysicsWorld::FlushEvents() {
    if (stepping_ || events_.empty()) return;
    std::vector<Event> events;
    // Swapping leaves events_ empty, so anything queued by a callback goes there and does not
    // disturb the vector being walked.
    events.swap(events_);
    Deliver(events);
}

void PhysicsWorld::Deliver(std::vector<Event>& events) {
    // Triggers first, then collisions; within each, enters, stays, exits.
    static constexpr EventKind kOrder[] = {EventKind::Enter, EventKind::Stay, EventKind::Exit};
    // A count rather than a flag: if a callback leads to another delivery, the value stays above
    // zero until the outer one ends.
    ++delivering_;
    // Makes six passes over the list, keeping queue order within a pass. A queue of collision Exit
    // X, trigger Enter Y, collision Enter Z is delivered as Y, Z, X.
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
    // The second slot stays null when the body sits on the collider's own object, so its
    // components are not called twice.
    Ref<GameObject> objects[2] = {own->gameObject(), nullptr};
    if (Rigidbody2D* rb = own->attachedRigidbody(); rb && rb->gameObject() != own->gameObject())
        objects[1] = rb->gameObject();
    // Components are reached by index, and the size is read again on each turn, because a callback
    // may add or remove some. An inactive object ends only its own loop; the other object still
    // gets its turn.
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
    // An earlier callback in this delivery may have ended the pair, so a Stay looks it up again
    // and is dropped if it is gone. Enter and Exit rely on the references in the event.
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
        // Callbacks for the first side may have destroyed a collider before the second side is
        // told.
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
        // From the receiver's view, collider is the one it met and otherCollider is its own.
        col.collider = in;
        col.otherCollider = own.get();
        col.rigidbody = in->attachedRigidbody();
        col.otherRigidbody = own->attachedRigidbody();
        col.gameObject = col.rigidbody ? col.rigidbody->gameObject() : in->gameObject();
        col.transform = col.gameObject->transform();
        col.world_ = this;
        // Contact points are not gathered here. The world, key and side let contactCount() fetch
        // them through FillContacts() when a callback asks.
        col.pairKey_ = e.key;
        col.ownIsFirst_ = side == 0;
        if (e.kind == EventKind::Enter) {
            // Incoming minus own, from the velocities stored when the contact began, since the
            // solver may have changed them by now. If own moved at (2, 0) and incoming at (-3, 0),
            // the result is (-5, 0).
            const b2Vec2 rel =
                side == 0 ? e.snapshot.velocityB - e.snapshot.velocityA : e.snapshot.velocityA - e.snapshot.velocityB;
            col.relativeVelocity = FromB2(rel);
            // Points into the event, so it can be read only while that event lives.
            col.snapshot_ = &e.snapshot;
        } else {
            col.relativeVelocity = VelocityOf(in) - VelocityOf(own.get());
            // contactCount() gathers points only while count_ is negative; zero makes an Exit
            // report none.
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
    // Live contacts are preferred because they hold the solved impulses; the snapshot is a
    // fallback for a pair that has none left.
    if (it != pairs_.end() && !it->second.contacts.empty()) {
        for (b2Contact* k : it->second.contacts) {
            const b2Manifold* m = k->GetManifold();
            if (m->pointCount == 0) continue;
            b2WorldManifold wm;
            k->GetWorldManifold(&wm);
            // Contacts of one pair may list the fixtures in either order, so the side is worked
            // out for each contact.
            const bool ownIsA = ColliderOf(k->GetFixtureA()) == col.otherCollider;
            const b2Body* ownBody = (ownIsA ? k->GetFixtureA() : k->GetFixtureB())->GetBody();
            const b2Body* inBody = (ownIsA ? k->GetFixtureB() : k->GetFixtureA())->GetBody();
            // The limit covers the whole pair, not one contact; points beyond it are dropped.
            for (int i = 0; i < m->pointCount && col.count_ < Collision2D::kMaxContacts; ++i) {
                ContactPoint2D& p = col.contacts_[static_cast<size_t>(col.count_++)];
                fill(p);
                p.point = FromB2(wm.points[i]);
                // Box2D's normal runs from A to B. Negating it when own is A makes it point from
                // the incoming collider towards own.
                p.normal = FromB2(ownIsA ? -wm.normal : wm.normal);
                p.separation = wm.separations[i];
                p.normalImpulse = m->points[i].normalImpulse;
                p.tangentImpulse = m->points[i].tangentImpulse;
                // Taken at the contact point, so the bodies' spin counts, unlike in the
                // collision's own relativeVelocity.
                p.relativeVelocity = FromB2(inBody->GetLinearVelocityFromWorldPoint(wm.points[i]) -
                                            ownBody->GetLinearVelocityFromWorldPoint(wm.points[i]));
            }
        }
        return;
    }
    if (const auto* s = static_cast<const Snapshot*>(col.snapshot_)) {
        // The contact ended within the step it began: what it was when it began.
        const b2Vec2 normal = col.ownIsFirst_ ? -s->normal : s->normal;
        // The snapshot holds no impulses and one velocity per body, so its points share the same
        // relative velocity.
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
        // A Collision2D whose world is no longer the current one reports no points instead of
        // reading that world's pairs.
        if (world_ && world_ == PhysicsWorld::Current())
            world_->FillContacts(*this);
        else
            count_ = 0;
    }
    return count_;
}

const ContactPoint2D& Collision2D::GetContact(int i) const {
    // An index out of range returns this shared empty point, so the returned reference is valid
    // for any i. Calling contactCount() first makes sure the points are filled.
    static const ContactPoint2D kNone{};
    const int n = contactCount();
    return (i >= 0 && i < n) ? contacts_[static_cast<size_t>(i)] : kNone;
}

}  // namespace engine
