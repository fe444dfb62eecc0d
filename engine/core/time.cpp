/*
 * Supplies real time from a replaceable source or the steady clock, and puts the frame clocks back
 * to their start values.
 */
#include "engine/core/time.h"

#include <chrono>

namespace engine {
namespace {
const auto g_start = std::chrono::steady_clock::now();
std::function<double()>& Source() {
    static std::function<double()> s;
    return s;
}
}  // namespace

double Time::realtimeSinceStartupAsDouble() {
    // An empty source falls back to the steady clock, measured from g_start.
    if (Source()) return Source()();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }

void Time::SetRealtimeSource(std::function<double()> source) { Source() = std::move(source); }

// Leaves the real-time source and g_start alone, so real time does not restart.
void Time::Reset() {
    timeScale_ = 1;
    fixedDeltaTime_ = 0.02f;
    maximumDeltaTime_ = 1.0f / 3.0f;
    deltaTime_ = unscaledDeltaTime_ = smoothDeltaTime_ = 0;
    time_ = unscaledTime_ = fixedTime_ = 0;
    frameCount_ = 0;
    inFixedStep_ = false;
}

}  // namespace engine
