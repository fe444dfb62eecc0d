/*
 * Steps the mixer by hand and checks what comes out: sample values, voice positions and the step
 * in which a voice ends. The fixture starts Audio on the virtual backend and then installs a
 * device that appends each submitted block to a vector, so the tests see the stream after voice
 * volume, group volume and the master limiter. Time moves only through Audio::Advance, which makes
 * the counts exact. The tests outside the fixture either start and shut down Audio themselves, to
 * try the SDL backend, or only parse mixer JSON.
 */
#include "engine/audio/audio_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "tests/support/temp_path.h"

namespace fs = std::filesystem;
using engine::Audio;
using engine::AudioClip;

namespace {

// At the 48 kHz output rate one such step mixes 800 output frames, the unit behind most counts
// below.
constexpr double kFrame = 1.0 / 60.0;

// Keeps every mixed sample so tests can look at the stream.
class RecordingDevice : public engine::AudioDevice {
public:
    // The vector is borrowed and must outlive the device. The fixture passes its own member and
    // shuts Audio down in TearDown, before that member is destroyed.
    explicit RecordingDevice(std::vector<float>* out) : out_(out) {}
    bool isVirtual() const override { return true; }
    std::string description() const override { return "recorder"; }
    // A frame is a left and right pair, so d holds frames * 2 floats, and output frame k ends up
    // at out[2k] and out[2k + 1].
    void Submit(const float* d, size_t frames) override { out_->insert(out_->end(), d, d + frames * 2); }

private:
    std::vector<float>* out_;
};

// All channels of a clip frame get the same value, its index modulo 1000 divided by 1000, so a
// mixed sample tells which clip frame it came from: frame 100 gives 0.1, and frame 1000 starts
// again at 0.
std::shared_ptr<AudioClip> Ramp(size_t frames, int rate = 48000, int channels = 1) {
    std::vector<float> s(frames * channels);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i / channels % 1000) / 1000.0f;
    return AudioClip::Create("ramp", channels, rate, std::move(s));
}

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Audio::Initialize(engine::AudioBackend::Virtual);
        // Has to follow Initialize, so that the recorder is the device in place when the test body
        // runs.
        Audio::SetDevice(std::make_unique<RecordingDevice>(&out));
    }
    void TearDown() override { Audio::Shutdown(); }
    // Plays the clip alone through a group, 16 frames a step, until it ends; the output frames it
    // took (out holds what was mixed).
    int PlayToTheEnd(const std::shared_ptr<AudioClip>& clip, float volume, bool mute, float groupVolume, float pitch) {
        out.clear();
        // A new group under a new master for each call keeps one case's volume from reaching the
        // next.
        auto group = engine::AudioMixerGroup::Create("g", engine::AudioMixerGroup::Create("Master"));
        group->volume = groupVolume;
        auto v = Audio::mixer().CreateVoice();
        v->clip = clip;
        v->volume = volume;
        v->mute = mute;
        v->pitch = pitch;
        v->group = group;
        v->Play();
        int played = 0;
        // The limit stops a voice that never ends from hanging the test; the longest case here
        // needs 1920 frames.
        while (v->isPlaying() && played < 10000) {
            // Steps of 16 divide 480, 960 and 1920 evenly, so the returned count is exact rather
            // than rounded up to a step.
            Audio::Advance(1.0 / 48000 * 16);
            played += 16;
        }
        return played;
    }
    std::vector<float> out;
};

TEST_F(AudioEngineTest, SourceEndsInTheFirstFrameAtOrAfterItsLength) {
    // 0.11 s is 6.6 frames of 1/60 s: playing through frame 6, finished when frame 7 begins.
    auto v = Audio::mixer().CreateVoice();
    // Six steps use 4800 of the 5280 frames; the seventh finds 480 left and ends the voice inside
    // it.
    v->clip = Ramp(5280);
    v->Play();
    for (int f = 1; f <= 6; ++f) {
        Audio::Advance(kFrame);
        EXPECT_TRUE(v->isPlaying()) << f;
    }
    Audio::Advance(kFrame);
    EXPECT_FALSE(v->isPlaying());
    // Ending by itself also rewinds the voice.
    EXPECT_EQ(v->time(), 0.0f);

    // A clip exactly 6 frames long is over after the sixth frame, not one later.
    auto w = Audio::mixer().CreateVoice();
    w->clip = Ramp(4800, 44100);  // different rate: 4800 frames at 44.1 kHz
    w->Play();
    int frames = 0;
    while (w->isPlaying() && frames < 100) {
        Audio::Advance(kFrame);
        ++frames;
    }
    // 4800 / 44100 * 60 is about 6.53, so the voice ends during the seventh step. The clip's own
    // rate decides its length, not the output rate.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(4800.0 / 44100.0 * 60.0)));
}

TEST_F(AudioEngineTest, VolumeMuteGroupAndPitchShapeTheMixedStream) {
    auto clip = Ramp(960);
    // Each case after the first changes one setting. At pitch 2 output frame 100 reads clip frame
    // 200, hence 0.2, and the 960 frames last 480; at pitch 0.5 it reads frame 50 and they last
    // 1920. Mute silences the voice but leaves its length alone.
    struct Case {
        const char* what;
        float volume;
        bool mute;
        float groupVolume;
        float pitch;
        float expectAt100;  // mixed value of output frame 100
        int framesPlaying;  // output frames until the voice ends
    } cases[] = {
        {"plain", 1.0f, false, 1.0f, 1.0f, 0.100f, 960},
        {"half volume", 0.5f, false, 1.0f, 1.0f, 0.050f, 960},
        {"muted", 1.0f, true, 1.0f, 1.0f, 0.0f, 960},
        {"group at a quarter", 1.0f, false, 0.25f, 1.0f, 0.025f, 960},
        {"double pitch", 1.0f, false, 1.0f, 2.0f, 0.200f, 480},
        {"half pitch interpolates", 1.0f, false, 1.0f, 0.5f, 0.050f, 1920},
    };
    for (const auto& c : cases) {
        const int played = PlayToTheEnd(clip, c.volume, c.mute, c.groupVolume, c.pitch);
        ASSERT_GE(out.size(), 202u) << c.what;
        // The stream is interleaved, so index 200 is the left sample of output frame 100.
        EXPECT_NEAR(out[200], c.expectAt100, 1e-5f) << c.what;
        EXPECT_NEAR(out[201], c.expectAt100, 1e-5f) << c.what << " (right = left for mono)";
        EXPECT_EQ(played, c.framesPlaying) << c.what;
    }
}

// Two-channel clips keep their channels apart: left and right carry different signals (a rising
// and a falling ramp with an offset), and every output frame of each side is the clip's own side,
// interpolated at the voice's position and scaled by the same gain. Runs through the fast inner
// loop and the sample-by-sample end alike.
TEST_F(AudioEngineTest, StereoClipsMixEachChannelOnItsOwnSide) {
    constexpr size_t kFrames = 960;
    std::vector<float> samples(kFrames * 2);
    // Left runs from 0 up to about 0.48 and right from -0.1 down to about -0.34. The signs differ,
    // so swapped or blended channels cannot pass for the right ones.
    auto left = [](double i) { return i / 2000.0; };
    auto right = [](double i) { return -0.1 - i / 4000.0; };
    for (size_t i = 0; i < kFrames; ++i) {
        samples[i * 2] = static_cast<float>(left(static_cast<double>(i)));
        samples[i * 2 + 1] = static_cast<float>(right(static_cast<double>(i)));
    }
    auto clip = AudioClip::Create("stereo", 2, 48000, samples);
    struct Case {
        const char* what;
        float volume, groupVolume, pitch;
    } cases[] = {
        {"plain", 1.0f, 1.0f, 1.0f},
        {"half volume", 0.5f, 1.0f, 1.0f},
        {"group at a quarter", 1.0f, 0.25f, 1.0f},
        {"double pitch", 1.0f, 1.0f, 2.0f},
        {"half pitch interpolates", 0.8f, 1.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayToTheEnd(clip, c.volume, false, c.groupVolume, c.pitch);
        const float gain = c.volume * c.groupVolume;
        // Pitch 2 gives 480 output frames and pitch 0.5 gives 1920.
        const size_t frames = static_cast<size_t>(std::ceil(kFrames / c.pitch));  // to the very end
        ASSERT_GE(out.size(), frames * 2);
        // Mismatches are counted, so a failure prints one number a side instead of a message for
        // each frame.
        size_t wrongLeft = 0, wrongRight = 0;
        for (size_t k = 0; k < frames; ++k) {
            const double pos = static_cast<double>(k) * c.pitch;
            // The neighbour is held at the last clip frame: at pitch 0.5 output frame 1919 sits at
            // 959.5, where i1 would be 960 but becomes 959, and the expected value is simply that
            // of frame 959.
            const double i0 = std::floor(pos), frac = pos - i0, i1 = std::min(i0 + 1, double(kFrames - 1));
            const double l = left(i0) + (left(i1) - left(i0)) * frac, r = right(i0) + (right(i1) - right(i0)) * frac;
            if (std::fabs(out[k * 2] - l * gain) > 1e-5) ++wrongLeft;
            if (std::fabs(out[k * 2 + 1] - r * gain) > 1e-5) ++wrongRight;
        }
        EXPECT_EQ(wrongLeft, 0u) << "left frames off their channel";
        EXPECT_EQ(wrongRight, 0u) << "right frames off their channel";
    }
}

TEST_F(AudioEngineTest, PauseKeepsThePositionAndDelaysTheEnd) {
    auto v = Audio::mixer().CreateVoice();
    // One second, or 60 steps: 30 before the pause and 30 after it. The 120 steps in between must
    // not count.
    v->clip = Ramp(48000);
    v->Play();
    for (int i = 0; i < 30; ++i) Audio::Advance(kFrame);
    EXPECT_NEAR(v->time(), 0.5f, 1e-4f);
    v->Pause();
    EXPECT_FALSE(v->isPlaying());
    for (int i = 0; i < 120; ++i) Audio::Advance(kFrame);
    EXPECT_NEAR(v->time(), 0.5f, 1e-4f);
    v->UnPause();
    for (int i = 0; i < 29; ++i) Audio::Advance(kFrame);
    EXPECT_TRUE(v->isPlaying());
    Audio::Advance(kFrame);
    EXPECT_FALSE(v->isPlaying());
}

TEST_F(AudioEngineTest, LoopWrapsAndSettingTimeSeeks) {
    auto v = Audio::mixer().CreateVoice();
    v->clip = Ramp(1000);
    v->loop = true;
    v->Play();
    // 2500 frames through a 1000-frame clip wrap twice and leave the position at 500.
    Audio::Advance(2500.0 / 48000);
    EXPECT_TRUE(v->isPlaying());
    EXPECT_NEAR(v->position, 500.0, 1e-6);
    v->SetTime(0.01f);
    // The position counts clip frames while SetTime takes seconds: 0.01 * 48000 = 480.
    EXPECT_NEAR(v->position, 480.0, 1e-3);
    v->SetTime(99.0f);  // clamped into the clip
    EXPECT_LT(v->position, 1000.0);
    v->Stop();
    // Stop rewinds, unlike Pause.
    EXPECT_EQ(v->position, 0.0);
}

TEST_F(AudioEngineTest, ReleasedVoicesLeaveTheMixer) {
    Audio::Advance(kFrame);
    auto a = Audio::mixer().CreateVoice();
    size_t before = Audio::mixer().voiceCount();
    // This was the test's only reference, so the count can fall only if the mixer does not keep a
    // released voice alive. It is read after another Advance, which gives the mixer a pass to drop
    // it.
    a.reset();
    Audio::Advance(kFrame);
    EXPECT_EQ(Audio::mixer().voiceCount(), before - 1);
}

TEST_F(AudioEngineTest, CaptureWritesTheMixedStreamToAWavFile) {
    fs::path file = testsupport::TempPath("zelvint_capture_test") / "out.wav";
    // A file left by an earlier run would break the check below that nothing exists before the
    // capture stops.
    fs::remove_all(file.parent_path());
    ASSERT_TRUE(Audio::StartCapture(file.string()));
    auto v = Audio::mixer().CreateVoice();
    v->clip = Ramp(4800);
    v->volume = 0.5f;
    v->Play();
    // 12 steps make 9600 frames, twice the clip's length, so the second half of the file is
    // silence.
    for (int i = 0; i < 12; ++i) Audio::Advance(kFrame);
    EXPECT_FALSE(fs::exists(file));  // appears whole, at the end
    ASSERT_TRUE(Audio::StopCapture());
    auto clip = engine::DecodeWav(engine::ReadFileBytes(file).value(), "out");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), 9600u);
    EXPECT_EQ(clip->channels(), 2);
    // Clip frame 400 is 0.4, halved by the volume. Frame 5000 lies past the clip's 4800.
    EXPECT_NEAR(clip->data()[400 * 2], 0.2f, 1e-3f);
    EXPECT_NEAR(clip->data()[5000 * 2], 0.0f, 1e-6f);
    fs::remove_all(file.parent_path());
}

TEST(AudioDevice, MissingDeviceFallsBackToTheVirtualClockWithAWarning) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "zelvint_no_such_driver", 1);
    engine::ScopedLogCapture log;
    Audio::Initialize(engine::AudioBackend::Sdl);
    EXPECT_TRUE(Audio::usingVirtualDevice());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    auto v = Audio::mixer().CreateVoice();
    // Exactly one step long, so its end shows that the virtual clock still moves voices on.
    v->clip = Ramp(800);
    v->Play();
    Audio::Advance(kFrame);
    EXPECT_FALSE(v->isPlaying());
    Audio::Shutdown();
    // The environment belongs to the whole process; a variable that was not set before is removed
    // rather than left empty.
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioDevice, DummySdlDeviceOpensAndTakesTheStream) {
    // SDL's dummy driver needs no sound hardware, so a real SDL device opens on any build machine.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio::Initialize(engine::AudioBackend::Sdl);
    EXPECT_FALSE(Audio::usingVirtualDevice()) << Audio::deviceDescription();
    auto v = Audio::mixer().CreateVoice();
    v->clip = Ramp(4800);
    v->Play();
    for (int i = 0; i < 6; ++i) Audio::Advance(kFrame);
    EXPECT_FALSE(v->isPlaying());
    Audio::Shutdown();
}

}  // namespace

namespace {

TEST(AudioMixerFile, GroupsNestAndMultiplyTheirVolumes) {
    std::string why;
    auto m = engine::AudioMixer::FromJson(R"({"master": {"volume": 0.5}, "groups": [
        {"name": "SE", "volume": 0.5}, {"name": "Voice", "parent": "SE", "volume": 0.8}, {"name": "BGM", "mute": true}]})",
                                          "Main", &why);
    ASSERT_NE(m, nullptr) << why;
    ASSERT_NE(m->FindGroup("Voice"), nullptr);
    // A group is found by its bare name or by its full path from the master.
    EXPECT_EQ(m->FindGroup("Master/SE/Voice"), m->FindGroup("Voice"));
    EXPECT_EQ(m->FindGroup("Master/Voice"), nullptr) << "a path must follow the parents";
    // 0.5 * 0.5 * 0.8 = 0.2, master and parent included.
    EXPECT_FLOAT_EQ(m->FindGroup("Voice")->EffectiveVolume(), 0.2f);
    EXPECT_FLOAT_EQ(m->FindGroup("BGM")->EffectiveVolume(), 0.0f);
    m->master()->volume = 1.0f;
    EXPECT_FLOAT_EQ(m->FindGroup("SE")->EffectiveVolume(), 0.5f) << "a change applies at once";
}

TEST(AudioMixerFile, DamagedFilesAreRefused) {
    // In order: a top level that is no object, groups that are no array, a group without a name, a
    // parent listed after its child, a name used twice, and a name containing the path separator.
    const char* bad[] = {
        "[1, 2]",
        R"({"groups": {"name": "SE"}})",
        R"({"groups": [{"volume": 1}]})",
        R"({"groups": [{"name": "A", "parent": "B"}, {"name": "B"}]})",
        R"({"groups": [{"name": "A"}, {"name": "A"}]})",
        R"({"groups": [{"name": "A/B"}]})",
    };
    for (const char* j : bad) {
        std::string why;
        EXPECT_EQ(engine::AudioMixer::FromJson(j, "bad", &why), nullptr) << j;
        EXPECT_FALSE(why.empty()) << j;
    }
}

}  // namespace

namespace {

std::shared_ptr<AudioClip> Tone(size_t frames, float amplitude, float hz) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * hz * static_cast<double>(i) / 48000.0));
    return AudioClip::Create("tone", 1, 48000, std::move(s));
}

// The bounds are indices into the interleaved floats, not frames, and the upper one is cut to the
// vector's size. An empty range gives 0.
float Peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0;
    for (size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::fabs(v[i]));
    return p;
}

}  // namespace

TEST_F(AudioEngineTest, TenFullScaleEffectsTogetherStayUnderTheLimitersCeiling) {
    // Holds the voices for the whole test, since the mixer drops released ones.
    std::vector<std::shared_ptr<engine::AudioVoice>> voices;
    for (int i = 0; i < 10; ++i) {
        auto v = Audio::mixer().CreateVoice();
        v->clip = Tone(4800, 1.0f, 220.0f + 30.0f * static_cast<float>(i));  // 0.1 s each
        v->Play();
        voices.push_back(v);
    }
    for (int i = 0; i < 12; ++i) Audio::Advance(kFrame);
    ASSERT_EQ(out.size(), 9600u * 2);
    const float ceiling = engine::MasterLimiter::kDefaultCeiling;
    EXPECT_LE(Peak(out), ceiling);
    // Only the first 4800 frames carry sound, so loudness is looked for there.
    EXPECT_GT(Peak(out, 0, 4800 * 2), ceiling * 0.9f) << "loud, only not over the top";
    // Scaled to 16 bits, no sample may reach the positive maximum.
    for (float s : out) ASSERT_LT(std::lround(s * 32767.0f), 32767);
}

TEST_F(AudioEngineTest, AnEffectAloneKeepsItsLoudnessAndTheGainComesBackAfterABurst) {
    auto clip = Tone(4800, 0.92f, 440.0f);  // as loud as a shipped effect gets
    auto alone = Audio::mixer().CreateVoice();
    alone->clip = clip;
    alone->Play();
    for (int i = 0; i < 6; ++i) Audio::Advance(kFrame);
    EXPECT_NEAR(Peak(out), 0.92f, 1e-3f) << "untouched under the ceiling";
    EXPECT_FLOAT_EQ(Audio::mixer().limiter.gain(), 1.0f);

    std::vector<std::shared_ptr<engine::AudioVoice>> burst;
    for (int i = 0; i < 10; ++i) {
        auto v = Audio::mixer().CreateVoice();
        // Ten equal tones in phase add up to a peak near 10, so the limiter has to bring the gain
        // down to around a tenth.
        v->clip = Tone(2400, 1.0f, 300.0f);
        v->Play();
        burst.push_back(v);
    }
    // Three steps are 2400 frames, the burst's whole length, so the gain is read just as it ends.
    for (int i = 0; i < 3; ++i) Audio::Advance(kFrame);
    EXPECT_LT(Audio::mixer().limiter.gain(), 0.2f) << "the burst is held down";
    // A second later the limiter has let go: the same lone effect is as loud as before.
    for (int i = 0; i < 60; ++i) Audio::Advance(kFrame);
    // Without this the peaks below would still include the burst.
    out.clear();
    alone->Stop();
    alone->Play();
    for (int i = 0; i < 6; ++i) Audio::Advance(kFrame);
    EXPECT_GT(Peak(out), 0.9f);
    EXPECT_LE(Peak(out), 0.92f + 1e-3f);
}
