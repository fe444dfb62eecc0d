// 2D vector helpers, including the signed angle the aiming arrow and the throw's spin use.
#pragma once

#include "engine/core/math.h"

namespace zelvint {

class Vector2Extensions {
public:
    static constexpr engine::Vector2 SetX(engine::Vector2 v, float f) { return {f, v.y}; }
    static constexpr engine::Vector2 SetY(engine::Vector2 v, float f) { return {v.x, f}; }

    // The signed angle in degrees from targetVector to vector, counter-clockwise positive, in
    // (−180, 180]; its negative turns vector onto targetVector. (0, 1) against (1, 0) is 90.
    static float TargetAngle(engine::Vector2 vector, engine::Vector2 targetVector);

    // TargetAngle of forward and targetPosition − position: setting an object's z rotation to
    // the negative of it points its forward axis (unrotated frame) from position to the target.
    static float ForwardToTargetPositionAngle(engine::Vector2 position, engine::Vector2 forward,
                                              engine::Vector2 targetPosition);
};

}  // namespace zelvint
