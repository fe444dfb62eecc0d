// A shared ease-in-out curve and the extreme key values of a keyed curve.
#pragma once

#include "engine/core/animation_curve.h"

namespace zelvint {

struct AnimationCurveExtensions {
    // Keys (0, 0) and (1, 1), both with tangent 0: 3t² − 2t³ on [0, 1], 0 below, 1 above.
    static const engine::AnimationCurve& Smooth01();

    // The largest key value, starting from 0: no keys, or only negative ones, give 0.
    static float GetMax(const engine::AnimationCurve& curve);
    // The smallest key value, starting from the largest finite float (also the value for a
    // curve without keys). Only keys count, not the values between them.
    static float GetMin(const engine::AnimationCurve& curve);
};

}  // namespace zelvint
