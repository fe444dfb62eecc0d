/*
 * Reduces a start-lifetime setting, whether constants or keyed curves, to the single longest
 * value.
 */
#include "presentation/particle_lifetime.h"

#include <algorithm>

#include "foundation/animation_curve_extensions.h"

namespace zelvint::ParticleLifetime {

using Mode = engine::ParticleSystemCurveMode;

std::optional<float> Largest(const engine::MinMaxCurve& c, TwoConstants two) {
    switch (c.mode) {
        case Mode::Constant: return c.constant;
        case Mode::Curve: return AnimationCurveExtensions::GetMax(c.curve);
        case Mode::TwoCurves:
            return std::max(AnimationCurveExtensions::GetMax(c.curveMin), AnimationCurveExtensions::GetMax(c.curveMax));
        case Mode::TwoConstants:
            // With constantMin 3 and constantMax 1, Larger gives 3 and Upper gives 1.
            return two == TwoConstants::Upper ? c.constantMax : std::max(c.constantMin, c.constantMax);
    }
    // Reached when the mode matches none of the cases.
    return std::nullopt;
}

float LargestConstant(const engine::MinMaxCurve& c) {
    switch (c.mode) {
        case Mode::Constant: return c.constant;
        case Mode::TwoConstants: return std::max(c.constantMin, c.constantMax);
        // Both curve modes end here, so 0 can also mean that the lifetime is not constant.
        default: return 0.0f;
    }
}

}  // namespace zelvint::ParticleLifetime
