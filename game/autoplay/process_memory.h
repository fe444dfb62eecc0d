// How much memory this process holds, for the memory benchmark and the soak test.
#pragma once

namespace zelvint::autoplay {

// Resident set size now, and the highest it has been, in megabytes (2^20 bytes); 0 where the
// system does not tell (read from /proc/self/status).
double ResidentMegabytes();
double PeakResidentMegabytes();

}  // namespace zelvint::autoplay
