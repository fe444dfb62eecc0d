// Temporary files and folders of the tests carry the process id, so two test runs side by side
// (two clones, the soak beside the quick run) never share one, and they go when the test ends, so
// a run leaves nothing in the temporary folder. Pictures a test writes for a person to look at are
// not temporary: they go to the build folder (LookPath), where the next run overwrites them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace testsupport {

// <temp>/<stem>_<pid><extension>, e.g. TempPath("zelvint_svg_test") or
// TempPath("zelvint_render_capture", ".png").
inline std::filesystem::path TempPath(const std::string& stem, const std::string& extension = "") {
    return std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + extension);
}

// <temp>/<stem>_<pid>_<suite>_<test> for the test that runs now. The '/' of parameterised names
// ("Modes/ScriptedAds", "EachMode/2") is replaced, so the name is one entry of the temporary folder
// and not a folder inside one that nobody removes.
inline std::filesystem::path TestTempPath(const std::string& stem) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = stem + "_" + std::to_string(::getpid());
    if (info) name += std::string("_") + info->test_suite_name() + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return std::filesystem::temp_directory_path() / name;
}

// A folder that is there and empty from its making, and is removed with all it holds when it
// goes: at the end of the test, also one that stopped at a failed assertion.
class TempFolder {
public:
    explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) { Renew(); }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empties it again (a new player's folder for the next case of a table).
    void Renew() const {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

#ifdef ZELVINT_BINARY_DIR
// <build>/looks/<name>.png: a picture a test writes for a person to look at afterwards.
inline std::filesystem::path LookPath(const std::string& name) {
    const auto folder = std::filesystem::path(ZELVINT_BINARY_DIR) / "looks";
    std::filesystem::create_directories(folder);
    return folder / (name + ".png");
}
#endif

}  // namespace testsupport
