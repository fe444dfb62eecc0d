/*
 * Checks when an AudioSource component counts as playing, as its world is stepped frame by frame
 * on the virtual audio backend. Clips are generated or written as files for a scene to load, and
 * the tests follow isPlaying and time through the end of a clip, a pause, a stopped time scale and
 * deactivation.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/io/log.h"
#include "tests/core/core_test_support.h"

using engine::AudioClip;
using engine::AudioSource;

namespace {

// Only the length matters to these tests; every sample is 0.25.
std::shared_ptr<AudioClip> Silence(double seconds, int rate = 48000) {
    return AudioClip::Create("s", 1, rate, std::vector<float>(static_cast<size_t>(seconds * rate), 0.25f));
}

class AudioSourceTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        engine::Audio::Initialize(engine::AudioBackend::Virtual);
    }
    void TearDown() override {
        // The world goes first, while the mixer is still there for any source that lets go of its
        // voice.
        WorldTest::TearDown();
        engine::Audio::Shutdown();
    }
};

TEST_F(AudioSourceTest, ReportsNotPlayingInTheFirstFrameAfterTheClipEnded) {
    auto* go = NewObject("snd");
    auto* src = go->AddComponent<AudioSource>();
    Frame();
    // 0.1 s = 6 frames of 1/60 s exactly; 0.105 s ends inside the seventh.
    struct Case {
        double seconds;
        // Number of frames after which the source still plays. At 800 samples a frame, 0.1 s is
        // 4800 samples and ends in the sixth, 0.105 s is 5040 and ends in the seventh, and 0.01 s
        // is over within the first.
        int lastPlayingFrame;
    } cases[] = {{0.1, 5}, {0.105, 6}, {0.01, 0}};
    for (const auto& c : cases) {
        src->SetClip(Silence(c.seconds));
        src->Play();
        // Playing is reported right after Play, before any frame has run.
        EXPECT_TRUE(src->isPlaying()) << c.seconds;
        int frames = 0;
        while (src->isPlaying() && frames < 100) {
            Frame();
            ++frames;
            if (frames <= c.lastPlayingFrame) {
                EXPECT_TRUE(src->isPlaying()) << c.seconds << " frame " << frames;
            }
        }
        EXPECT_EQ(frames, c.lastPlayingFrame + 1) << c.seconds;
    }
}

TEST_F(AudioSourceTest, TimeScaleDoesNotStretchSoundButPauseHoldsIt) {
    auto* src = NewObject("snd")->AddComponent<AudioSource>();
    src->SetClip(Silence(1.0));
    src->Play();
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(src->time(), 0.5f, 1e-3f) << "sound runs on unscaled time";
    src->Pause();
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(src->time(), 0.5f, 1e-3f);
    EXPECT_FALSE(src->isPlaying());
    // The time scale is still 0 here; the 30 frames that follow finish the second half of the
    // clip.
    src->UnPause();
    for (int i = 0; i < 29; ++i) Frame();
    EXPECT_TRUE(src->isPlaying());
    Frame();
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceTest, DeactivatingStopsAndPlayOnAwakeRestarts) {
    // The scene names its output as the mixer's path without extension plus the group: Audio/Main
    // and SE.
    WriteFile("Audio/Main.mixer", R"({"groups": [{"name": "SE", "volume": 0.5}]})");
    WriteFile("Scenes/Snd.json", R"({"objects": [{"name": "src", "components": [
        {"type": "AudioSource", "fields": {"clip": "Sounds/SE/tone", "loop": true, "output": "Audio/Main/SE"}}]}]})");
    // 0.1 s of sound, so after 20 frames, a third of a second, only looping can keep it playing.
    std::vector<float> samples(4800, 0.5f);
    auto wav = engine::EncodeWav16(samples.data(), samples.size(), 1, 48000);
    WriteFile("Sounds/SE/tone.wav", wav);
    ASSERT_NE(engine::SceneManager::LoadSceneImmediate("Snd"), nullptr);
    auto* go = engine::SceneManager::GetSceneByName("Snd")->GetRootGameObjects().front();
    auto* src = go->GetComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    ASSERT_NE(src->clip(), nullptr);
    ASSERT_NE(src->outputAudioMixerGroup(), nullptr);
    EXPECT_FLOAT_EQ(src->outputAudioMixerGroup()->EffectiveVolume(), 0.5f);
    EXPECT_TRUE(src->isPlaying()) << "playOnAwake";
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(src->isPlaying()) << "looping";
    go->SetActive(false);
    EXPECT_FALSE(src->isPlaying());
    // Capturing starts after the deactivation, so the one warning counted comes from calling Play
    // on an inactive object.
    engine::ScopedLogCapture log;
    src->Play();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    go->SetActive(true);
    EXPECT_TRUE(src->isPlaying());
    // Reactivating starts the clip from the beginning instead of resuming it.
    EXPECT_FLOAT_EQ(src->time(), 0.0f);
}

}  // namespace
