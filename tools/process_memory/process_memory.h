// How much memory this process holds, for the memory benchmark and the soak test.
#pragma once

namespace zelvint::process_memory {

// Resident set size now, and the highest it has been, in megabytes (2^20 bytes); 0 where the
// system does not tell (read from /proc/self/status).
double ResidentMegabytes();
double PeakResidentMegabytes();

// Bytes the program's allocations hold now, in megabytes: under the address sanitizer its own
// count (resident memory there also holds shadow and allocator caches), otherwise the C
// allocator's bytes in use.
double HeapMegabytes();
// Whether this build runs under the address sanitizer.
bool UnderAddressSanitizer();

}  // namespace zelvint::process_memory
