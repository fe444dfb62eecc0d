// How long a particle system's particles can live, read from its start-lifetime setting the way
// the particle timers need it: keyed curves by their largest key (without the multiplier).
#pragma once

#include <optional>

#include "engine/render/particle_system.h"

namespace zelvint::ParticleLifetime {

// Which constant of the two-constants form counts: the larger of both, or the upper one.
enum class TwoConstants { Larger, Upper };

// The largest start lifetime; nullopt for a mode these timers do not know.
std::optional<float> Largest(const engine::MinMaxCurve& lifetime, TwoConstants two);
// Only the constant forms count; curves give 0.
float LargestConstant(const engine::MinMaxCurve& lifetime);

}  // namespace zelvint::ParticleLifetime
