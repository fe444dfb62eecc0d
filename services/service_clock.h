// The clocks the device services read: the wall clock in UTC and a monotonic tick count. The
// desktop reads the record's wall clock (the system's, or where --now put it) and the system's
// tick count; tests install a clock they move by hand.
#pragma once

#include <cstdint>
#include <memory>

namespace zelvint {

class ServiceClock {
public:
    virtual ~ServiceClock() = default;
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t UtcNowMilliseconds() const = 0;
    // Milliseconds of a clock that never goes back (the system's tick count).
    virtual int64_t TickMilliseconds() const = 0;

    // The clock in use: the system's unless one was installed.
    static const ServiceClock& Current();
    // Installs a clock; null goes back to the system's.
    static void SetCurrent(std::shared_ptr<ServiceClock> clock);
};

class SystemServiceClock final : public ServiceClock {
public:
    int64_t UtcNowMilliseconds() const override;
    int64_t TickMilliseconds() const override;
};

}  // namespace zelvint
