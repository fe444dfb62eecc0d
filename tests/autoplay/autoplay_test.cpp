// The autoplay bot: how it imagines a throw, and whole runs of the real game (cleared stages,
// the report, the same report for the same seed).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "game/autoplay/throw_planner.h"
#include "services/device_bridge.h"
#include "tests/autoplay/autoplay_test_support.h"
#include "tests/support/recording_device_bridge.h"

namespace {

using engine::Vector2;
using zelvint::autoplay::AutoplayBot;
using zelvint::autoplay::AutoplayOptions;
using zelvint::autoplay::StageView;
using zelvint::autoplay::ThrowPlanner;

class ThrowPlannerTest : public autoplaytest::AutoplayTest {
protected:
    void SetUp() override {
        AutoplayTest::SetUp();
        std::filesystem::create_directories(dataDir_ / "res" / "Scenes");
        std::ofstream(dataDir_ / "res" / "Scenes" / "Flat.json") << R"({"objects": []})";
        engine::Resources::SetRoots({dataDir_ / "res"});
        engine::SceneManager::LoadSceneImmediate("Flat", engine::LoadSceneMode::Single);
        engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Flat"));
        view_.power = 10;
        view_.launchFactor = 0.8f;
        view_.goalX = 100;
    }

    // A box; with a rigid body it is something the character can stick to.
    engine::Collider2D* Box(Vector2 centre, Vector2 size, bool body, bool trigger = false) {
        auto* go = engine::GameObject::Create("Box");
        go->transform()->SetPosition({centre.x, centre.y, 0});
        if (body) go->AddComponent<engine::Rigidbody2D>()->SetBodyType(engine::RigidbodyType2D::Static);
        auto* box = go->AddComponent<engine::BoxCollider2D>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return box;
    }

    StageView view_;
};

TEST_F(ThrowPlannerTest, FlightsMeetWhatLiesInTheirWay) {
    // A full drag at 45° leaves at 8 units/s; the middle meets a floor whose top is at y = -2
    // when it is within reach (0.38) of it: 5.657 t - 4.905 t² = -1.62 gives t = 1.40, x = 7.9.
    engine::Collider2D* floor = Box({10, -2.5f}, {40, 1}, true);
    const Vector2 fullAt45{2.8284f, 2.8284f};
    {
        const auto f = ThrowPlanner::Fly(view_, {0, 0}, fullAt45);
        EXPECT_TRUE(f.hit && f.sticky);
        EXPECT_FALSE(f.goal || f.dead);
        EXPECT_NEAR(f.point.x, 7.9f, 0.25f);
        EXPECT_NEAR(f.time, 1.40f, 0.05f);
    }
    // A drag shorter than the shortest throw goes nowhere.
    EXPECT_FALSE(ThrowPlanner::Fly(view_, {0, 0}, {0.2f, 0.2f}).hit);
    // Leaving the floor it stands on, the first moments do not count as meeting it again; a
    // backward, flat throw lands on it nonetheless once clear.
    view_.stuckTo = floor;
    EXPECT_TRUE(ThrowPlanner::Fly(view_, {0, -1.7f}, {-1, 0.3f}).hit);
    // Sticking needs a rigid body; a trigger is flown through.
    floor->gameObject()->SetActive(false);
    Box({4, 2}, {0.5f, 20}, false);
    Box({2, 0}, {0.5f, 20}, true, true);
    const auto wall = ThrowPlanner::Fly(view_, {0, 0}, fullAt45);
    EXPECT_TRUE(wall.hit);
    EXPECT_FALSE(wall.sticky);
    EXPECT_NEAR(wall.point.x, 4 - 0.25f - 0.38f, 0.2f);
}

TEST_F(ThrowPlannerTest, FallsAndGoalsEndTheFlight) {
    const auto fall = ThrowPlanner::Fly(view_, {0, 0}, {1, 1});
    EXPECT_TRUE(fall.dead);
    EXPECT_LT(fall.point.y, view_.deadHeight);
    view_.goalX = 3;
    const auto goal = ThrowPlanner::Fly(view_, {0, 0}, {2.8284f, 2.8284f});
    EXPECT_TRUE(goal.goal);
    EXPECT_GT(goal.point.x, 3.0f);
}

TEST_F(ThrowPlannerTest, RanksTheLedgeOverThePitAndTheGoalFirst) {
    view_.stuckTo = Box({0, -2.5f}, {4, 1}, true);  // where it stands
    Box({6, -2.5f}, {3, 1}, true);                  // a ledge further on, a pit between
    view_.center = {0, -1.7f};
    auto choices = ThrowPlanner::Rank(view_);
    ASSERT_FALSE(choices.empty());
    EXPECT_TRUE(choices.front().landsSticky);
    EXPECT_NEAR(choices.front().landing.x, 6, 1.6f);
    for (size_t i = 1; i < choices.size(); ++i) EXPECT_LE(choices[i].score, choices[i - 1].score);

    view_.goalX = 5;  // the line stands over the ledge
    choices = ThrowPlanner::Rank(view_);
    ASSERT_FALSE(choices.empty());
    EXPECT_TRUE(choices.front().reachesGoal);
}

class AutoplayRunTest : public autoplaytest::AutoplayTest {};

TEST_F(AutoplayRunTest, ClearsTheFirstStagesAndReportsEach) {
    AutoplayOptions o;
    o.stages = 2;
    AutoplayBot bot(o);
    std::vector<int> ended;
    bot.onStageEnd = [&](const zelvint::autoplay::StageResult& r) { ended.push_back(r.stage); };
    const auto report = nlohmann::json::parse(Play(bot));
    EXPECT_TRUE(bot.finished());
    EXPECT_TRUE(bot.allCleared());
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
    ASSERT_EQ(report["stages"].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& s = report["stages"][i];
        EXPECT_EQ(s["stage"], i + 1);
        EXPECT_EQ(s["cleared"], true);
        EXPECT_GE(s["attempts"].get<int>(), 1);
        EXPECT_LE(s["attempts"].get<int>(), 20);
        EXPECT_GE(s["throws"].get<int>(), 1);
        EXPECT_GT(s["frames"].get<int>(), 60);
        EXPECT_LE(s["reSticks"].get<int>(), s["throws"].get<int>());
    }
    // The run's totals add up the stages'; the fizzle share and median throws are over them.
    const int throws = report["stages"][0]["throws"].get<int>() + report["stages"][1]["throws"].get<int>();
    const int reSticks = report["stages"][0]["reSticks"].get<int>() + report["stages"][1]["reSticks"].get<int>();
    EXPECT_EQ(report["throws"], throws);
    EXPECT_EQ(report["reSticks"], reSticks);
    EXPECT_NEAR(report["reStickShare"].get<double>(), static_cast<double>(reSticks) / throws, 1e-4);
    EXPECT_DOUBLE_EQ(report["medianThrowsPerStage"].get<double>(), throws / 2.0);
    EXPECT_FALSE(report.contains("stopped")) << "it did not stop early";
    // The record moved on by the stages cleared.
    EXPECT_EQ(zelvint::GameDataManager::GameData().stage, 3);

    // The report file is the same text.
    const auto path = dataDir_ / "report.json";
    ASSERT_TRUE(bot.WriteReport(path.string()));
    std::ifstream in(path);
    EXPECT_EQ(nlohmann::json::parse(in), report);
}

TEST_F(AutoplayRunTest, SameSeedSameReport) {
    AutoplayOptions o;
    o.stages = 3;
    o.seed = 5;
    Fresh(o.seed);
    AutoplayBot first(o);
    const std::string a = Play(first);
    Fresh(o.seed);
    AutoplayBot second(o);
    const std::string b = Play(second);
    EXPECT_TRUE(first.allCleared());
    EXPECT_EQ(a, b);
}

// A novice's drag is the planned one turned by at most ±10° and stretched by at most ±20 %, with
// errors spread over that whole range rather than stuck at one value.
TEST(NoviceAim, StaysWithinAPersonsErrors) {
    engine::Random noise(11);
    float minTurn = 180, maxTurn = -180, minStretch = 2, maxStretch = 0;
    for (const Vector2 planned : {Vector2{3, 1}, Vector2{0.5f, 2}, Vector2{-1, 3.5f}}) {
        for (int i = 0; i < 300; ++i) {
            const Vector2 aimed = zelvint::autoplay::NoviceAim(planned, noise);
            const float turn =
                std::atan2(planned.x * aimed.y - planned.y * aimed.x, planned.x * aimed.x + planned.y * aimed.y) *
                engine::Mathf::Rad2Deg;
            const float stretch = aimed.magnitude() / planned.magnitude();
            minTurn = std::min(minTurn, turn);
            maxTurn = std::max(maxTurn, turn);
            minStretch = std::min(minStretch, stretch);
            maxStretch = std::max(maxStretch, stretch);
        }
    }
    EXPECT_GE(minTurn, -10.001f);
    EXPECT_LE(maxTurn, 10.001f);
    EXPECT_GE(minStretch, 0.7999f);
    EXPECT_LE(maxStretch, 1.2001f);
    EXPECT_LT(minTurn, -8);
    EXPECT_GT(maxTurn, 8);
    EXPECT_LT(minStretch, 0.85f);
    EXPECT_GT(maxStretch, 1.15f);
}

TEST(AutoplaySkill, IsReadFromItsWord) {
    zelvint::autoplay::AutoplaySkill skill = zelvint::autoplay::AutoplaySkill::Novice;
    EXPECT_TRUE(zelvint::autoplay::ParseAutoplaySkill("expert", skill));
    EXPECT_EQ(skill, zelvint::autoplay::AutoplaySkill::Expert);
    EXPECT_TRUE(zelvint::autoplay::ParseAutoplaySkill("novice", skill));
    EXPECT_EQ(skill, zelvint::autoplay::AutoplaySkill::Novice);
    for (const char* bad : {"", "Novice", "expert ", "pro"})
        EXPECT_FALSE(zelvint::autoplay::ParseAutoplaySkill(bad, skill)) << bad;
    EXPECT_EQ(skill, zelvint::autoplay::AutoplaySkill::Novice);
}

// The novice clears the first stage too, in more game time than the expert (it looks before each
// throw), and the same seed gives it the same errors and the same report.
TEST_F(AutoplayRunTest, ANoviceTakesItsTimeAndRepeatsWithTheSameSeed) {
    AutoplayOptions o;
    o.seed = 4;
    Fresh(o.seed);
    AutoplayBot expert(o);
    const auto expertReport = nlohmann::json::parse(Play(expert));
    o.skill = zelvint::autoplay::AutoplaySkill::Novice;
    Fresh(o.seed);
    AutoplayBot novice(o);
    const std::string first = Play(novice);
    Fresh(o.seed);
    AutoplayBot again(o);
    EXPECT_EQ(Play(again), first);

    const auto report = nlohmann::json::parse(first);
    EXPECT_TRUE(novice.allCleared());
    EXPECT_EQ(report["skill"], "novice");
    EXPECT_EQ(expertReport["skill"], "expert");
    const auto& n = report["stages"][0];
    const auto& e = expertReport["stages"][0];
    ASSERT_GE(n["throws"].get<int>(), 1);
    ASSERT_GE(e["throws"].get<int>(), 1);
    // Half a second at least of looking before each throw after the first; more time a throw
    // than the expert, who only lets the chain settle.
    EXPECT_GE(n["seconds"].get<double>(), 0.5 * (n["throws"].get<int>() - 1));
    EXPECT_GT(n["seconds"].get<double>() / n["throws"].get<double>(),
              e["seconds"].get<double>() / e["throws"].get<double>());
}

TEST_F(AutoplayRunTest, GoesHomeAfterItsThrowsAndGivesUpAfterItsAttempts) {
    // With no throw allowed a play cannot clear: each ends on the home button, the title is
    // tapped again, and after three plays the bot reports the stage as not cleared.
    AutoplayOptions o;
    o.stages = 2;
    o.maxThrowsPerAttempt = 0;
    o.maxAttempts = 3;
    AutoplayBot bot(o);
    const auto report = nlohmann::json::parse(Play(bot));
    EXPECT_TRUE(bot.finished());
    EXPECT_FALSE(bot.allCleared());
    ASSERT_EQ(report["stages"].size(), 1u);
    EXPECT_EQ(report["stages"][0]["stage"], 1);
    EXPECT_EQ(report["stages"][0]["cleared"], false);
    EXPECT_EQ(report["stages"][0]["attempts"], 3);
    EXPECT_EQ(report["stages"][0]["throws"], 0);
    EXPECT_EQ(zelvint::GameDataManager::GameData().stage, 1);
}

// The character vibrates as it sticks and at the goal; a phone whose vibrator fails must not end
// the play: the failure is logged once and the stage is cleared as ever.
TEST_F(AutoplayRunTest, AVibratorThatFailsIsLoggedOnceAndThePlayGoesOn) {
    auto bridge = std::make_shared<zelvint::RecordingDeviceBridge>();
    bridge->failOn = "vibrate";
    zelvint::DeviceBridge::SetCurrent(bridge);
    engine::ScopedLogCapture log;
    AutoplayOptions o;
    o.stages = 1;
    AutoplayBot bot(o);
    Play(bot);
    zelvint::DeviceBridge::SetCurrent(nullptr);
    EXPECT_TRUE(bot.allCleared());
    EXPECT_GT(std::count(bridge->calls.begin(), bridge->calls.end(), "Call vibrator.vibrate"), 1)
        << "it was asked to vibrate more than once";
    size_t reported = 0;
    for (const auto& line : log.lines())
        if (line.text.find("Device: vibration failed (vibrate failed)") != std::string::npos) ++reported;
    EXPECT_EQ(reported, 1u);
    EXPECT_EQ(bridge->openHandles(), 0u);
}

TEST_F(AutoplayRunTest, StopsWhenTheFramesRunOut) {
    AutoplayOptions o;
    o.stages = 5;
    AutoplayBot bot(o);
    const auto report = nlohmann::json::parse(Play(bot, 200));
    EXPECT_FALSE(bot.finished());
    EXPECT_FALSE(bot.allCleared());
    EXPECT_TRUE(report["stages"].empty());
}

}  // namespace
