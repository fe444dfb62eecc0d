// Reporting of benchmark figures to scripts/run-bench.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// Appends one figure line to the file named by ZELVINT_BENCH_FIGURES (and to stdout).
// unit: "ms" | "ns" | "s" | "ratio" | "MB" | "count" | "stages/s" | "units" (world units);
// better: "lower" | "higher".
inline void ReportFigure(const std::string& name, double value, double target, const char* unit,
                         const char* better = "lower") {
    std::printf("FIGURE %s %.6g %.6g %s %s\n", name.c_str(), value, target, unit, better);
    if (const char* path = std::getenv("ZELVINT_BENCH_FIGURES")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "FIGURE %s %.6g %.6g %s %s\n", name.c_str(), value, target, unit, better);
            std::fclose(f);
        }
    }
}

// The median over `runs` of the cost of `reps` calls of f, in nanoseconds per call.
template <class F>
double MedianNsPerCall(int runs, int reps, F&& f) {
    std::vector<double> ns;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) f();
        const auto t1 = std::chrono::steady_clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / reps);
    }
    std::nth_element(ns.begin(), ns.begin() + static_cast<long>(ns.size() / 2), ns.end());
    return ns[ns.size() / 2];
}

}  // namespace bench
