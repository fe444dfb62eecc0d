// Temporary files and folders of the tests carry the process id, so two test runs side by side
// (two clones, the soak beside the quick run) never share one.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

// <temp>/<stem>_<pid><extension>, e.g. TempPath("zelvint_svg_test") or
// TempPath("zelvint_render_capture", ".png").
inline std::filesystem::path TempPath(const std::string& stem, const std::string& extension = "") {
    return std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + extension);
}

}  // namespace testsupport
