// What the particle system's files share; not part of the engine's interface.
#pragma once

#include <cstdint>

namespace engine::particle_internal {

// A stable 0..1 value per particle and purpose, so "random between two curves" stays the same
// random all its life.
inline float Hash01(uint32_t seed, uint32_t salt) {
    uint32_t x = seed ^ (salt * 0x9E3779B9u);
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

}  // namespace engine::particle_internal
