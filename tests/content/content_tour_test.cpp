// The shipped content in the real main scene: every skin and grill stand worn on the title, stages
// from the first lessons to the long random ones assembled edge to edge, a goal hop onto the dish.
// With ZELVINT_PLAY_SHOTS=DIR the tour also leaves screenshots there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <utility>

#include "data/avatar_data.h"
#include "data/const.h"
#include "data/spreadsheet_data_manager.h"
#include "data/stage_data.h"
#include "engine/io/log.h"
#include "game/gimmicks/gimmicks.h"
#include "game/stage_assembly.h"
#include "tests/game/play_test_support.h"
#include "ui/language_manager.h"

namespace zelvint {
namespace {

using engine::Vector2;

class ContentTour : public playtest::PlayTest {
protected:
    void Shot(const std::string& name) {
        if (const char* dir = std::getenv("ZELVINT_PLAY_SHOTS")) {
            EXPECT_TRUE(engine::platform::CaptureScreenshot(std::string(dir) + "/" + name + ".png")) << name;
        }
    }
    // The main scene for a record at this stage, wearing these skins; the load must log no error.
    void Open(int stage, int avatarId = Const::DefaultAvatarId, int brazierId = Const::DefaultBrazierId) {
        GameData& d = GameDataManager::GameData();
        d.stage = stage;
        d.avatarId = avatarId;
        d.brazierId = brazierId;
        // The persistent language service the boot scene's root object would bring.
        if (!LanguageManager::ExistsInstance()) {
            auto* root = engine::GameObject::Create("Language");
            root->AddComponent<LanguageManager>();
            engine::DontDestroyOnLoad(root);
        }
        engine::ScopedLogCapture log;
        LoadMain();
        Frames(3);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u)
            << "stage " << stage << ", skin " << avatarId << ", grill " << brazierId << ": "
            << (log.lines().empty() ? "" : log.lines().front().text);
        ASSERT_TRUE(Game());
    }
    // Starts play and lets go of the character, weightless, so the tour can carry it about.
    void StartCarrying() {
        Down({375, 700});
        Frame();
        Up({375, 700});
        Frames(2);
        engine::DestroyImmediate(Character()->connectedJoint);
        for (const auto& j : Character()->avatar->JointArray()) j->SetGravityScale(0);
    }
    // Moves the whole chain so its centre joint is at p.
    void CarryTo(Vector2 p) {
        auto* m = Character();
        const Vector2 delta = p - m->CenterJoint()->position();
        for (const auto& j : m->avatar->JointArray()) {
            j->SetPosition(j->position() + delta);
            j->SetVelocity({0, 0});
        }
    }
    static std::vector<std::shared_ptr<const AvatarData>> Skins() {
        return SpreadsheetDataManager::Sheets().GetBaseDataList<AvatarData>(Const::AvatarDataSheet);
    }
};

TEST_F(ContentTour, EverySkinAndGrillStandIsWornOnTheTitle) {
    int avatarShots = 0, brazierShots = 0;
    for (const auto& skin : Skins()) {
        const bool avatar = skin->category == 1;
        Open(1, avatar ? skin->id : Const::DefaultAvatarId, avatar ? Const::DefaultBrazierId : skin->id);
        if (avatar) {
            ASSERT_TRUE(Character()->avatar) << skin->prefabName;
            const int n = Character()->avatar->JointCount();
            EXPECT_TRUE(n >= 4 && n <= 6) << skin->prefabName << " has " << n << " bones";
            // The skin hangs on the title's hook, then drops onto the grill stand and sticks there.
            Frames(30);
            EXPECT_GT(Character()->CenterJointTransform()->position().y, -3.0f) << skin->prefabName;
            const bool shoot = skin->id == 6 || skin->id == 12 || skin->id == 19;
            if (shoot) Shot("title_skin_" + skin->prefabName);
            Down({375, 700});
            Frame();
            Up({375, 700});
            EXPECT_TRUE(WaitConnected(240)) << skin->prefabName << " never sticks to the grill stand";
            EXPECT_GT(Character()->CenterJointTransform()->position().y, -5.0f) << skin->prefabName;
            if (shoot) {
                Frames(20);
                Shot("grill_skin_" + skin->prefabName);
                ++avatarShots;
            }
        } else {
            ASSERT_TRUE(Game()->brazierPivot);
            EXPECT_EQ(Game()->brazierPivot->childCount(), 1) << skin->prefabName;
            if (skin->id == 1005 || skin->id == 1007 || skin->id == 1010) {
                Shot("title_grill_" + skin->prefabName);
                ++brazierShots;
            }
        }
    }
    EXPECT_EQ(avatarShots, 3);
    EXPECT_EQ(brazierShots, 3);
}

TEST_F(ContentTour, StagesAreAssembledEdgeToEdgeWithTheGoalAtTheLastGroup) {
    auto rows = SpreadsheetDataManager::Sheets().GetBaseDataList<StageData>(Const::StageDataSheet);
    for (int stage : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 30, 60, 120}) {
        Open(stage);
        auto row = StageAssembly::GetStageData(stage, rows);
        ASSERT_TRUE(row);
        const auto& placed = Game()->stageManager->PlacedGroups();
        const int n = static_cast<int>(placed.size());
        if (!row->gimmickGroupIds.empty())
            EXPECT_EQ(n, static_cast<int>(row->GimmickGroupIdList().size())) << "stage " << stage;
        else
            EXPECT_TRUE(n >= row->gimmickCountMin && n <= row->gimmickCountMax) << "stage " << stage << ": " << n;
        float width = 0;
        for (const auto& g : placed) {
            auto* group = g ? g->GetComponent<GimmickGroup>() : nullptr;
            ASSERT_TRUE(group) << "stage " << stage;
            EXPECT_GE(group->Size(), 5.0f);
            EXPECT_LE(group->Size(), 12.0f);
            width += group->Size();
        }
        EXPECT_NEAR(Game()->stageManager->goal->GoalPositionX(), 2 + width, 1e-3) << "stage " << stage;
        if (stage == 3 || stage == 5 || stage == 6 || stage == 30 || stage == 120) {
            // A look along the stage: the camera follows the character, so carry it there.
            StartCarrying();
            CarryTo({stage == 3 ? 5.0f : 9.0f, 1.5f});
            Frames(45);
            Shot("stage_" + std::to_string(stage));
        }
    }
}

// A newcomer who knows one move (the same drag every time the character is stuck) clears each of
// the ten lesson stages with at least one of six such moves: no lesson needs a trick.
TEST_F(ContentTour, EveryFixedStageIsClearedByAOneMovePlayer) {
    const std::pair<float, float> moves[] = {{260, 260}, {200, 300}, {300, 180}, {150, 220}, {230, 230}, {280, 220}};
    for (int stage = 1; stage <= 10; ++stage) {
        std::string tried;
        bool cleared = false;
        for (auto [dx, dy] : moves) {
            engine::Engine::ResetWorld();
            GameDataManager::Unload();
            LocalCacheManager::Clear();
            PlayReport::Reset();
            Open(stage);
            Down({375, 700});
            Frame();
            Up({375, 700});
            Frame();
            float reached = 0;
            for (int i = 0; i < 4000 && PlayReport::deaths() == 0 && Game() && Game()->state != GameState::Goal; ++i) {
                if (Character() && Character()->IsConnecting() && i % 20 == 0) {
                    const Vector2 s{375, 600};
                    Frames(10);
                    Down(s);
                    Frame();
                    Move({s.x + dx, s.y - dy});
                    Frames(6);
                    Up({s.x + dx, s.y - dy});
                    Frame();
                }
                Frame();
                if (Game() && Character() && Character()->CenterJoint())
                    reached = std::max(reached, Character()->CenterJoint()->position().x);
            }
            cleared = PlayReport::goals() == 1;
            if (cleared) break;
            tried += " (" + std::to_string(int(dx)) + "," + std::to_string(int(dy)) + ") reached x " +
                     std::to_string(reached);
        }
        EXPECT_TRUE(cleared) << "stage " << stage << ":" << tried;
    }
}

TEST_F(ContentTour, TheGoalHopLandsOnTheDish) {
    Open(2);
    auto* m = Character();
    StartCarrying();
    const float goalX = Game()->stageManager->goal->GoalPositionX();
    for (float x : {goalX, goalX + 2.5f}) {
        CarryTo({x, 2});
        Frames(2);
    }
    ASSERT_EQ(Game()->state, GameState::Goal);
    for (const auto& j : m->avatar->JointArray()) j->SetGravityScale(1);
    Frames(170);
    const engine::Vector3 dish = Game()->stageManager->ResultPosition();
    EXPECT_NEAR(m->CenterJoint()->position().x, dish.x, 1.0f);
    EXPECT_NEAR(m->CenterJoint()->position().y, dish.y, 1.5f);
    Shot("result_dish");
}

}  // namespace
}  // namespace zelvint
