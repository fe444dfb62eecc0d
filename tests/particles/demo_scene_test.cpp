// A small headless scene: an animated mushroom slides in, fades, and at the end of its clip an
// animation event starts a particle burst. The screenshots go to the build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "tests/core/core_test_support.h"

namespace {

// Takes the animation event on behalf of the scene: the clip names a function, the call arrives
// here through the registered name, and it passes on to the particles and the sound. Both
// references are filled from scene fields, so a run also covers resolving them.
class BurstOnEvent : public engine::Behaviour {
public:
    engine::Ref<engine::ParticleSystem> burst;
    engine::Ref<engine::AudioSource> pop;
    int fired = 0;
    // Counts before it looks at the references, so fired shows that the event arrived even when a
    // reference is unset.
    void OnArrived() {
        ++fired;
        if (burst) burst->Play();
        if (pop) pop->Play();
    }
};

}  // namespace

// These strings must match the text written by the test: the component type, its two fields and
// the function named by the clip's event. fired is not registered, so the test reads it through
// the C++ pointer.
ENGINE_REGISTER(BurstOnEvent, engine::Behaviour,
                .Field("burst", &BurstOnEvent::burst)
                    .Field("pop", &BurstOnEvent::pop)
                    .Method("OnArrived", &BurstOnEvent::OnArrived))

namespace {

const char* kMushroom =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" viewBox="0 0 120 120">
  <rect x="44" y="58" width="32" height="48" rx="12" fill="#F6E7C8" stroke="#5A2A1A" stroke-width="4"/>
  <path d="M10 66 Q10 14 60 14 Q110 14 110 66 Z" fill="#E8553D" stroke="#5A2A1A" stroke-width="4" stroke-linejoin="round"/>
  <circle cx="40" cy="40" r="8" fill="#FFFFFF"/><circle cx="76" cy="34" r="6" fill="#FFFFFF"/><circle cx="88" cy="54" r="5" fill="#FFFFFF"/>
  <circle cx="54" cy="80" r="3" fill="#3B2F2F"/><circle cx="66" cy="80" r="3" fill="#3B2F2F"/>
</svg>)";

class DemoSceneTest : public coretest::WorldTest {};

TEST_F(DemoSceneTest, AnimatedObjectMovesFadesAndItsEventStartsABurst) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Screen::SetSize(375, 667);
    WriteFile("Sprites/demo_mushroom.svg", kMushroom);
    // Flat tangents at both ends make the slide a symmetric ease, which passes exactly -0.8 at
    // half time. The event sits at the very end of the clip, so it is lost if the state is left
    // before the clip has played through.
    WriteFile("Animations/Demo/Arrive.anim", R"({"length": 1.0, "curves": [
        {"property": "localPosition.x", "keys": [{"time": 0, "value": -1.6, "inTangent": 0, "outTangent": 0},
                                                  {"time": 1, "value": 0, "inTangent": 0, "outTangent": 0}]},
        {"property": "localEulerAngles.z", "keys": [[0, 30], [0.8, -8], [1, 0]]},
        {"property": "localScale.y", "keys": [[0, 1], [0.85, 1], [0.92, 0.8], [1, 1]]},
        {"type": "SpriteRenderer", "property": "color.a", "keys": [[0, 0.15], [0.6, 1]]}],
      "events": [{"time": 1.0, "function": "OnArrived"}]})");
    WriteFile("Animations/Demo/Fade.anim", R"({"length": 0.6, "curves": [
        {"type": "SpriteRenderer", "property": "color.a", "keys": [[0, 1], [0.6, 0.35]]}]})");
    // Exit time 1 means one full pass of Arrive, so the event at its end comes before Fade takes
    // over the alpha.
    WriteFile("Animations/Demo/Demo.controller", R"({"layers": [{"states": [
        {"name": "Arrive", "clip": "Animations/Demo/Arrive", "transitions": [{"to": "Fade", "hasExitTime": true, "exitTime": 1}]},
        {"name": "Fade", "clip": "Animations/Demo/Fade"}]}]})");
    // The order of the root objects matters: the camera is 0 and the mushroom is 1, and the test
    // picks the mushroom by index. The burst has playOnAwake off and no rate, so its 40 particles
    // wait for OnArrived. The fixed seed keeps the screenshots repeatable.
    WriteFile("Scenes/Demo.json", R"({"objects": [
      {"name": "Main Camera", "components": [{"type": "Camera", "fields": {"orthographicSize": 3.335, "backgroundColor": "#FBF3E4"}}]},
      {"name": "Mushroom", "transform": {"localPosition": [-1.6, 0.2, 0]}, "components": [
        {"type": "SpriteRenderer", "fields": {"sprite": "Sprites/demo_mushroom", "sortingOrder": 1}},
        {"type": "Animator", "fields": {"controller": "Animations/Demo/Demo"}},
        {"type": "AudioSource", "fields": {"clip": "Sounds/SE/se_pop", "playOnAwake": false}},
        {"type": "BurstOnEvent", "fields": {"burst": "Mushroom/Burst#ParticleSystem", "pop": "Mushroom#AudioSource"}}],
       "children": [{"name": "Burst", "transform": {"localPosition": [0, 0.4, 0]}, "components": [
         {"type": "ParticleSystem", "fields": {"randomSeed": 3, "useAutoRandomSeed": false,
           "main": {"duration": 1, "loop": false, "playOnAwake": false, "startLifetime": [0.6, 1.1], "startSpeed": [2.5, 5],
                    "startSize": [0.12, 0.26], "gravityModifier": 0.6,
                    "startColor": {"colorMin": "#F26B38", "colorMax": "#FFD45A"}},
           "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 40}]},
           "shape": {"shapeType": 4, "radius": 0.3, "angle": 55},
           "colorOverLifetime": {"enabled": true, "color": {"gradient": {"alphaKeys": [{"time": 0, "alpha": 1}, {"time": 1, "alpha": 0}]}}},
           "trails": {"enabled": true, "lifetime": 0.15, "minVertexDistance": 0.05, "widthOverTrail": 0.4}}},
         {"type": "ParticleSystemRenderer", "fields": {"sortingOrder": 2}}]}]}]})");
    {
        // A short pop: a falling tone with a quick decay.
        std::vector<float> pop(48000 / 10);
        // The phase is (900 - 3000t)t, so the pitch heard is its derivative, 900 - 6000t: it falls
        // from 900 Hz to 300 Hz over the 0.1 s. The amplitude falls from 0.6 to about 0.01, so the
        // end doesn't click.
        for (size_t i = 0; i < pop.size(); ++i) {
            const float t = static_cast<float>(i) / 48000.0f;
            pop[i] = 0.6f * std::exp(-t * 40.0f) * std::sin(2.0f * 3.14159265f * (900.0f - 3000.0f * t) * t);
        }
        WriteFile("Sounds/SE/se_pop.wav", engine::EncodeWav16(pop.data(), pop.size(), 1, 48000));
    }
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    // Drops resources cached earlier, so the load below reads the files just written.
    engine::Resources::ClearCache();
    // Must exist before the load, since it is the load's errors that are counted.
    engine::ScopedLogCapture log;
    ASSERT_NE(engine::SceneManager::LoadSceneImmediate("Demo"), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    auto* go = engine::SceneManager::GetSceneByName("Demo")->GetRootGameObjects()[1];
    auto* sprite = go->GetComponent<engine::SpriteRenderer>();
    auto* receiver = go->GetComponent<BurstOnEvent>();
    // OnArrived skips an unset reference silently, so a path that failed to resolve has to be
    // caught here.
    ASSERT_NE(receiver->burst, nullptr);

    const auto out = std::filesystem::path(ZELVINT_BINARY_DIR) / "demo";
    std::filesystem::create_directories(out);
    // Starts before the first frame, so that sample positions in the recording can be worked out
    // from frame numbers.
    ASSERT_TRUE(engine::Audio::StartCapture((out / "anim_particles.wav").string()));
    struct Shot {
        int frame;
        const char* name;
    } shots[] = {
        {15, "anim_particles_1_sliding.png"}, {66, "anim_particles_2_burst.png"}, {84, "anim_particles_3_fading.png"}};
    // Index of the next shot to take. It moves on only when its frame comes up, so shots must be
    // in ascending frame order or the later ones are never taken.
    size_t next = 0;
    float xAt30 = 0, alphaAt15 = 0;
    int burstFrame = -1;
    // 150 frames are 2.5 s. Arrive ends at 1.0 s and Fade at 1.6 s; the longest particle life of
    // 1.1 s plus a 0.15 s trail ends by 2.25 s, so everything has settled.
    for (int f = 1; f <= 150; ++f) {
        Frame();
        if (f == 15) alphaAt15 = sprite->color.a;
        if (f == 30) xAt30 = go->transform()->localPosition().x;
        // Keeps the first frame on which the event was seen; -1 means not yet.
        if (burstFrame < 0 && receiver->fired) burstFrame = f;
        if (next < std::size(shots) && shots[next].frame == f) {
            EXPECT_TRUE(engine::platform::CaptureScreenshot((out / shots[next].name).string())) << shots[next].name;
            ++next;
        }
    }
    // Moves: half-way through the ease the mushroom is half-way in.
    EXPECT_NEAR(xAt30, -0.8f, 0.05f);
    EXPECT_NEAR(go->transform()->localPosition().x, 0.0f, 1e-4f);
    // Fades in, then out after its event.
    EXPECT_LT(alphaAt15, 0.6f);
    // Fade ended around frame 96, so this also checks that the last value is held.
    EXPECT_NEAR(sprite->color.a, 0.35f, 1e-3f);
    // The event fired once, on the frame its clip ended (60 frames of 1/60 s), and started the burst.
    EXPECT_EQ(receiver->fired, 1);
    EXPECT_EQ(burstFrame, 60);
    EXPECT_FALSE(receiver->burst->IsAlive()) << "the burst has played out by frame 150";
    for (const auto& s : shots) EXPECT_TRUE(std::filesystem::exists(out / s.name)) << s.name;
    // The sound of the event is in the recording, starting with the frame the event fired in.
    ASSERT_TRUE(engine::Audio::StopCapture());
    auto wav = engine::DecodeWav(engine::ReadFileBytes(out / "anim_particles.wav").value(), "rec");
    ASSERT_NE(wav, nullptr);
    // 48000 samples a second over 60 frames a second gives 800 per frame. samples() counts per
    // channel.
    EXPECT_EQ(wav->samples(), 150u * 800u);
    // Peak over a range given in samples per channel. The data interleaves two channels, hence the
    // doubling; a range past the end is cut short, and an empty one gives 0.
    auto loudness = [&](size_t from, size_t to) {
        float peak = 0;
        for (size_t i = from * 2; i < to * 2 && i < wav->data().size(); ++i)
            peak = std::max(peak, std::fabs(wav->data()[i]));
        return peak;
    };
    EXPECT_EQ(loudness(0, 60 * 800), 0.0f) << "silence until the event";
    // Six frames are 4800 samples, the full length of the pop.
    EXPECT_GT(loudness(60 * 800, 66 * 800), 0.2f) << "the pop right after it";
    // Audio, the render target and the screen size are global, so they are put back for the tests
    // that follow.
    engine::Audio::Shutdown();
    engine::RenderSystem::DropHeadlessTarget();
    engine::Screen::SetSize(750, 1334);
}

}  // namespace
