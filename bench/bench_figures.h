// Reporting of benchmark figures to scripts/run-bench.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// Appends one figure line to the file named by ZELVINT_BENCH_FIGURES (and to stdout).
// unit: "ms" | "ns" | "ratio" | "MB" | "count"; better: "lower" | "higher".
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

}  // namespace bench
