// The world's joints: building them on Box2D's bodies once both ends have one, retuning them
// as their settings change, and losing them with a body.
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

// ---- Joints -------------------------------------------------------------------------------
void PhysicsWorld::AddJoint(Joint2D* j) {
    if (j->registered_) return;
    // Registration is separate from having a Box2D joint. A joint whose bodies are not ready stays
    // in joints_ and can be built by a later TryBuildJoint().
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
    // Without recapture, the stored anchor and reference angle are used again, so the new Box2D
    // joint pulls the bodies back to the old rest pose.
    if (recapture) j->captured_ = false;
    TryBuildJoint(j);
}

void PhysicsWorld::OnJointGone(b2Joint* bj) {
    // Drops the pointer so that RemoveJoint() and RebuildJoint() do not destroy the Box2D joint a
    // second time. The joint stays registered.
    if (auto* j = reinterpret_cast<Joint2D*>(bj->GetUserData().pointer)) j->joint_ = nullptr;
}

void PhysicsWorld::DestroyJointsOf(b2Body* body, Rigidbody2D*) {
    for (Joint2D* j : joints_) {
        b2Joint* bj = j->joint_;
        if (!bj || (bj->GetBodyA() != body && bj->GetBodyB() != body)) continue;
        // Body B is the connected side, as set in TryBuildJoint(). Its anchor has to be read
        // before the Box2D joint is destroyed below.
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
    // With the connected body unrotated at (3, 0) and this anchor at world (1, 0), a hinge gets
    // connected anchor (-2, 0), while a spring gets (0, 0) and, with automatic distance, length 2.
    // Against the ground a spring is also attached at its own anchor, so its gap is 0.
    const bool lengthJoint = dynamic_cast<SpringJoint2D*>(j) || dynamic_cast<DistanceJoint2D*>(j);
    if (aj->autoConfigure_)
        // A pin or weld holds the anchor where it is; a spring or rod reaches to the connected
        // body's origin (its own length comes from that gap).
        aj->connectedAnchor_ = lengthJoint && b != ground_ ? Vector2{} : FromB2(b->GetLocalPoint(worldA));
    else if (b == ground_ && j->lostConnected_)
        aj->connectedAnchor_ = j->lostConnectedWorld_;
    // Connected minus own, in degrees and not wrapped: bodies at 50 and 30 give 20.
    const float reference = (b->GetAngle() - a->GetAngle()) * kDeg;
    if (auto* f = dynamic_cast<FixedJoint2D*>(j)) f->referenceAngle_ = reference;
    if (auto* h = dynamic_cast<HingeJoint2D*>(j)) h->referenceAngle_ = reference;
    // Needs the connected anchor settled above; measured earlier, it would use the old one.
    const float gap = b2Distance(worldA, b->GetWorldPoint(ToB2(aj->connectedAnchor_)));
    if (auto* s = dynamic_cast<SpringJoint2D*>(j); s && s->autoDistance_) s->distance_ = gap;
    if (auto* d = dynamic_cast<DistanceJoint2D*>(j); d && d->autoDistance_) d->distance_ = gap;
    j->captured_ = true;
    // Lets TryBuildJoint() notice later that a joint captured against a body has lost it and must
    // be captured again.
    j->hadConnected_ = b != ground_;
    j->lostConnected_ = false;
}

void PhysicsWorld::TryBuildJoint(Joint2D* j) {
    // Calling this repeatedly does no harm: a joint that is built or not registered is left alone,
    // and one with a missing body stays unbuilt until another call.
    if (!j->registered_ || j->joint_) return;
    Rigidbody2D* rb = j->attachedRigidbody();
    if (!rb) {
        // One flag serves both warnings, so repeated attempts do not fill the log.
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
    // Poses must be current before CaptureJoint() reads them, or the joint would hold the bodies
    // where they were before game code moved them.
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
        // OnJointGone() finds its way back to the Joint2D through this pointer.
        d.userData.pointer = reinterpret_cast<uintptr_t>(j);
        j->joint_ = world_->CreateJoint(&d);
    };
    if (auto* f = dynamic_cast<FixedJoint2D*>(j)) {
        b2WeldJointDef d;
        d.referenceAngle = f->referenceAngle_ * kRad;
        // At frequency 0 the stiffness stays 0, which Box2D treats as a rigid weld.
        if (f->frequency_ > 0)
            b2AngularStiffness(d.stiffness, d.damping, f->frequency_, std::max(0.0f, f->dampingRatio_), a, other);
        create(d);
    } else if (auto* h = dynamic_cast<HingeJoint2D*>(j)) {
        b2RevoluteJointDef d;
        d.referenceAngle = h->referenceAngle_ * kRad;
        d.enableLimit = h->useLimits_;
        // Limits given in reverse are sorted, so 90 and -45 become -45 to 90.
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
    // Going from a rod of 2 to a rod of 5, setting the minimum first would clamp it to the old
    // maximum of 2. Opening to 0, then raising the maximum to 5, lets the minimum reach 5.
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
        // Nothing to adjust yet; if the build succeeds, it reads the new settings itself.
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
        // Box2D does not allow lengths below b2_linearSlop, so a distance of 0 is raised to it.
        // With distance 2, a spring may range from 0 to kFreeLength and rests at 2; at frequency 0
        // both bounds are 2.
        const float len = std::max(s->distance_, b2_linearSlop);
        float k = 0, c = 0;
        if (s->frequency_ > 0) b2LinearStiffness(k, c, s->frequency_, std::max(0.0f, s->dampingRatio_), a, b);
        // A spring is free to stretch and squeeze around its rest length; without a frequency
        // it is a rod.
        SetLengths(static_cast<b2DistanceJoint*>(bj), s->frequency_ > 0 ? 0 : len, len,
                   s->frequency_ > 0 ? kFreeLength : len, k, c);
    } else if (auto* dj = dynamic_cast<DistanceJoint2D*>(j)) {
        const float len = std::max(dj->distance_, b2_linearSlop);
        // Zero stiffness leaves just the bounds at work: with distance 3 a rope may range from 0
        // to 3, and a rod is held at 3.
        SetLengths(static_cast<b2DistanceJoint*>(bj), dj->maxDistanceOnly_ ? 0 : len, len, len, 0, 0);
    }
    // Box2D does not solve sleeping bodies, so without this a new motor speed or length would go
    // unnoticed until something else woke them.
    a->SetAwake(true);
    b->SetAwake(true);
}

}  // namespace engine
