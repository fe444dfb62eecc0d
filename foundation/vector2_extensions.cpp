/*
 * Computes signed angles between 2D directions; the position variant first turns two points into a
 * direction.
 */
#include "foundation/vector2_extensions.h"

#include <cmath>

namespace zelvint {

float Vector2Extensions::TargetAngle(engine::Vector2 vector, engine::Vector2 targetVector) {
    const engine::Vector2 a = vector.normalized();
    const engine::Vector2 b = targetVector.normalized();
    // The arguments are the cross and dot products: a = (0, 1) and b = (1, 0) give atan2(1, 0),
    // which is 90 degrees.
    return std::atan2(b.x * a.y - b.y * a.x, b.x * a.x + b.y * a.y) * engine::Mathf::Rad2Deg;
}

float Vector2Extensions::ForwardToTargetPositionAngle(engine::Vector2 position, engine::Vector2 forward,
                                                      engine::Vector2 targetPosition) {
    return TargetAngle(forward, targetPosition - position);
}

}  // namespace zelvint
