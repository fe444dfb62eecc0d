// A clock the test moves by hand.
#pragma once

#include <atomic>

#include "services/service_clock.h"

namespace servicestest {

class FakeServiceClock final : public zelvint::ServiceClock {
public:
    int64_t UtcNowMilliseconds() const override { return utc.load(); }
    int64_t TickMilliseconds() const override { return tick.load(); }
    std::atomic<int64_t> utc{0};
    std::atomic<int64_t> tick{1000};
};

}  // namespace servicestest
