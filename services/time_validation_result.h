// Outcome of comparing the device clock with network time. The member names reach analytics and
// the run report as text.
#pragma once

#include <string_view>

namespace zelvint {

enum class TimeValidationResult {
    Success = 0,                  // the clocks differ by at most the boundary
    OffLine = 1,                  // no network when the check began
    TimeOut = 2,                  // no server answered
    HardwareTimeShiftFaster = 3,  // the device clock is behind network time
    HardwareTimeShiftLater = 4,   // the device clock is ahead of network time
};

constexpr std::string_view ToString(TimeValidationResult result) {
    switch (result) {
        case TimeValidationResult::Success: return "Success";
        case TimeValidationResult::OffLine: return "OffLine";
        case TimeValidationResult::TimeOut: return "TimeOut";
        case TimeValidationResult::HardwareTimeShiftFaster: return "HardwareTimeShiftFaster";
        case TimeValidationResult::HardwareTimeShiftLater: return "HardwareTimeShiftLater";
    }
    return "Unknown";
}

}  // namespace zelvint
