#include "tools/process_memory/process_memory.h"

#include <malloc.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

// Present only when the address sanitizer's runtime is linked in.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace zelvint::process_memory {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in megabytes.
double StatusMegabytes(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        double kb = 0;
        fields >> kb;
        return kb / 1024.0;
    }
    return 0;
}

}  // namespace

double ResidentMegabytes() { return StatusMegabytes("VmRSS"); }
double PeakResidentMegabytes() { return StatusMegabytes("VmHWM"); }

bool UnderAddressSanitizer() { return __sanitizer_get_current_allocated_bytes != nullptr; }

double HeapMegabytes() {
    if (UnderAddressSanitizer())
        return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#ifdef __EMSCRIPTEN__  // the page's C library has the older call, whose counts fit its 32 bits
    return static_cast<double>(mallinfo().uordblks) / (1024.0 * 1024.0);
#else
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
#endif
}

}  // namespace zelvint::process_memory
