// The numbers of the play rules, kept apart from the components so they read as one place:
// the drag's jump vector and arrow length, the throw's velocity ramp, the goal hop, the camera
// rig's dead zone, the clock's hands and the springy hinge.
#pragma once

#include <optional>

#include "engine/core/math.h"

namespace zelvint::PlayMath {

// The jump for a drag d (world units): none below min; otherwise its direction with length
// |d| / max, at most 1.
std::optional<engine::Vector2> JumpVector(engine::Vector2 drag, float jumpDistanceMin, float jumpDistanceMax);

// The arrow's local y scale for a drag of that length.
float ArrowScale(float dragLength, float jumpDistanceMax, float uiPower);

// Factor of the throw velocity for joint i of n: the free end gets 1.2, the stuck end 1/n + 0.2.
float JointVelocityFactor(int i, int n, bool isHead);

// The goal hop: apex above the higher end, rising phase and falling phase at progress t.
engine::Vector2 HopApex(engine::Vector2 from, engine::Vector2 to, float height);
engine::Vector2 HopUp(engine::Vector2 from, engine::Vector2 apex, float t);
engine::Vector2 HopDown(engine::Vector2 apex, engine::Vector2 to, float t);

// The camera rig's x after following a target: a dead zone of ±centerSize around diffX.
float FollowX(float rigX, float targetX, float diffX, float centerSize);

struct ClockAngles {
    float hour = 0, minute = 0, second = 0;
};
ClockAngles ClockHandAngles(int hour, int minute, int second);

// The torque that pushes a hinge bent past its limits back (0 inside them).
float SpringHingeTorque(float jointAngle, float lowerLimit, float upperLimit, float jumpBackForce);

}  // namespace zelvint::PlayMath
