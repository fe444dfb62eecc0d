// The game as a player starts it: the very first picture it presents is the start-up cover, not
// the black of an empty screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/image_loader.h"

namespace fs = std::filesystem;

TEST(FirstFrame, TheStartUpCoverIsOnTheFirstPresentedFrame) {
    const fs::path dir = fs::temp_directory_path() / ("zelvint_first_frame_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path shot = dir / "frame1.png";
    const std::string cmd = std::string(ZELVINT_BINARY_DIR) + "/app/zelvint --headless --frames 2 --data-dir " +
                            (dir / "data").string() + " --screenshot 1:" + shot.string() + " > " +
                            (dir / "log").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    auto texture = engine::ImageLoader::LoadTexture(shot);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->width(), 750);
    int notCover = 0;
    for (const auto& c : texture->GetPixels32())
        if (c.r != 0xFB || c.g != 0xF3 || c.b != 0xE4) ++notCover;
    EXPECT_EQ(notCover, 0) << "pixels of frame 1 that are not the cream cover";
    fs::remove_all(dir);
}
