#include "services/service_clock.h"

#include <atomic>
#include <chrono>

#include "data/game_data.h"

namespace zelvint {

namespace {
// A local static is built on first use, whatever the order of static initialisation elsewhere.
std::shared_ptr<ServiceClock>& Installed() {
    static std::shared_ptr<ServiceClock> clock;
    return clock;
}
}  // namespace

int64_t SystemServiceClock::UtcNowMilliseconds() const {
    // The record's wall clock: --now moves it, and the clock check and the reminders must judge
    // by the same time the play days and play times do.
    const int64_t ticks = (record_time::Now() & record_time::kTicksMask) - record_time::kUnixEpochTicks;
    constexpr int64_t kTicksPerMillisecond = record_time::kTicksPerSecond / 1000;
    return ticks / kTicksPerMillisecond - (ticks % kTicksPerMillisecond < 0 ? 1 : 0);
}

int64_t SystemServiceClock::TickMilliseconds() const {
    using namespace std::chrono;
    // The starting point is arbitrary, so only differences between ticks mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Do not keep the reference across SetCurrent, which may destroy the installed clock.
const ServiceClock& ServiceClock::Current() {
    static const SystemServiceClock system;
    const auto& installed = Installed();
    return installed ? *installed : static_cast<const ServiceClock&>(system);
}

void ServiceClock::SetCurrent(std::shared_ptr<ServiceClock> clock) { Installed() = std::move(clock); }

}  // namespace zelvint
