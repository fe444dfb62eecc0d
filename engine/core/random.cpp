/*
 * Expands a 64-bit seed into the four-word state and advances that state once per 32-bit output,
 * from which the integer, double and float draws are derived. Generators made without a seed mix
 * the clock, or the number that replaces it, with a shared counter. Since every draw moves the
 * state, adding, dropping or reordering draws changes all later results of a seeded generator.
 */
#include "engine/core/random.h"

#include <atomic>
#include <chrono>

namespace engine {

namespace {

// k must stay within 1 to 31: with 0 the right shift would be by 32 bits, which is undefined.
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::atomic<uint64_t> counter{0};
// Set by SeedClock: stands in for the clock from then on.
std::atomic<bool> clockReplaced{false};
std::atomic<uint64_t> clockReplacement{0};

uint64_t ClockSeed() {
    const auto now = clockReplaced.load(std::memory_order_relaxed)
                         ? static_cast<long long>(clockReplacement.load(std::memory_order_relaxed))
                         : std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The atomic increment gives each caller its own n, so equal clock readings still lead to
    // different seeds.
    const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    uint64_t mix = static_cast<uint64_t>(now) ^ (n * 0xD1B54A32D192ED03ull);
    return SplitMix64(mix);
}

}  // namespace

Random::Random() { SeedFrom64(ClockSeed()); }

// Generators that already exist keep their state, Shared() included if it has been used before
// this call.
void Random::SeedClock(int64_t seed) {
    clockReplacement.store(static_cast<uint64_t>(seed), std::memory_order_relaxed);
    clockReplaced.store(true, std::memory_order_relaxed);
    counter.store(0, std::memory_order_relaxed);
}

Random::Random(int seed) : Random(static_cast<int64_t>(seed)) {}

Random::Random(int64_t seed) { SeedFrom64(static_cast<uint64_t>(seed)); }

Random::Random(RawTag, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3) {
    state_ = {s0, s1, s2, s3};
    // Zero is a fixed point of the step in NextUInt(): shifts, xors and rotations of zero words
    // would give 0 forever.
    if ((s0 | s1 | s2 | s3) == 0) SeedFrom64(0);
}

Random Random::FromState(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3) {
    return Random(RawTag{}, s0, s1, s2, s3);
}

void Random::SeedFrom64(uint64_t seed) {
    uint64_t x = seed;
    const uint64_t a = SplitMix64(x);
    const uint64_t b = SplitMix64(x);
    state_ = {static_cast<uint32_t>(a), static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(b),
              static_cast<uint32_t>(b >> 32)};
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
}

uint32_t Random::NextUInt() {
    auto& s = state_;
    // The output comes from s[1] before the state moves, so this line must stay ahead of the
    // updates.
    const uint32_t result = Rotl(s[1] * 5u, 7) * 9u;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

namespace {

// Uniform in [0, r) for r >= 1.
template <class Gen>
uint32_t Bounded(Gen&& next, uint32_t r) {
    // Lemire's multiply-and-reject: unbiased, one multiply in the common case.
    uint64_t m = static_cast<uint64_t>(next()) * r;
    uint32_t low = static_cast<uint32_t>(m);
    // The threshold is 2^32 mod r and so below r, which lets the division be skipped when low >=
    // r. For r = 6 it is 4, and draws whose low word is 0 to 3 are repeated.
    if (low < r) {
        const uint32_t threshold = static_cast<uint32_t>(-r) % r;
        while (low < threshold) {
            m = static_cast<uint64_t>(next()) * r;
            low = static_cast<uint32_t>(m);
        }
    }
    return m >> 32;
}

}  // namespace

int Random::Next(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(Bounded([this] { return NextUInt(); }, static_cast<uint32_t>(n)));
}

int Random::Next(int a, int b) {
    // An empty range returns without a draw, so the state does not advance.
    if (b <= a) return a;
    // b - a fits in 32 bits for any two ints.
    const auto range = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    // Next(-3, 4) has range 7, so an offset of 0 to 6 gives -3 to 3.
    return static_cast<int>(static_cast<int64_t>(a) +
                            static_cast<int64_t>(Bounded([this] { return NextUInt(); }, range)));
}

double Random::NextDouble() {
    const uint64_t hi = NextUInt();
    const uint64_t lo = NextUInt();
    // hi fills bits 21 to 52 and the top 21 bits of lo fill bits 0 to 20, so the xor joins them
    // without overlap into 53 bits.
    return static_cast<double>((hi << 21) ^ (lo >> 11)) * 0x1.0p-53;
}

// A float holds 24 bits exactly; converting all 32 could round up to 1.0.
float Random::NextFloat() { return static_cast<float>(NextUInt() >> 8) * 0x1.0p-24f; }

float Random::Range(float lo, float hi) { return lo + (hi - lo) * NextFloat(); }

Random& Random::Shared() {
    static Random shared;
    return shared;
}

void Random::SeedShared(int seed) { Shared() = Random(seed); }

}  // namespace engine
