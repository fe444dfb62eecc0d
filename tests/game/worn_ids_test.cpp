// A record wearing an id of the wrong category (a grill stand as the character, a character skin
// as the grill stand) or one the sheet lacks: the default of that category is worn, the log says
// so once, and the stage plays.
#include <gtest/gtest.h>

#include <string>

#include "data/const.h"
#include "engine/io/log.h"
#include "play_test_support.h"
#include "ui/master_data_notice.h"

namespace zelvint {
namespace {

using WornIds = playtest::PlayTest;

int Mentions(const engine::ScopedLogCapture& log, const std::string& part) {
    int n = 0;
    for (const auto& line : log.lines())
        if (line.level == engine::LogLevel::Warning && line.text.find(part) != std::string::npos) ++n;
    return n;
}

TEST_F(WornIds, AnIdOfTheWrongCategoryIsWornAsTheDefault) {
    struct Case {
        const char* name;
        int avatarId, brazierId;
        const char* warning;
    } cases[] = {
        {"a grill stand as the character", Const::DefaultBrazierId, Const::DefaultBrazierId,
         "the record's character skin 1001 is a grill stand; the default 1 is worn"},
        {"a character skin as the grill stand", Const::DefaultAvatarId, Const::DefaultAvatarId,
         "the record's grill stand 1 is a character skin; the default 1001 is worn"},
        {"ids the sheet lacks", 987654, 876543, "is not in the skin sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::ResetWorld();
        GameDataManager::Unload();
        LocalCacheManager::Clear();
        GameDataManager::GameData().avatarId = c.avatarId;
        GameDataManager::GameData().brazierId = c.brazierId;
        engine::ScopedLogCapture log;
        LoadMain();
        Frames(5);
        ASSERT_TRUE(Game());
        EXPECT_FALSE(MasterDataNotice::Showing()) << "the title is not covered";
        ASSERT_TRUE(Character() && Character()->avatar) << "the default character is worn";
        ASSERT_TRUE(Game()->brazierPivot);
        EXPECT_EQ(Game()->brazierPivot->childCount(), 1) << "the default grill stand stands";
        // A retry loads the scene again: still one warning for the id.
        LoadMain();
        Frames(5);
        EXPECT_EQ(Mentions(log, c.warning), c.avatarId == 987654 ? 2 : 1) << "one warning per id";
        // The stage plays: a tap starts it, and the character waits on the start unharmed.
        const int deaths = PlayReport::deaths();
        Down({375, 700});
        Frame();
        Up({375, 700});
        Frames(120);
        EXPECT_EQ(Game()->state, GameState::Jumping);
        EXPECT_EQ(PlayReport::deaths(), deaths);
        // The record keeps what it wore: the player's choice is not rewritten behind their back.
        EXPECT_EQ(GameDataManager::GameData().avatarId, c.avatarId);
    }
}

}  // namespace
}  // namespace zelvint
