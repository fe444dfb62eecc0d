#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "engine/io/log.h"
#include "foundation/time_manager.h"
#include "game/camera_pivot.h"
#include "play_test_support.h"

namespace zelvint {
namespace {

using engine::Vector2;
using playtest::PlayTest;

// Set ZELVINT_PLAY_SHOTS=DIR to keep screenshots of the scene tests.
void Shot(const std::string& name) {
    if (const char* dir = std::getenv("ZELVINT_PLAY_SHOTS")) {
        if (!engine::platform::CaptureScreenshot(std::string(dir) + "/" + name + ".png"))
            ADD_FAILURE() << "no screenshot " << name;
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
namespace zelvint {
namespace {

// Throws up and to the right whenever the character is stuck, as a player who only knows one move.
class PlayBot : public playtest::PlayTest {
protected:
    void ThrowRight() {
        const Vector2 s{375, 600};
        Down(s);
        Frame();
        Move({s.x + 260, s.y - 260});
        Frames(6);
        if (throws_++ == 1) Shot("drag_with_arrow");
        Up({s.x + 260, s.y - 260});
        Frame();
    }
    int throws_ = 0;
};

TEST_F(PlayBot, StageOneIsClearedAndATapAfterTheHopPlaysTheNextStage) {
    LoadMain();
    Frames(3);
    Down({375, 700});
    Frame();
    Up({375, 700});
    Frame();
    for (int i = 0; i < 3000 && Game()->state != GameState::Goal; ++i) {
        if (Character()->IsConnecting() && i % 20 == 0) {
            Frames(10);
            ThrowRight();
        }
        Frame();
    }
    ASSERT_EQ(Game()->state, GameState::Goal) << "deaths " << PlayReport::deaths() << " throws " << throws_;
    EXPECT_EQ(PlayReport::goals(), 1);
    EXPECT_EQ(GameDataManager::GameData().stage, 2);
    // The cleared stage is on disk already at the goal, before the result screen: a kill there
    // loses nothing.
    {
        auto stored = TavloStorageManager::DeserializeList(
            engine::ReadFileBytes(TavloStorageManager::ToPath(TavloStorageFilename::Main_Data)).value_or(""));
        // The record, and the save sequence kept beside it.
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].tag, "GameData");
        EXPECT_EQ(GameDataManager::StringToGameData(stored[0].Load<std::string>()).stage, 2);
    }
    Frames(40);
    Shot("goal_hop");
    Frames(110);
    Shot("landed");
    // The gauge toward the next skin fills first; then the result asks for its one tap, and the
    // next stage opens straight in play.
    for (int i = 0; i < 180 && !Game()->tapPrompt->activeSelf(); ++i) Frame();
    ASSERT_TRUE(Game()->tapPrompt->activeSelf());
    Down({375, 700});
    Frame();
    Up({375, 700});
    Frames(4);
    EXPECT_FALSE(LocalCacheManager::Load<bool>(GameManager::RestartTag, true));
    ASSERT_TRUE(Game());
    EXPECT_EQ(Game()->state, GameState::Jumping);
    EXPECT_EQ(Game()->stageManager->PlacedGroups().size(), 2u) << "stage 2 lists two groups";
    // The old scene saved the record as it went: a restarted game continues on stage 2.
    GameDataManager::Unload();
    EXPECT_EQ(GameDataManager::GameData().stage, 2);
    const std::string report = PlayReport::ToJson(engine::Time::frameCount());
    const std::regex layout(R"(\{"frames": \d+, "gameState": "Jumping", "stage": 2, "mushroomState": "[A-Za-z]+", )"
                            R"("centerJoint": \[-?[0-9.e+-]+, -?[0-9.e+-]+\], "deaths": \d+, "goals": 1\})");
    EXPECT_TRUE(std::regex_match(report, layout)) << report;
}

}  // namespace
}  // namespace zelvint
