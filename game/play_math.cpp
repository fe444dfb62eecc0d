/*
 * Holds stateless formulas for throwing, hopping, camera following, clock hands and hinges.
 * Results depend on the arguments alone, so callers keep any progress or previous position
 * themselves.
 */
#include "game/play_math.h"

#include <algorithm>
#include <cmath>

namespace zelvint::PlayMath {

using engine::Vector2;

// With min 1 and max 4, a drag of (0, 2) gives (0, 0.5) and one of (0, 6) gives (0, 1). A drag of
// exactly min still jumps.
std::optional<Vector2> JumpVector(Vector2 drag, float jumpDistanceMin, float jumpDistanceMax) {
    const float length = drag.magnitude();
    if (length < jumpDistanceMin) return std::nullopt;
    if (length <= jumpDistanceMax) return drag.normalized() * (length / jumpDistanceMax);
    return drag.normalized();
}

float ArrowScale(float dragLength, float jumpDistanceMax, float uiPower) {
    return dragLength <= jumpDistanceMax ? std::fabs(dragLength * uiPower) : jumpDistanceMax * uiPower;
}

float JointVelocityFactor(int i, int n, bool isHead) {
    const float fn = static_cast<float>(n);
    return isHead ? static_cast<float>(n - i) / fn + 0.2f : static_cast<float>(i + 1) / fn + 0.2f;
}

Vector2 HopApex(Vector2 from, Vector2 to, float height) {
    return {from.x + (to.x - from.x) * 0.5f, std::max(from.y, to.y) + height};
}

// Height eases out while x moves evenly: at t = 0.5, e is 0.75. HopDown mirrors this with t * t,
// so vertical speed is zero on both sides of the apex and the halves join smoothly.
Vector2 HopUp(Vector2 from, Vector2 apex, float t) {
    const float e = 1.0f - (t - 1.0f) * (t - 1.0f);
    return {engine::Mathf::Lerp(from.x, apex.x, t), engine::Mathf::Lerp(from.y, apex.y, e)};
}

Vector2 HopDown(Vector2 apex, Vector2 to, float t) {
    return {engine::Mathf::Lerp(apex.x, to.x, t), engine::Mathf::Lerp(apex.y, to.y, t * t)};
}

// With diffX 3, centerSize 1 and the target at 0, a rig between 2 and 4 stays put; one at 5 moves
// to 4, the near edge, not to the middle.
float FollowX(float rigX, float targetX, float diffX, float centerSize) {
    const float o = rigX - targetX;
    if (o >= diffX + centerSize) return targetX + centerSize + diffX;
    if (o <= diffX - centerSize) return targetX - centerSize + diffX;
    return rigX;
}

// Angles are negative for clockwise turns. 15:30:30 gives hour -105, minute -183 and second -180;
// the hour hand ignores seconds.
ClockAngles ClockHandAngles(int hour, int minute, int second) {
    ClockAngles a;
    a.hour = -static_cast<float>(hour % 12) * 30.0f - static_cast<float>(minute) * 0.5f;
    a.minute = -static_cast<float>(minute) * 6.0f - static_cast<float>(second) * 0.1f;
    a.second = -static_cast<float>(second) * 6.0f;
    return a;
}

float SpringHingeTorque(float jointAngle, float lowerLimit, float upperLimit, float jumpBackForce) {
    if (jointAngle > upperLimit) return jumpBackForce * (jointAngle - upperLimit) * 0.5f;
    if (jointAngle < lowerLimit) return jumpBackForce * (jointAngle - lowerLimit) * 0.5f;
    return 0.0f;
}

}  // namespace zelvint::PlayMath
