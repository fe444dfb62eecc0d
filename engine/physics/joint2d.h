// 2D joints between the Rigidbody2D on the joint's object and a connected body (or a fixed point
// in the world when there is none).
//
// A joint holds while it is enabled on an active object and both bodies take part in physics.
// Its pose is captured when it is made (activated, or its body, connected body or anchors
// changed): with autoConfigureConnectedAnchor the connected anchor of a fixed or hinge joint is
// the world point of `anchor` at that moment (that of a spring or distance joint is the connected
// body's origin), and the reference angle is the bodies' relative angle then, so a joint
// made between two bodies holds them exactly where they are. A connected body that is destroyed
// leaves the joint holding to the world where that body was.
#pragma once

#include "engine/core/object.h"

class b2Joint;

namespace engine {

class Rigidbody2D;
class PhysicsWorld;

// Hinge limits in degrees, against the reference angle.
struct JointAngleLimits2D {
    float min = 0;
    float max = 359;
};

struct JointMotor2D {
    float motorSpeed = 0;  // degrees per second
    float maxMotorTorque = 10000;
};

enum class JointLimitState2D { Inactive = 0, LowerLimit = 1, UpperLimit = 2, EqualLimits = 3 };

class Joint2D : public Behaviour {
public:
    // The Rigidbody2D on this object.
    Rigidbody2D* attachedRigidbody() const;
    Rigidbody2D* connectedBody() const { return connectedBody_.get(); }
    void SetConnectedBody(Rigidbody2D* body);
    // Whether the two joined bodies still collide with each other (off by default).
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool e);

    // Force and torque the joint applied in the last step.
    Vector2 reactionForce() const;
    float reactionTorque() const;
    // True while the Box2D joint exists.
    bool isHolding() const { return joint_ != nullptr; }

    void OnEngineActivate() override;
    void OnEngineDeactivate() override;

    // Field access for scene files (the reflection registry sets the members directly).
    static Ref<Rigidbody2D> Joint2D::*ConnectedBodyMember() { return &Joint2D::connectedBody_; }

protected:
    Joint2D() = default;
    // The pose must be captured again (a setting that defines the rest pose changed).
    void Reconfigure();
    // Only a tuning value changed; the captured pose stays.
    void Retune();

    Ref<Rigidbody2D> connectedBody_;
    bool enableCollision_ = false;
    b2Joint* joint_ = nullptr;  // owned by PhysicsWorld

private:
    friend class PhysicsWorld;
    bool registered_ = false;
    bool captured_ = false;      // anchor/reference pose captured for the current configuration
    bool hadConnected_ = false;  // captured against a body (not the world)
    bool warnedNoBody_ = false;
    Vector2 lostConnectedWorld_{};  // where the connected anchor was when its body went away
    bool lostConnected_ = false;
};

class AnchoredJoint2D : public Joint2D {
public:
    Vector2 anchor() const { return anchor_; }  // in this body's space
    void SetAnchor(Vector2 a);
    // In the connected body's space, or world space without a connected body.
    Vector2 connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(Vector2 a);
    bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
    void SetAutoConfigureConnectedAnchor(bool a);

protected:
    AnchoredJoint2D() = default;
    friend class PhysicsWorld;
    Vector2 anchor_{};
    Vector2 connectedAnchor_{};
    bool autoConfigure_ = true;
};

// Welds the two bodies at their relative pose. Frequency 0 holds as stiffly as the solver allows;
// otherwise the weld is a spring of that frequency (Hz) and damping ratio.
class FixedJoint2D : public AnchoredJoint2D {
public:
    float frequency() const { return frequency_; }
    void SetFrequency(float hz);
    float dampingRatio() const { return dampingRatio_; }
    void SetDampingRatio(float r);
    float referenceAngle() const { return referenceAngle_; }  // degrees, captured

private:
    friend class PhysicsWorld;
    float frequency_ = 0;
    float dampingRatio_ = 0;
    float referenceAngle_ = 0;
};

// A pin. jointAngle is the connected body's rotation minus this body's, minus the reference angle
// captured when the joint was made (degrees, not wrapped); the limits bound it. A positive torque
// on this body therefore lowers the angle, a positive torque on the connected body raises it.
// The motor drives the angle's speed towards motorSpeed.
class HingeJoint2D : public AnchoredJoint2D {
public:
    bool useLimits() const { return useLimits_; }
    void SetUseLimits(bool u);
    JointAngleLimits2D limits() const { return limits_; }
    void SetLimits(JointAngleLimits2D l);
    bool useMotor() const { return useMotor_; }
    void SetUseMotor(bool u);
    JointMotor2D motor() const { return motor_; }
    void SetMotor(JointMotor2D m);

    float referenceAngle() const { return referenceAngle_; }  // degrees, captured
    float jointAngle() const;                                 // degrees
    float jointSpeed() const;                                 // degrees per second
    JointLimitState2D limitState() const;
    float GetMotorTorque(float timeStep) const;

private:
    friend class PhysicsWorld;
    bool useLimits_ = false;
    JointAngleLimits2D limits_{};
    bool useMotor_ = false;
    JointMotor2D motor_{};
    float referenceAngle_ = 0;
};

// A spring between the two anchors with rest length `distance` (taken from the bodies' distance
// when the joint is made, with autoConfigureDistance). Frequency 0 makes it a rigid rod.
class SpringJoint2D : public AnchoredJoint2D {
public:
    float distance() const { return distance_; }
    void SetDistance(float d);
    bool autoConfigureDistance() const { return autoDistance_; }
    void SetAutoConfigureDistance(bool a);
    float frequency() const { return frequency_; }
    void SetFrequency(float hz);
    float dampingRatio() const { return dampingRatio_; }
    void SetDampingRatio(float r);

private:
    friend class PhysicsWorld;
    float distance_ = 1;
    bool autoDistance_ = true;
    float frequency_ = 10;
    float dampingRatio_ = 0;
};

// Keeps the anchors `distance` apart; with maxDistanceOnly they may come closer (a rope).
class DistanceJoint2D : public AnchoredJoint2D {
public:
    float distance() const { return distance_; }
    void SetDistance(float d);
    bool autoConfigureDistance() const { return autoDistance_; }
    void SetAutoConfigureDistance(bool a);
    bool maxDistanceOnly() const { return maxDistanceOnly_; }
    void SetMaxDistanceOnly(bool m);

private:
    friend class PhysicsWorld;
    float distance_ = 1;
    bool autoDistance_ = true;
    bool maxDistanceOnly_ = false;
};

}  // namespace engine
