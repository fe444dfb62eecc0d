/*
 * Both readings scan the status text afresh on each call, so nothing is cached between them.
 */
#include "game/autoplay/process_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace zelvint::autoplay {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in megabytes.
double StatusMegabytes(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // Searching back from position 0 tests only the line's start; the colon rules out longer
        // names.
        if (line.rfind(name + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        double kb = 0;
        fields >> kb;
        return kb / 1024.0;
    }
    // Also reached when the file cannot be opened.
    return 0;
}

}  // namespace

double ResidentMegabytes() { return StatusMegabytes("VmRSS"); }
double PeakResidentMegabytes() { return StatusMegabytes("VmHWM"); }

}  // namespace zelvint::autoplay
