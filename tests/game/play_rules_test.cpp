// The play controller and the character in the real main scene, driven by scripted input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "collection/avatar_rules.h"
#include "data/const.h"
#include "engine/physics/collider2d.h"
#include "foundation/time_manager.h"
#include "game/camera_pivot.h"
#include "play_test_support.h"
#include "presentation/sound_manager.h"
#include "ui/dialog_manager.h"
#include "ui/fade_manager.h"

namespace zelvint {
namespace {

using engine::Vector2;

class PlayRules : public playtest::PlayTest {
protected:
    // Title, tap, and the character stuck on the grill stand.
    void StartStuck() {
        LoadMain();
        Frames(3);
        Down({375, 700});
        Frame();
        Up({375, 700});
        Frame();
        ASSERT_EQ(Game()->state, GameState::Jumping);
        ASSERT_TRUE(WaitConnected());
        Frames(5);
    }
    // A drag of `world` units from a free spot of the play area, held for a few frames.
    void Drag(Vector2 world, int holdFrames = 3) {
        const Vector2 start{375, 500};
        const float pixelsPerUnit = 1334.0f / (2 * engine::Camera::main()->orthographicSize);
        const Vector2 end{start.x + world.x * pixelsPerUnit, start.y - world.y * pixelsPerUnit};
        Down(start);
        Frame();
        Move(end);
        Frames(holdFrames);
        Up(end);
        Frame();
    }
    engine::Rigidbody2D* Free() const {
        auto* m = GameManager::Instance()->mushroom.get();
        return m->isHead ? m->avatar->JointHead() : m->avatar->JointTail();
    }
    float JumpLength() { return Free()->velocity().magnitude() / (1.2f * Character()->power); }
};

TEST_F(PlayRules, TitleIgnoresTapsUnderADialogOrWithoutAnEventSystem) {
    LoadMain();
    Frames(3);
    ASSERT_EQ(Game()->state, GameState::Waiting);
    DialogManager::ShowDialog([] {});
    Down({375, 700});
    Frame();
    Up({375, 700});
    Frame();
    EXPECT_EQ(Game()->state, GameState::Waiting) << "a dialog is open";
    DialogManager::HideDialog();
    engine::DestroyImmediate(engine::EventSystem::current()->gameObject());
    Down({375, 700});
    Frame();
    Up({375, 700});
    Frame();
    EXPECT_EQ(Game()->state, GameState::Waiting) << "without an event system nothing is a tap";
    EXPECT_FALSE(Game()->CheckTap({375, 700}));
}

TEST_F(PlayRules, ShortDragNeitherJumpsNorStaysSlow) {
    StartStuck();
    const Vector2 start{375, 500};
    Down(start);
    Frame();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), Game()->slowTimeScale);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f * Game()->slowTimeScale);
    Move({start.x + 40, start.y});  // 0.4 units
    Frame();
    EXPECT_FALSE(Game()->arrow->gameObject()->activeSelf()) << "no arrow below the shortest jump";
    Up({start.x + 40, start.y});
    Frame();
    EXPECT_TRUE(Character()->IsConnecting());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
}

TEST_F(PlayRules, ADragPulledBackShortOfAJumpLeavesNoArrow) {
    StartStuck();
    Down({375, 600});
    Frame();
    Move({635, 340});  // a full aim...
    Frames(3);
    ASSERT_TRUE(Game()->arrow->gameObject()->activeSelf());
    Up({380, 600});  // ...taken back before the release
    Frame();
    EXPECT_TRUE(Character()->IsConnecting());
    EXPECT_FALSE(Game()->arrow->gameObject()->activeSelf()) << "the arrow stays after a release without a jump";
}

TEST_F(PlayRules, JumpLengthFollowsTheDragUpToFull) {
    struct Case {
        Vector2 drag;
        float length;
    };
    for (Case c : {Case{{2, 0}, 0.5f}, Case{{0, 10}, 1.0f}}) {
        StartStuck();
        Drag(c.drag);
        EXPECT_EQ(Character()->state, MushroomState::UnConnectable);
        EXPECT_NEAR(JumpLength(), c.length, 0.02f) << c.drag.x << "," << c.drag.y;
        const Vector2 dir = Free()->velocity().normalized();
        EXPECT_NEAR(Vector2::Dot(dir, c.drag.normalized()), 1.0f, 1e-3f);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
        TearDown();
        SetUp();
    }
}

TEST_F(PlayRules, ArrowGrowsWithTheDragAndStopsAtTwo) {
    StartStuck();
    const Vector2 start{375, 500};
    const float ppu = 1334.0f / (2 * engine::Camera::main()->orthographicSize);
    Down(start);
    Frame();
    for (auto [units, scale] : {std::pair{2.0f, 1.0f}, {4.0f, 2.0f}, {6.0f, 2.0f}}) {
        Move({start.x, start.y - units * ppu});
        Frame();
        EXPECT_TRUE(Game()->arrow->gameObject()->activeSelf());
        EXPECT_NEAR(Game()->arrow->localScale().y, scale, 0.02f) << units;
        // Up the drag: the arrow's up axis points up the screen.
        EXPECT_NEAR(Vector2(Game()->arrow->up()).y, 1.0f, 1e-3f);
    }
}

TEST_F(PlayRules, PressesWhileFlyingOrOnButtonsDoNothing) {
    StartStuck();
    // On the home button (top-left corner of the interface); let go elsewhere, so no click.
    Down({80, 80});
    Frame();
    EXPECT_FALSE(Game()->isTapping);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    Move({375, 800});
    Frame();
    Up({375, 800});
    Frame();
    EXPECT_TRUE(Character()->IsConnecting());
    Frames(2);
    Drag({0, 4});
    ASSERT_EQ(Character()->state, MushroomState::UnConnectable);
    Down({375, 500});
    Frame();
    EXPECT_FALSE(Game()->isTapping) << "a press while flying starts nothing";
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(PlayRules, StickingTimingAfterAThrow) {
    StartStuck();
    Mushroom* m = Character();
    engine::Ref<engine::Rigidbody2D> grill = m->lastConnectedRigidbody;
    ASSERT_TRUE(grill);
    auto* other = engine::GameObject::Create("Other")->AddComponent<engine::Rigidbody2D>();
    other->SetBodyType(engine::RigidbodyType2D::Static);
    auto touch = [&](engine::Rigidbody2D* body) {
        engine::Collision2D c;
        c.rigidbody = body;
        m->Connect(m->avatar->JointHead()->transform(), c);
        return m->IsConnecting();
    };
    auto wait = [&](float seconds) {
        for (float waited = 0; waited + 1e-6f < seconds; waited += 0.0025f) Frame(0.0025f);
    };
    struct Case {
        float after;
        bool sameBody;
        bool sticks;
    };
    // The scene's own timings: nothing sticks at first, then anything but the body just left.
    const float any = m->reconnectableTime;
    const float same = m->reconnectableSameCollisionTime;
    ASSERT_LT(any + 0.01f, same);
    const Case cases[] = {{any * 0.5f, false, false},  {any + 0.005f, false, true},  {any + 0.005f, true, false},
                          {same - 0.01f, true, false}, {same + 0.0025f, true, true}, {same + 0.01f, false, true}};
    // A plain collider without a body never sticks.
    m->state = MushroomState::ConnectableAll;
    EXPECT_FALSE(touch(nullptr));
    for (const Case& c : cases) {
        // Stuck to the grill again, with every wait of the last throw over.
        m->state = MushroomState::ConnectableAll;
        ASSERT_TRUE(touch(grill.get()));
        wait(0.1f);
        m->Jump({0, 1});
        wait(c.after);
        EXPECT_EQ(touch(c.sameBody ? grill.get() : other), c.sticks)
            << c.after << (c.sameBody ? " same body" : " new body");
    }
}

TEST_F(PlayRules, ThrowRampForFiveBonesStuckByHeadAndByTail) {
    GameDataManager::GameData().avatarId = 2;  // the five-bone skin
    for (int stuck : {0, 4}) {
        StartStuck();
        Mushroom* m = Character();
        ASSERT_EQ(m->avatar->JointCount(), 5);
        engine::Collision2D c;
        c.rigidbody = m->lastConnectedRigidbody.get();
        m->state = MushroomState::ConnectableAll;
        m->Connect(m->avatar->JointArray()[static_cast<size_t>(stuck)]->transform(), c);
        ASSERT_TRUE(m->IsConnecting());
        EXPECT_EQ(m->isHead, stuck == 4);
        m->Jump({0.6f, 0.8f});
        const Vector2 v = Vector2{0.6f, 0.8f} * m->power;
        for (int i = 0; i < 5; ++i) {
            const float f = stuck == 0 ? (i + 1) / 5.0f + 0.2f : (5 - i) / 5.0f + 0.2f;
            const Vector2 got = m->avatar->JointArray()[static_cast<size_t>(i)]->velocity();
            EXPECT_NEAR(got.x, v.x * f, 1e-4f) << "stuck " << stuck << " joint " << i;
            EXPECT_NEAR(got.y, v.y * f, 1e-4f) << "stuck " << stuck << " joint " << i;
        }
        EXPECT_NE(Free()->angularVelocity(), 0.0f) << "the free end spins";
        TearDown();
        SetUp();
        GameDataManager::GameData().avatarId = 2;
    }
}

// A new skin swings: its tail gets the scene's swing impulse the moment it replaces another (not a
// force for the next step), for every skin of the sheet; it swings under its hook, never over it,
// and the title's tap still drops it onto the grill stand. The scene's first skin hangs still, so
// a restart, which lets go at once, drops it straight.
TEST_F(PlayRules, ASwappedSkinsTailGetsTheSwingImpulseAtOnceAndSwingsUnderItsHook) {
    LoadMain();
    Frames(3);
    EXPECT_LT(Character()->avatar->JointTail()->velocity().magnitude(), 0.3f) << "the first skin hangs still";
    const Vector2 impulse = Character()->swingImpulse;
    ASSERT_GT(impulse.x, 0.0f);
    EXPECT_FLOAT_EQ(impulse.y, impulse.x * 0.5f) << "the design's direction, up × 0.5 + right";
    for (const auto& row : AvatarRules::Sheet()) {
        if (row->Category() != AvatarCategory::Avatar || row->Condition() == AcquisitionCondition::NotAvailable)
            continue;
        SCOPED_TRACE(row->prefabName);
        Character()->ChangeAvatar(*row);
        engine::Rigidbody2D* tail = Character()->avatar->JointTail();
        ASSERT_TRUE(tail);
        const Vector2 momentum = tail->velocity() * tail->mass();
        EXPECT_NEAR(momentum.x, impulse.x, 1e-4f);
        EXPECT_NEAR(momentum.y, impulse.y, 1e-4f);
        const float restX = Character()->avatar->JointHead()->transform()->position().x;
        float widest = 0, highest = -1e9f;
        for (int i = 0; i < 180; ++i) {
            Frame();
            const engine::Vector3 t = tail->transform()->position();
            widest = std::max(widest, std::abs(t.x - restX));
            highest = std::max(highest, t.y - Character()->avatar->JointHead()->transform()->position().y);
        }
        EXPECT_GT(widest, 0.2f) << "it swings";
        EXPECT_LT(highest, 0.0f) << "the tail went over the hook";
    }
    GameDataManager::GameData().avatarId = 2;
    Character()->ChangeAvatar();
    Frames(20);
    Down({375, 700});
    Frame();
    Up({375, 700});
    Frame();
    EXPECT_TRUE(WaitConnected()) << "the tap drops the swinging skin onto the grill stand";
}

TEST_F(PlayRules, DeathBelowTheDeadHeightReloadsStraightIntoPlay) {
    StartStuck();
    Mushroom* m = Character();
    // A weak handle, not the address: a fresh character may well be allocated where the old one was.
    engine::Ref<Mushroom> old(m);
    // Hold the chain still where the test puts it (a kinematic body keeps the speed it had, and the
    // chain may still be settling on the grill stand).
    for (const auto& j : m->avatar->JointArray()) {
        j->SetBodyType(engine::RigidbodyType2D::Kinematic);
        j->SetVelocity({0, 0});
        j->SetAngularVelocity(0);
    }
    auto* head = m->avatar->JointHead();
    head->SetPosition({0, m->deadHeight});
    Frame();
    EXPECT_FALSE(m->isDead) << "exactly at the dead height is alive";
    EXPECT_EQ(PlayReport::deaths(), 0);
    head->SetPosition({0, m->deadHeight - 0.01f});
    Frame();
    EXPECT_EQ(PlayReport::deaths(), 1);
    EXPECT_TRUE(LocalCacheManager::Load<bool>(GameManager::RestartTag, false));
    // After the fall's short beat.
    Frames(static_cast<int>(std::ceil(Game()->deathFadeSeconds * 60)) + 3);
    ASSERT_TRUE(Game());
    EXPECT_FALSE(old) << "the scene was loaded afresh";
    EXPECT_TRUE(Game()->mushroom);
    EXPECT_EQ(Game()->state, GameState::Jumping) << "no title after a death";
    EXPECT_EQ(PlayReport::deaths(), 1);
}

TEST_F(PlayRules, AFallIsHeardAndFadesOutBeforeTheRestart) {
    // The persistent fade and sound of the boot scene, and the synthesised effects of the build.
    engine::Resources::AddRoot(std::string(ZELVINT_BINARY_DIR) + "/resources");
    auto* boot = engine::GameObject::Create("Boot");
    engine::DontDestroyOnLoad(boot);
    auto* fade = boot->AddComponent<FadeManager>();
    auto* sound = boot->AddComponent<SoundManager>();
    fade->Hide();
    StartStuck();
    // The fade draws (and so advances) in the interface pass of a presented frame.
    auto presented = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
            engine::Engine::CallOnGUI();
        }
    };
    presented(40);  // the start-up fade-in is over
    ASSERT_EQ(fade->fadeAlpha, 0.0f);
    engine::Ref<Mushroom> old(Character());
    for (const auto& j : old->avatar->JointArray()) j->SetBodyType(engine::RigidbodyType2D::Kinematic);
    old->avatar->JointHead()->SetPosition({0, old->deadHeight - 1});
    presented(1);
    ASSERT_EQ(PlayReport::deaths(), 1);
    EXPECT_TRUE(std::any_of(sound->seSourceList.begin(), sound->seSourceList.end(), [](const auto& a) {
        return a.Name().find("se_fall") != std::string::npos;
    })) << "the fall is heard at once";
    // The stage stays while the screen fades out...
    const int fadeFrames = static_cast<int>(std::ceil(Game()->deathFadeSeconds * 60));
    presented(fadeFrames - 2);
    EXPECT_TRUE(old) << "restarted before the fade was over";
    EXPECT_GT(fade->fadeAlpha, 0.8f);
    // ...then restarts straight into play and fades back in.
    presented(6);
    EXPECT_FALSE(old);
    ASSERT_TRUE(Game());
    EXPECT_EQ(Game()->state, GameState::Jumping);
    presented(fadeFrames + 4);
    EXPECT_EQ(fade->fadeAlpha, 0.0f);
    EXPECT_EQ(PlayReport::deaths(), 1);
}

TEST_F(PlayRules, HomeButtonReloadsOntoTheTitle) {
    StartStuck();
    LocalCacheManager::Save(GameManager::RestartTag, true);
    Down({80, 80});
    Frame();
    Up({80, 80});
    Frames(4);
    EXPECT_FALSE(LocalCacheManager::Exists(GameManager::RestartTag));
    ASSERT_TRUE(Game());
    EXPECT_EQ(Game()->state, GameState::Waiting);
}

TEST_F(PlayRules, GoalCountsOnLeavingTheLineAndAddsOneStage) {
    StartStuck();
    Mushroom* m = Character();
    const int stage = GameDataManager::GameData().stage;
    const float goalX = Game()->stageManager->goal->GoalPositionX();
    // Loose and weightless, so the chain stays where the test puts it (and still meets triggers).
    engine::DestroyImmediate(m->connectedJoint);
    for (const auto& j : m->avatar->JointArray()) j->SetGravityScale(0);
    // Moves the chain as it is, centre joint to (x, 2).
    auto moveAll = [&](float x) {
        const Vector2 delta = Vector2{x, 2} - m->CenterJoint()->position();
        for (const auto& j : m->avatar->JointArray()) {
            j->SetPosition(j->position() + delta);
            j->SetVelocity({0, 0});
            j->SetAngularVelocity(0);
        }
        Frames(2);
    };
    moveAll(goalX);
    EXPECT_EQ(Game()->state, GameState::Jumping) << "entering the line is not the goal";
    ASSERT_TRUE(m->tutorialObject->activeSelf()) << "stage 1 shows the drag hint";
    moveAll(goalX + 3);
    EXPECT_EQ(Game()->state, GameState::Goal);
    EXPECT_FALSE(m->tutorialObject->activeSelf()) << "the drag hint stays over the result";
    EXPECT_EQ(GameDataManager::GameData().stage, stage + 1);
    EXPECT_EQ(PlayReport::goals(), 1);
    Game()->ChangeState(GameState::Goal);
    EXPECT_EQ(GameDataManager::GameData().stage, stage + 1) << "a state is never entered twice";
    moveAll(goalX);
    moveAll(goalX + 3);
    EXPECT_EQ(PlayReport::goals(), 1);
}

TEST_F(PlayRules, GoalHopPassesTheApexAfterOneSecondAndLandsAfterTwo) {
    StartStuck();
    Mushroom* m = Character();
    // Only the centre joint is driven; the test frees it from the chain to follow it exactly.
    auto* c = m->CenterJoint();
    for (auto* j : c->gameObject()->GetComponents<engine::HingeJoint2D>()) engine::DestroyImmediate(j);
    for (const auto& j : m->avatar->JointArray())
        if (j.get() != c) engine::DestroyImmediate(j->gameObject());
    c->SetPosition({0, 0});
    m->goalJumpHeight = 10;  // the built-in default; the scene keeps its hop lower
    m->goalJumpTime = 2;
    m->isGoaled = true;
    m->GoalToResult({10, 0, 0});
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60.0f);
    EXPECT_NEAR(c->position().x, 5, 0.3f);
    EXPECT_NEAR(c->position().y, 10, 0.3f);
    // The last physics move is taken by the step after the one that asked for it.
    for (int i = 0; i < 63; ++i) Frame(1.0f / 60.0f);
    EXPECT_NEAR(c->position().x, 10, 0.3f);
    EXPECT_NEAR(c->position().y, 0, 0.3f);
}

TEST_F(PlayRules, FirstStickShowsTheHintOnlyOnStageOne) {
    StartStuck();
    EXPECT_TRUE(Character()->tutorialObject->activeSelf());
    // It has done its work with the first throw, and does not come back at the next stick.
    Drag({2.5f, 2.5f});
    Frames(2);
    EXPECT_FALSE(Character()->IsConnecting());
    EXPECT_FALSE(Character()->tutorialObject->activeSelf()) << "the character would fly behind the hint";
    ASSERT_TRUE(WaitConnected());
    EXPECT_FALSE(Character()->tutorialObject->activeSelf());
    TearDown();
    SetUp();
    GameDataManager::GameData().stage = 2;
    StartStuck();
    EXPECT_FALSE(Character()->tutorialObject->activeSelf());
}

// A throw into a ceiling squeezes the chain; a bone that meets another bone of the same chain is
// not something to stick to (it held the character where it was, and the throw did nothing).
TEST_F(PlayRules, TheCharacterNeverSticksToItsOwnBones) {
    StartStuck();
    Mushroom* m = Character();
    const auto& joints = m->avatar->JointArray();
    ASSERT_GE(joints.size(), 3u);
    auto touch = [&](engine::Rigidbody2D* body) {
        m->state = MushroomState::ConnectableAll;
        engine::Collision2D c;
        c.rigidbody = body;
        m->Connect(joints[0]->transform(), c);
        return m->IsConnecting();
    };
    m->Jump({0, 1});
    for (size_t i = 1; i < joints.size(); ++i) EXPECT_FALSE(touch(joints[i].get())) << "stuck to its own bone " << i;
    auto* other = engine::GameObject::Create("Other")->AddComponent<engine::Rigidbody2D>();
    other->SetBodyType(engine::RigidbodyType2D::Static);
    EXPECT_TRUE(touch(other)) << "anything else still takes it";
}

}  // namespace
}  // namespace zelvint
