/*
 * Supplies one shared easing curve and finds a curve's extreme values by scanning its keys once,
 * without evaluating the curve between them.
 */
#include "foundation/animation_curve_extensions.h"

#include <limits>

namespace zelvint {

const engine::AnimationCurve& AnimationCurveExtensions::Smooth01() {
    // Built on the first call; every later call returns a reference to this same object.
    static const engine::AnimationCurve curve({engine::Keyframe(0, 0, 0, 0), engine::Keyframe(1, 1, 0, 0)});
    return curve;
}

float AnimationCurveExtensions::GetMax(const engine::AnimationCurve& curve) {
    float max = 0.0f;
    for (const auto& k : curve.keys())
        if (k.value > max) max = k.value;
    return max;
}

float AnimationCurveExtensions::GetMin(const engine::AnimationCurve& curve) {
    float min = std::numeric_limits<float>::max();
    for (const auto& k : curve.keys())
        if (k.value < min) min = k.value;
    return min;
}

}  // namespace zelvint
