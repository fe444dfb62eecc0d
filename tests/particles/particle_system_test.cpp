/*
 * Runs particle systems in a test world stepped one frame of 1/60 s at a time, and checks how many
 * particles exist, how long they live and when a system counts as finished. Most tests build a
 * one-shot system with the fixture's Burst helper, change a few settings, call Play and count
 * frames, so the expected numbers follow from rate, duration and lifetime. End notifications come
 * back through a listener component that writes to a global list, which is emptied before each
 * test. The remaining tests load systems from scene text, both valid and malformed, or evaluate
 * gradients directly without a world.
 */
#include "engine/render/particle_system.h"
#include "engine/core/reflection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/log.h"
#include "engine/render/render_system.h"
#include "tests/core/core_test_support.h"

using engine::MinMaxCurve;
using engine::ParticleSystem;

namespace {

// Names of the objects whose systems reported their end, in order of arrival. It is global because
// it must be readable after the listener's call, without holding the component.
std::vector<std::string> g_stopped;

// Must sit on the same object as the particle system, whose stopAction must be Callback. The
// method is found by its registered name, so the string in the registration has to match.
class StopListener : public engine::Behaviour {
public:
    void OnParticleSystemStopped() { g_stopped.push_back(gameObject()->name()); }
};

}  // namespace

ENGINE_REGISTER(StopListener, engine::Behaviour,
                .Method("OnParticleSystemStopped", &StopListener::OnParticleSystemStopped))

namespace {

class ParticleTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The list outlives each test, so names left by an earlier one would end the waiting loop
        // at once or break a comparison.
        g_stopped.clear();
    }
    void TearDown() override {
        WorldTest::TearDown();
        // The render phase may have made a headless target; it must not outlive the test.
        engine::RenderSystem::DropHeadlessTarget();
    }
    // A system that plays once, emitting only by the burst given.
    ParticleSystem* Burst(const std::string& name, int count, MinMaxCurve lifetime, float duration = 1.0f) {
        auto* go = NewObject(name);
        auto* ps = go->AddComponent<ParticleSystem>();
        // Clearing as well as stopping matters: particles already born under the default settings
        // would otherwise be counted by the test.
        ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);  // it played on awake
        ps->main.playOnAwake = false;
        ps->main.loop = false;
        ps->main.duration = duration;
        ps->main.startLifetime = std::move(lifetime);
        ps->main.startSpeed = 1;
        ps->emission.rateOverTime = 0;
        // One burst at system time 0. Its count is a curve too, here a constant; the repeat
        // settings keep their defaults.
        ps->emission.bursts = {engine::ParticleBurst{0, MinMaxCurve(static_cast<float>(count))}};
        // A fixed seed makes random lifetimes the same on every run, so the range checks can't
        // fail by chance.
        ps->useAutoRandomSeed = false;
        ps->randomSeed = 7;
        return ps;
    }
};

TEST_F(ParticleTest, StartLifetimeByMode) {
    // Runs from 1 to 3. A burst at time 0 reads the start, so with the multiplier 2 every particle
    // gets 1 * 2 = 2, while the largest possible value is 3 * 2 = 6.
    engine::AnimationCurve rising = engine::AnimationCurve::Linear(0, 1, 1, 3);
    engine::AnimationCurve low = engine::AnimationCurve::Linear(0, 0.5f, 1, 0.5f);
    engine::AnimationCurve high = engine::AnimationCurve::Linear(0, 2, 1, 2);
    struct Case {
        const char* what;
        MinMaxCurve lifetime;
        float lo, hi;  // every particle's start lifetime within
        float max;     // the largest lifetime the mode can give
    } cases[] = {
        {"constant", MinMaxCurve(1.2f), 1.2f, 1.2f, 1.2f},
        {"two constants", MinMaxCurve::TwoConstants(0.5f, 2.0f), 0.5f, 2.0f, 2.0f},
        {"curve at system time 0, doubled", MinMaxCurve::Curve(rising, 2), 2.0f, 2.0f, 6.0f},
        {"two curves", MinMaxCurve::TwoCurves(low, high), 0.5f, 2.0f, 2.0f},
    };
    for (const auto& c : cases) {
        auto* ps = Burst(c.what, 200, c.lifetime);
        ps->Play();
        Frame();
        // The shortest lifetime is 0.5 s, so after one frame none of the 200 can have died.
        ASSERT_EQ(ps->particleCount(), 200) << c.what;
        float seenLo = 1e9f, seenHi = -1e9f;
        for (const auto& p : ps->particles()) {
            seenLo = std::min(seenLo, p.startLifetime);
            seenHi = std::max(seenHi, p.startLifetime);
        }
        EXPECT_GE(seenLo, c.lo - 1e-5f) << c.what;
        EXPECT_LE(seenHi, c.hi + 1e-5f) << c.what;
        // For the random modes, staying within the limits isn't enough, as one fixed value would
        // pass. From 0.5 to 2.0 the 200 values must spread over more than 0.8 * 1.5 = 1.2.
        if (c.hi > c.lo) {
            EXPECT_GT(seenHi - seenLo, (c.hi - c.lo) * 0.8f) << c.what << ": random over the range";
        }
        EXPECT_FLOAT_EQ(ps->main.startLifetime.Max(), c.max) << c.what;
    }
}

TEST_F(ParticleTest, BurstsAndRateEmitOnTimeAndLoopsRepeatThem) {
    // The 10 s lifetime outlasts the run, so nothing dies and each count is the total emitted so
    // far.
    auto* ps = Burst("burst", 5, MinMaxCurve(10));
    // Three particles at 0.5 s in two cycles 0.25 s apart, so the count goes 5, 8, 11 within one
    // loop.
    ps->emission.bursts.push_back(engine::ParticleBurst{0.5f, MinMaxCurve(3), 2, 0.25f});
    ps->main.loop = true;
    ps->Play();
    Frame();
    EXPECT_EQ(ps->particleCount(), 5);
    for (int i = 0; i < 29; ++i) Frame();  // t = 0.5
    EXPECT_EQ(ps->particleCount(), 8);
    for (int i = 0; i < 15; ++i) Frame();  // t = 0.75: the second cycle of the burst
    EXPECT_EQ(ps->particleCount(), 11);
    // Frame 61 is just past the loop point: the burst at time 0 adds 5 to the 11.
    for (int i = 0; i < 16; ++i) Frame();  // the system loops at 1.0 and bursts again
    EXPECT_EQ(ps->particleCount(), 16);

    auto* rate = Burst("rate", 0, MinMaxCurve(10), 2.0f);
    rate->emission.bursts.clear();
    rate->emission.rateOverTime = 30;
    rate->Play();
    for (int i = 0; i < 120; ++i) Frame();
    // 30 per second for 2 s; the tolerance covers a particle that falls on the boundary of the
    // last frame.
    EXPECT_NEAR(rate->particleCount(), 60, 1);
    EXPECT_FALSE(rate->isEmitting()) << "a system that does not loop stops emitting after its duration";
    // Emission is over, but the particles live 10 s, and a system is alive while it has any.
    EXPECT_TRUE(rate->IsAlive());
}

TEST_F(ParticleTest, EndNotificationComesWhenTheLastParticleHasGone) {
    auto* ps = Burst("fx", 4, MinMaxCurve::TwoConstants(0.2f, 0.5f), 0.25f);
    ps->main.stopAction = engine::ParticleSystemStopAction::Callback;
    ps->gameObject()->AddComponent<StopListener>();
    ps->Play();
    int frames = 0;
    // The limit keeps a notification that never comes from hanging the run; the assertion below
    // then fails on the empty list.
    while (g_stopped.empty() && frames < 200) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(g_stopped, std::vector<std::string>{"fx"});
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_FALSE(ps->isPlaying());
    // Not before the duration (0.25 s = 15 frames), not after the longest life (0.5 s from the burst).
    EXPECT_GE(frames, 15);
    // 0.5 s is 30 frames, plus one for the frame in which the end is noticed.
    EXPECT_LE(frames, 31);

    auto* gone = Burst("gone", 1, MinMaxCurve(0.1f), 0.1f);
    gone->main.stopAction = engine::ParticleSystemStopAction::Destroy;
    // Taken before Play, because the raw pointer must not be used once the system has destroyed
    // its object. The reference then reads as null.
    engine::Ref<engine::GameObject> ref(gone->gameObject());
    gone->Play();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(ref);
}

TEST_F(ParticleTest, TrailsOutliveTheirParticlesWhenAsked) {
    auto* ps = Burst("trail", 1, MinMaxCurve(0.2f), 0.1f);
    ps->trails.enabled = true;
    ps->trails.lifetime = 0.3f;
    // At speed 5 the particle moves about 0.083 units per frame, far above this distance, so the
    // trail gains points steadily.
    ps->trails.minVertexDistance = 0.001f;
    ps->trails.dieWithParticles = false;
    ps->main.startSpeed = 5;
    ps->Play();
    for (int i = 0; i < 12; ++i) Frame();  // 0.2 s: the particle's life is over
    // A dead particle stays in the list while its trail lasts, so particleCount can include
    // particles with no life left.
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_LE(ps->particles()[0].remainingLifetime, 0.0f);
    EXPECT_GT(ps->particles()[0].trail.size(), 2u);
    EXPECT_TRUE(ps->IsAlive());
    // The trail's 0.3 s is 18 frames after the 12 already run; 20 leaves a small margin.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(ps->IsAlive()) << "the trail fades after its own lifetime";
}

TEST_F(ParticleTest, GravityStopAndClear) {
    auto* ps = Burst("fall", 10, MinMaxCurve(5), 3.0f);
    // Without a start speed, gravity alone moves the particles, so the fall can be worked out by
    // hand.
    ps->main.startSpeed = 0;
    ps->main.gravityModifier = 1;
    // Positions are then in world units and can be compared with the height of 3 set below.
    ps->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
    ps->transform()->SetPosition({2, 3, 0});
    ps->Play();
    for (int i = 0; i < 30; ++i) Frame();
    // Half a second of free fall: about 1.23 units down from where they were born.
    for (const auto& p : ps->particles()) EXPECT_NEAR(p.position.y, 3.0f - 0.5f * 9.81f * 0.25f, 0.08f);
    ps->main.stopAction = engine::ParticleSystemStopAction::Callback;
    ps->gameObject()->AddComponent<StopListener>();
    ps->Pause();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isPaused());
    ps->Play();  // resumes
    EXPECT_TRUE(ps->isPlaying());
    // The default stop ends emission only. The particles have lived about half a second of their
    // 5, so all 10 remain.
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_EQ(ps->particleCount(), 10) << "stopping lets the particles live on";
    Frame();
    EXPECT_TRUE(g_stopped.empty()) << "the end notification waits for the last particle";
    // No frame runs between this call and the checks, so clearing the last particles must send the
    // notification within the call itself.
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_EQ(g_stopped, std::vector<std::string>{"fall"});
}

TEST_F(ParticleTest, PrewarmSimulateAndEmit) {
    auto* ps = Burst("warm", 0, MinMaxCurve(2), 1.0f);
    ps->emission.bursts.clear();
    ps->emission.rateOverTime = 20;
    ps->main.loop = true;
    ps->main.prewarm = true;
    ps->Play();
    // No frame has run yet: Play itself simulates one 1 s cycle, at 20 per second.
    EXPECT_NEAR(ps->particleCount(), 20, 1) << "a prewarmed loop starts as if a cycle had run";
    ps->Simulate(1.5f);  // restarts, then runs 1.5 s at once (prewarm adds its cycle first)
    // The prewarm cycle and the 1.5 s make 2.5 s, or 50 particles. Those older than their 2 s
    // lifetime, about 10, are gone.
    EXPECT_NEAR(ps->particleCount(), 40, 2);
    ps->Clear();
    ps->Emit(7);
    EXPECT_EQ(ps->particleCount(), 7);
    ps->main.maxParticles = 10;
    // Asks for 14 in total; with 7 present, there is room for 3 of the new ones.
    ps->Emit(7);
    EXPECT_EQ(ps->particleCount(), 10) << "never more than maxParticles";
}

TEST_F(ParticleTest, SceneFieldsReadEveryLifetimeForm) {
    // The form of startLifetime picks the mode: a number is a constant, a pair of numbers two
    // constants, an object with curve a single curve, and one with curveMin and curveMax two
    // curves.
    WriteFile("Scenes/Fx.json", R"({"objects": [
      {"name": "a", "components": [{"type": "ParticleSystem", "fields": {"main": {"startLifetime": 1.5, "duration": 2, "loop": false},
                                     "trails": {"enabled": true, "lifetime": 0.5}}}]},
      {"name": "b", "components": [{"type": "ParticleSystem", "fields": {"main": {"startLifetime": [0.5, 2.0]}}}]},
      {"name": "c", "components": [{"type": "ParticleSystem", "fields": {"main": {"startLifetime": {"curve": [[0, 1], [1, 4]], "curveMultiplier": 0.5}}}}]},
      {"name": "d", "components": [{"type": "ParticleSystem", "fields": {"main": {"startLifetime": {"curveMin": [[0, 1]], "curveMax": [[0, 3], [1, 2]]},
                                     "startColor": "#FF000080"}, "emission": {"bursts": [{"time": 0, "count": [2, 4]}]},
                                     "shape": {"shapeType": 10, "radius": 0.5}}}]}]})");
    ASSERT_NE(engine::SceneManager::LoadSceneImmediate("Fx"), nullptr);
    auto roots = engine::SceneManager::GetSceneByName("Fx")->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 4u);
    auto* a = roots[0]->GetComponent<ParticleSystem>();
    auto* b = roots[1]->GetComponent<ParticleSystem>();
    auto* c = roots[2]->GetComponent<ParticleSystem>();
    auto* d = roots[3]->GetComponent<ParticleSystem>();
    EXPECT_EQ(a->main.startLifetime.mode, engine::ParticleSystemCurveMode::Constant);
    EXPECT_FLOAT_EQ(a->main.startLifetime.constant, 1.5f);
    EXPECT_FLOAT_EQ(a->main.duration, 2.0f);
    EXPECT_TRUE(a->trails.enabled);
    EXPECT_FLOAT_EQ(a->trails.lifetime.Max(), 0.5f);
    EXPECT_EQ(b->main.startLifetime.mode, engine::ParticleSystemCurveMode::TwoConstants);
    EXPECT_FLOAT_EQ(b->main.startLifetime.constantMax, 2.0f);
    EXPECT_EQ(c->main.startLifetime.mode, engine::ParticleSystemCurveMode::Curve);
    // The highest key, 4, times the multiplier 0.5.
    EXPECT_FLOAT_EQ(c->main.startLifetime.Max(), 2.0f);
    EXPECT_EQ(d->main.startLifetime.mode, engine::ParticleSystemCurveMode::TwoCurves);
    EXPECT_FLOAT_EQ(d->main.startLifetime.Max(), 3.0f);
    // The last two hex digits are the alpha: 80 is 128 of 255.
    EXPECT_FLOAT_EQ(d->main.startColor.color.a, 128 / 255.0f);
    ASSERT_EQ(d->emission.bursts.size(), 1u);
    EXPECT_EQ(d->shape.shapeType, engine::ParticleSystemShapeType::Circle);
    EXPECT_TRUE(d->isPlaying()) << "playOnAwake";
    Frame();
    EXPECT_GE(d->particleCount(), 2);
    EXPECT_LE(d->particleCount(), 4);
    // Particles start within the radius of 0.5, and one frame at 5 units per second adds at most
    // about 0.083.
    for (const auto& p : d->particles())
        EXPECT_LE(engine::Vector2(p.position).magnitude(), 0.5f + 1e-4f + 1.0f / 60 * 5.0f);
}

TEST(ParticleGradient, ColourAndAlphaKeysInterpolateSeparately) {
    engine::Gradient g;
    g.colorKeys = {{engine::Color(1, 0, 0), 1.0f}, {engine::Color(0, 0, 1), 0.0f}};  // out of order on purpose
    // Alpha comes first, then time. Alpha is therefore 1 up to 0.5 and falls to 0 at 1, so at 0.75
    // it is 0.5 while the colour is three quarters red. Times outside 0 to 1 take the nearest end
    // key.
    g.alphaKeys = {{1.0f, 0.5f}, {0.0f, 1.0f}};
    struct Case {
        float t;
        engine::Color c;
    } cases[] = {
        {-1, {0, 0, 1, 1}}, {0.25f, {0.25f, 0, 0.75f, 1}}, {0.75f, {0.75f, 0, 0.25f, 0.5f}}, {2, {1, 0, 0, 0}}};
    for (const auto& c : cases) EXPECT_EQ(g.Evaluate(c.t), c.c) << c.t;
    engine::MinMaxGradient two;
    two.mode = engine::ParticleSystemGradientMode::TwoColors;
    two.colorMin = engine::Color::black();
    two.colorMax = engine::Color::white();
    // The second argument blends between the two colours; halfway from black to white is mid grey.
    EXPECT_EQ(two.Evaluate(0, 0.5f), engine::Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(engine::Gradient{}.Evaluate(0.3f), engine::Color::white());
}

TEST_F(ParticleTest, BadFieldsAreReportedAndKeepDefaults) {
    WriteFile("Scenes/Bad.json", R"({"objects": [
      {"name": "x", "components": [{"type": "ParticleSystem", "fields": {"main": {"startLifetime": {"mode": 9}}}}]}]})");
    // Opened before the load so that the error about the unknown mode is counted.
    engine::ScopedLogCapture log;
    engine::SceneManager::LoadSceneImmediate("Bad");
    EXPECT_GE(log.Count(engine::LogLevel::Error), 1u);
    auto roots = engine::SceneManager::GetSceneByName("Bad")->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 1u);
    // The bad value costs neither the object nor the component: the lifetime stays at its default
    // of 5.
    EXPECT_FLOAT_EQ(roots[0]->GetComponent<ParticleSystem>()->main.startLifetime.constant, 5.0f);
}

}  // namespace
