// 3D vector helpers.
#pragma once

#include "engine/core/math.h"

namespace zelvint {

class Vector3Extensions {
public:
    static constexpr engine::Vector2 ToVector2(engine::Vector3 v) { return {v.x, v.y}; }
    static constexpr engine::Vector3 SetX(engine::Vector3 v, float f) { return {f, v.y, v.z}; }
    static constexpr engine::Vector3 SetY(engine::Vector3 v, float f) { return {v.x, f, v.z}; }
    static constexpr engine::Vector3 SetZ(engine::Vector3 v, float f) { return {v.x, v.y, f}; }
    // The squared length, for comparing distances without a square root.
    static constexpr float MagnitudeNotSqrt(engine::Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
};

}  // namespace zelvint
