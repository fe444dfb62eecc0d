/*
 * Gives callers one process-wide clock, replaceable through SetCurrent.
 */
#include "services/service_clock.h"

#include <atomic>
#include <chrono>

namespace zelvint {

namespace {
// A local static is built on first use, whatever the order of static initialisation elsewhere.
std::shared_ptr<ServiceClock>& Installed() {
    static std::shared_ptr<ServiceClock> clock;
    return clock;
}
}  // namespace

int64_t SystemServiceClock::UtcNowMilliseconds() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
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
