// The game's one pseudo-random generator. Every random decision goes through it so a seeded
// stage is rebuilt identically on every compiler and platform: no std:: distributions, no
// implementation-defined engines.
//
// Generator: xoshiro128** 1.1 (Blackman & Vigna, 2018), 128 bits of state, 32-bit output.
// Seeding from an integer: the seed is sign-extended to 64 bits and fed to SplitMix64; its first
// two outputs, low word first, fill the four state words (s0 = lo(a), s1 = hi(a), s2 = lo(b),
// s3 = hi(b)). SplitMix64 never yields an all-zero state from distinct outputs in practice, and
// the constructor guards against it anyway.
//
// Derived values:
//   NextUInt()     the raw 32-bit output
//   Next(n)        uniform integer in [0, n) by Lemire's multiply-and-reject (no modulo bias);
//                  0 for n <= 0
//   Next(a, b)     uniform integer in [a, b); a for b <= a
//   NextDouble()   uniform double in [0, 1): two outputs, (hi << 21 ^ lo >> 11) * 2^-53
//   NextFloat()    uniform float in [0, 1): (output >> 8) * 2^-24
//   Range(lo, hi)  float lo + (hi - lo) * NextFloat(), for random ranges in the game
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class Random {
public:
    // Seeded from the system clock (and a process-wide counter, so two generators made in the
    // same clock tick still differ).
    Random();
    // The same seed always yields the same sequence.
    explicit Random(int seed);
    explicit Random(int64_t seed);
    // Raw state, for known-answer checks; an all-zero state is replaced by the seed-0 state.
    static Random FromState(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3);

    uint32_t NextUInt();
    int Next(int n);
    int Next(int a, int b);
    double NextDouble();
    float NextFloat();
    float Range(float lo, float hi);

    std::array<uint32_t, 4> State() const { return state_; }

    // The process-wide generator, used where no generator is passed. Clock-seeded on first use;
    // Seed lets a run (or a test) make it repeatable.
    static Random& Shared();
    static void SeedShared(int seed);
    // Makes the clock-seeded generators repeatable from now on: each is seeded from this number
    // and a count of such generators (restarted here) instead of the clock, so a headless run
    // that must give the same result twice can have it.
    static void SeedClock(int64_t seed);

private:
    struct RawTag {};
    Random(RawTag, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3);
    void SeedFrom64(uint64_t seed);

    std::array<uint32_t, 4> state_{};
};

}  // namespace engine
