// The bot on a disk that takes nothing: once neither copy of the record can be saved, the
// save-failed dialog comes up, over the result or over the next title (which it holds), and the
// bot stops there and says why, instead of waiting behind it for ever.
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"
#include "tests/autoplay/autoplay_test_support.h"
#include "ui/dialog_manager.h"

namespace {

using zelvint::autoplay::AutoplayBot;
using zelvint::autoplay::AutoplayOptions;
using zelvint::autoplay::StageResult;

class SaveFailureBot : public autoplaytest::AutoplayTest {
protected:
    void SetUp() override {
        AutoplayTest::SetUp();
        zelvint::DialogManager::ResetAll();
    }
    void TearDown() override {
        Heal();
        zelvint::DialogManager::ResetAll();
        AutoplayTest::TearDown();
    }
    // The main file cannot be created and the preference store cannot commit.
    static void Break() {
        engine::SetWriteFault(engine::WriteFault::Create);
        engine::PlayerPrefs::SetFault(engine::PlayerPrefs::Fault::Commit);
    }
    static void Heal() {
        engine::SetWriteFault(engine::WriteFault::None);
        engine::PlayerPrefs::SetFault(engine::PlayerPrefs::Fault::None);
    }
};

TEST_F(SaveFailureBot, StopsAtTheSaveFailedDialogAndSaysWhy) {
    struct Case {
        const char* name;
        int breakAfterStage;        // 0: from the start; n: once stage n is cleared (its goal saved)
        std::vector<bool> cleared;  // the stages reported, from stage 1
    } cases[] = {
        // The first save is at the goal: the dialog comes up over the result.
        {"from the start", 0, {true}},
        // The goal's save went through; the one as the result gives way fails, and the dialog
        // comes up over the next title, where no tap starts the play: stage 2 is not cleared.
        {"after the first goal", 1, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A seed whose first play of stage 1 reaches the goal, so the first save is the goal's (a
        // fall first would save on the restart and stop the bot there).
        constexpr int kSeed = 2;
        Fresh(kSeed);
        zelvint::DialogManager::ResetAll();
        Heal();
        if (c.breakAfterStage == 0) Break();
        AutoplayOptions o;
        o.stages = 3;
        o.seed = kSeed;
        AutoplayBot bot(o);
        bot.onStageEnd = [&](const StageResult& r) {
            if (r.stage == c.breakAfterStage) Break();
        };
        // Three stages take well under a minute of frames; the cap is far beyond that.
        const auto report = nlohmann::json::parse(Play(bot, 60 * 60 * 4));
        Heal();
        EXPECT_TRUE(bot.finished()) << "the bot waited behind the dialog";
        EXPECT_FALSE(bot.allCleared());
        EXPECT_EQ(bot.stopped(), "saveFailed");
        EXPECT_EQ(report.value("stopped", ""), "saveFailed");
        ASSERT_EQ(report["stages"].size(), c.cleared.size()) << report.dump();
        for (size_t i = 0; i < c.cleared.size(); ++i) {
            EXPECT_EQ(report["stages"][i]["stage"], i + 1);
            EXPECT_EQ(report["stages"][i]["cleared"], c.cleared[i]);
        }
        EXPECT_NE(engine::SceneManager::GetSceneByName("SaveFailedDialog"), nullptr)
            << "it stopped where the dialog stood";
    }
}

}  // namespace
