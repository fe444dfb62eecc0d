#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/io/log.h"
#include "game/camera_pivot.h"
#include "game/time_manager.h"
#include "play_test_support.h"

namespace zelvint {
namespace {

using playtest::PlayTest;
using engine::Vector2;

// Set ZELVINT_PLAY_SHOTS=DIR to keep screenshots of the scene tests.
void Shot(const std::string& name) {
    if (const char* dir = std::getenv("ZELVINT_PLAY_SHOTS")) {
        if (!engine::platform::CaptureScreenshot(std::string(dir) + "/" + name + ".png")) ADD_FAILURE() << "no screenshot " << name;
    }
}

class PlayScene : public PlayTest {};

TEST_F(PlayScene, TitleThenTapStartsPlayAndTheCharacterSticksToTheGrill) {
    LoadMain();
    Frames(3);
    ASSERT_TRUE(Game());
    EXPECT_EQ(Game()->state, GameState::Waiting);
    Frames(30);
    Shot("title");
    Down({375, 700});
    Frame();
    Up({375, 700});
    Frame();
    EXPECT_EQ(Game()->state, GameState::Jumping);
    ASSERT_TRUE(WaitConnected());
    Frames(20);
    Shot("stuck_on_grill");
}

}  // namespace
}  // namespace zelvint
