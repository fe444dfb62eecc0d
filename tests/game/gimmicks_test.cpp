// Gimmick components on small hand-built objects, touched through their contact hooks.
#include <gtest/gtest.h>

#include <set>

#include "../core/core_test_support.h"
#include "engine/physics/collider2d.h"
#include "foundation/time_manager.h"
#include "game/gimmicks/gimmicks.h"
#include "game/play_math.h"
#include "game/sound.h"
#include "presentation/sound_manager.h"

namespace zelvint {
namespace {

using engine::Vector2;

// Supplies the bodies that the tests pass straight to the contact hooks, so no real collision has
// to be simulated. Objects named bone_kinoko_N play the character; crates play everything else.
class Gimmicks : public coretest::WorldTest {
protected:
    engine::GameObject* Bone(const std::string& name = "bone_kinoko_1") {
        auto* go = NewObject(name);
        // Without gravity a bone's velocity changes only through what a gimmick does to it.
        go->AddComponent<engine::Rigidbody2D>()->SetGravityScale(0);
        go->AddComponent<engine::CircleCollider2D>();
        return go;
    }
    // Fills in only the touching object's side of a contact. The collider and rigidbody are null
    // for a bare object such as the rocket test's crate, so the hooks must cope with that.
    static engine::Collision2D From(engine::GameObject* go) {
        engine::Collision2D c;
        c.gameObject = go;
        c.collider = go->GetComponent<engine::Collider2D>();
        c.rigidbody = go->GetComponent<engine::Rigidbody2D>();
        return c;
    }
};

// Counts the calls, because a plain flag could not tell a second trigger from the first.
class CountingSwitch : public SwitchGimmick {
public:
    int count = 0;
    void On() override { ++count; }
};

TEST_F(Gimmicks, RocketIgnitesOnceOnlyForTheCharacterAndFiresForItsTimeOfGameTime) {
    auto* go = NewObject("Rocket");
    auto* body = go->AddComponent<engine::Rigidbody2D>();
    // Starting as kinematic lets the later Dynamic check prove that OnFiring hands the body over
    // to physics.
    body->SetBodyType(engine::RigidbodyType2D::Kinematic);
    go->AddComponent<engine::BoxCollider2D>();
    auto* rocket = go->AddComponent<Rocket>();
    rocket->_rigidbody = body;
    int ignitions = 0;
    rocket->onIgnitionEvent.AddListener([&] { ++ignitions; });

    rocket->OnCollisionEnter2D(From(NewObject("Crate")));
    EXPECT_EQ(rocket->state, Rocket::RocketState::Wait);
    rocket->OnCollisionEnter2D(From(Bone()));
    // A different bone touches the rocket, so ignition has to be refused because of the rocket's
    // own state, not because the same object came back.
    rocket->OnCollisionEnter2D(From(Bone("bone_kinoko_2")));
    EXPECT_EQ(ignitions, 1);
    EXPECT_EQ(rocket->state, Rocket::RocketState::Ignition);

    auto* tm = NewObject("TimeManager")->AddComponent<TimeManager>();
    tm->ChangeTimeScale(0.2f);
    Frame();
    // Called by hand, since contact takes the rocket only as far as Ignition.
    rocket->OnFiring();
    EXPECT_EQ(body->bodyType(), engine::RigidbodyType2D::Dynamic);
    // Measured on the real clock: 1 s of game time at scale 0.2 takes 1 / 0.2 = 5 s. The 10 s cap
    // in the loop ends the test if the rocket never leaves Firing.
    const double started = realTime_;
    while (rocket->state == Rocket::RocketState::Firing && realTime_ - started < 10) Frame(0.01f);
    EXPECT_EQ(rocket->state, Rocket::RocketState::End);
    EXPECT_NEAR(realTime_ - started, 5.0, 0.05) << "1 s of game time at a time scale of 0.2";
    EXPECT_GT(body->velocity().y, 0) << "the thrust points along the rocket's up axis";
    // Puts the time scale back so that 0.2 does not carry over into later tests.
    tm->Reset();
}

TEST_F(Gimmicks, SwitchTriggersOnceAndNotForOtherBodies) {
    auto* go = NewObject("Switch");
    auto* sw = go->AddComponent<Switch>();
    auto* effect = go->AddComponent<CountingSwitch>();
    sw->switchGimmick = effect;
    sw->OnCollisionEnter2D(From(NewObject("Crate")));
    EXPECT_FALSE(sw->isOn);
    EXPECT_EQ(effect->count, 0);
    // Each Bone() call creates a new object, so the switch must also ignore a second body once it
    // is on.
    sw->OnCollisionEnter2D(From(Bone()));
    sw->OnCollisionEnter2D(From(Bone()));
    EXPECT_TRUE(sw->isOn);
    EXPECT_EQ(effect->count, 1);
}

TEST_F(Gimmicks, DestroyComponentGimmickRemovesItsComponents) {
    auto* gate = NewObject("Gate");
    auto* collider = gate->AddComponent<engine::BoxCollider2D>();
    auto* keep = gate->AddComponent<engine::CircleCollider2D>();
    auto* g = gate->AddComponent<DestroyComponentGimmick>();
    // The null entry acts as an empty slot that On has to skip. The circle collider is left out of
    // the list to show that unlisted components survive.
    g->componentArray = {collider, nullptr};
    g->On();
    // The removal is only looked for after a frame, which gives deferred destruction time to
    // finish.
    Frame();
    EXPECT_EQ(gate->GetComponent<engine::BoxCollider2D>(), nullptr);
    EXPECT_EQ(gate->GetComponent<engine::CircleCollider2D>(), keep);
}

TEST_F(Gimmicks, BrazierFireSoundsWhileAnyBoneIsInside) {
    // The synthesised effects of the build.
    engine::Resources::AddRoot(std::string(ZELVINT_BINARY_DIR) + "/resources");
    auto* sound = NewObject("Sound")->AddComponent<SoundManager>();
    auto* brazier = NewObject("Brazier")->AddComponent<Brazier>();
    // The sound counts as playing while its key is present in the loop dictionary.
    auto playing = [&] { return sound->seLoopSourceDic.count(Brazier::FireSound) > 0; };
    auto* a = Bone("bone_kinoko_0")->GetComponent<engine::Collider2D>();
    auto* b = Bone("bone_kinoko_3")->GetComponent<engine::Collider2D>();
    auto* crate = NewObject("Crate")->AddComponent<engine::BoxCollider2D>();
    brazier->OnTriggerEnter2D(*crate);
    EXPECT_FALSE(playing());
    brazier->OnTriggerEnter2D(*a);
    brazier->OnTriggerEnter2D(*b);
    EXPECT_TRUE(playing());
    brazier->OnTriggerExit2D(*a);
    EXPECT_TRUE(playing()) << "one bone still in the fire";
    // The crate was never counted on entry, so its exit must not count either. The counter goes 2
    // with both bones, 1 after the first leaves, still 1 here, and 0 after the second.
    brazier->OnTriggerExit2D(*crate);
    EXPECT_EQ(brazier->counter, 1);
    brazier->OnTriggerExit2D(*b);
    EXPECT_FALSE(playing());
    brazier->OnTriggerEnter2D(*a);
    ASSERT_TRUE(playing());
    // The bone is still inside and no exit hook is called, so the brazier's own destruction has to
    // release the loop.
    engine::DestroyImmediate(brazier->gameObject());
    EXPECT_FALSE(playing()) << "the loop never outlives its fire";
}

TEST_F(Gimmicks, OneBrazierGoingOutLeavesTheFireOfAnotherBurning) {
    engine::Resources::AddRoot(std::string(ZELVINT_BINARY_DIR) + "/resources");
    auto* sound = NewObject("Sound")->AddComponent<SoundManager>();
    auto* first = NewObject("Brazier1")->AddComponent<Brazier>();
    auto* second = NewObject("Brazier2")->AddComponent<Brazier>();
    auto playing = [&] { return sound->seLoopSourceDic.count(Brazier::FireSound) > 0; };
    auto* head = Bone("bone_kinoko_0")->GetComponent<engine::Collider2D>();
    auto* tail = Bone("bone_kinoko_3")->GetComponent<engine::Collider2D>();
    // Both braziers use the same loop key, so each needs a hold of its own; otherwise the first
    // exit would silence the second fire.
    first->OnTriggerEnter2D(*head);
    second->OnTriggerEnter2D(*tail);
    first->OnTriggerExit2D(*head);
    EXPECT_TRUE(playing()) << "the second brazier still burns a bone";
    first->OnTriggerExit2D(*head);  // a stray exit never takes the other's hold
    EXPECT_TRUE(playing());
    // The first brazier holds nothing by now, so its destruction must not release the loop a
    // second time.
    engine::DestroyImmediate(first->gameObject());
    EXPECT_TRUE(playing());
    second->OnTriggerExit2D(*tail);
    EXPECT_FALSE(playing());
    // Exactly 0 shows that holds and releases balance, with nothing taken by the stray exit or the
    // destruction.
    EXPECT_EQ(GameSound::SELoopHolders(Brazier::FireSound), 0);
}

TEST_F(Gimmicks, ClockShowsLocalTimeWithClockwiseHands) {
    auto* go = NewObject("Clock");
    auto* clock = go->AddComponent<Clock>();
    auto hand = [&](const char* name) {
        auto* h = NewObject(name, go->transform())->AddComponent<engine::SpriteRenderer>();
        return engine::Ref<engine::SpriteRenderer>(h);
    };
    clock->hourSpriteRenderer = hand("Hour");
    clock->minuteSpriteRenderer = hand("Minute");
    clock->secondSpriteRenderer = hand("Second");
    clock->ShowTime(15, 30, 45);
    // 15 h wraps to 3, so the hour hand is at 3 * 30 + 30 * 0.5 = 105 degrees; the seconds do not
    // move it. The minute hand is at 30 * 6 + 45 * 0.1 = 184.5 and the second hand at 45 * 6 =
    // 270. Clockwise is negative.
    EXPECT_FLOAT_EQ(clock->hourAngle, -105.0f);
    EXPECT_FLOAT_EQ(clock->minuteAngle, -184.5f);
    EXPECT_FLOAT_EQ(clock->secondAngle, -270.0f);
    EXPECT_EQ(clock->prevSecond, 45);
    // Read back normalised to [0, 360).
    EXPECT_NEAR(clock->hourSpriteRenderer->transform()->localEulerAngles().z, 255.0f, 1e-3f);
    // -270 + 360 = 90.
    EXPECT_NEAR(clock->secondSpriteRenderer->transform()->localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(PlayMath::ClockHandAngles(0, 0, 0).hour, 0.0f);
    EXPECT_FLOAT_EQ(PlayMath::ClockHandAngles(12, 0, 0).hour, 0.0f);
}

TEST_F(Gimmicks, HotPlateBouncesEveryTouchingBodyWithinItsRange) {
    auto* plate = NewObject("HotPlate")->AddComponent<HotPlate>();
    // Named as a crate on purpose: the plate acts on bodies that are not part of the character
    // too.
    auto* crate = Bone("Crate");
    // The starting values lie outside the expected range on opposite sides, so the first sample
    // replaces both.
    float lo = 10, hi = 0;
    for (int i = 0; i < 200; ++i) {
        // Each contact must set the vertical speed, not add to it, or 200 calls would climb far
        // past 1.5.
        plate->OnCollisionStay2D(From(crate));
        const Vector2 v = crate->GetComponent<engine::Rigidbody2D>()->velocity();
        EXPECT_FLOAT_EQ(v.x, 0);
        lo = std::min(lo, v.y);
        hi = std::max(hi, v.y);
    }
    EXPECT_GE(lo, 0.5f);
    EXPECT_LE(hi, 1.5f);
    // These two bounds check the spread. If the draws are even over 0.5 to 1.5, the chance that
    // 200 of them all miss the lowest tenth is 0.9^200, below one in a billion.
    EXPECT_LT(lo, 0.6f);
    EXPECT_GT(hi, 1.4f);
}

TEST_F(Gimmicks, SpringHingeTorquePushesBackPastTheLimits) {
    // With a factor of 4 the torque is 2 per degree beyond the limit and has the sign of the
    // overshoot: 30 is 10 past 20 and gives 20, 21 gives 2. Exactly on a limit it is 0.
    struct Case {
        float angle, torque;
    };
    for (Case c : {Case{30, 20}, Case{-30, -20}, Case{20, 0}, Case{-20, 0}, Case{0, 0}, Case{21, 2}})
        EXPECT_FLOAT_EQ(PlayMath::SpringHingeTorque(c.angle, -20, 20, 4), c.torque) << c.angle;
}

TEST_F(Gimmicks, NoodleSplashesOnceForTheCharacter) {
    auto* bowl = NewObject("Bowl");
    auto* splash = NewObject("Splash", bowl->transform());
    splash->SetActive(false);
    auto* noodle = bowl->AddComponent<Noodle>();
    noodle->effect = splash;
    auto* crate = NewObject("Crate")->AddComponent<engine::BoxCollider2D>();
    // The crate has to come first: once the bone has switched the splash on, a wrong reaction to
    // the crate could not be seen.
    noodle->OnTriggerEnter2D(*crate);
    EXPECT_FALSE(splash->activeSelf());
    noodle->OnTriggerEnter2D(*Bone()->GetComponent<engine::Collider2D>());
    EXPECT_TRUE(splash->activeSelf());
}

TEST_F(Gimmicks, ConstantRotationTurnsByItsSpeedPerStep) {
    auto* go = NewObject("Rotor");
    auto* body = go->AddComponent<engine::Rigidbody2D>();
    body->SetBodyType(engine::RigidbodyType2D::Kinematic);
    go->AddComponent<engine::BoxCollider2D>();
    go->AddComponent<ConstantRotation>()->speed = 90;
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60.0f);
    // 49 steps of 0.02 s cover 0.98 s, or 88.2 degrees. The tolerance of 2 is a little more than
    // one step of 1.8 degrees.
    EXPECT_NEAR(body->rotation(), 90.0f * 0.98f, 2.0f) << "49 of 50 steps taken after one second";
}

TEST_F(Gimmicks, RandomSpriteChooserPicksFromItsArray) {
    auto* go = NewObject("Deco");
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    // Inactive while the chooser is added, so that it does not pick before its array and renderer
    // are assigned.
    go->SetActive(false);
    auto* chooser = go->AddComponent<RandomSpriteChooser>();
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    for (int i = 0; i < 3; ++i) sprites.push_back(std::make_shared<engine::Sprite>());
    chooser->spriteArray = sprites;
    chooser->spriteRenderer = r;
    go->SetActive(true);
    // Compares pointers, and no entry is null, so a renderer left without a sprite fails here.
    EXPECT_NE(std::find(sprites.begin(), sprites.end(), r->sprite), sprites.end());
}

}  // namespace
}  // namespace zelvint
