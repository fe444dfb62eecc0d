// What a headless session sounds like: the mixed stream written to a WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/reflection.h"
#include "sound_test_support.h"

namespace zelvint {
namespace {

// Runs each planned function from inside the game loop, in the Update whose frame count equals its
// number. The numbers are absolute engine frames, so an entry whose frame has already passed never
// runs. A function must not add to or remove from the plan, because the loop is walking it.
class PlayAtFrame : public engine::Behaviour {
public:
    std::vector<std::pair<int, std::function<void()>>> plan;
    void Update() override {
        for (auto& [frame, fn] : plan)
            if (frame == engine::Time::frameCount()) fn();
    }
};
ENGINE_REGISTER(PlayAtFrame, engine::Behaviour)

class MixedOutputTest : public soundtest::SoundTest {
protected:
    // First stereo frame whose level exceeds a small threshold at or after `from`; -1 if none.
    static long FirstSound(const std::vector<float>& interleaved, size_t from = 0) {
        // Counts in samples, two to a stereo frame, and halves the index for the result. The bound
        // also covers an empty stream and a start beyond its end.
        for (size_t i = from * 2; i + 1 < interleaved.size(); i += 2)
            if (std::fabs(interleaved[i]) > 0.01f || std::fabs(interleaved[i + 1]) > 0.01f)
                return static_cast<long>(i / 2);
        return -1;
    }
    std::vector<float> ReadCapture(const std::filesystem::path& wav) {
        auto bytes = engine::ReadFileBytes(wav);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. A failed read
        // yields an empty stream, on which the caller's own checks fail.
        EXPECT_TRUE(bytes);
        auto clip = engine::DecodeWav(bytes ? *bytes : std::string(), "capture");
        EXPECT_TRUE(clip);
        return clip ? clip->data() : std::vector<float>{};
    }
};

TEST_F(MixedOutputTest, AnEffectPlayedAtFrameNSoundsAtNSixtiethsOfASecond) {
    auto* m = NewManager();
    auto* player = engine::GameObject::Create("Player")->AddComponent<PlayAtFrame>();
    const int n = 45;
    player->plan = {{n, [m] { m->PlaySE("Sounds/SE/se_beep"); }}};
    const auto wav = root_ / "session.wav";
    ASSERT_TRUE(engine::Audio::StartCapture(wav.string()));
    Frames(80);
    ASSERT_TRUE(engine::Audio::StopCapture());

    auto samples = ReadCapture(wav);
    ASSERT_EQ(samples.size() / 2, static_cast<size_t>(kRate * 80 / 60));
    long first = FirstSound(samples);
    ASSERT_GE(first, 0);
    // Frame 45 is 0.75 s, or sample 36000 at 48000 Hz, with one game frame (800 samples) of slack.
    EXPECT_NEAR(static_cast<double>(first) / kRate, n / 60.0, 1.0 / 60.0);
    // The clip lasts three frames, then the output is quiet again.
    long afterEnd = first + kRate * 3 / 60 + 16;
    EXPECT_EQ(FirstSound(samples, static_cast<size_t>(afterEnd)), -1);
}

TEST_F(MixedOutputTest, AMutedCategoryIsSilentWhileAnotherSounds) {
    auto* m = NewManager();
    m->SaveEnabledSE(false);
    auto* player = engine::GameObject::Create("Player")->AddComponent<PlayAtFrame>();
    player->plan = {{10, [m] { m->PlaySE("Sounds/SE/se_long"); }},
                    {12, [m] { m->PlaySELoop("Sounds/SE/se_beep"); }},
                    {50, [m] { m->PlayVoice("Sounds/Voice/vo_hello"); }}};
    // Drops what was mixed earlier, so that index 0 is the start of the 70 frames.
    mixed_.clear();
    Frames(70);
    long first = FirstSound(mixed_);
    ASSERT_GE(first, 0) << "the voice is heard";
    // The voice is due near sample 40000; an effect leaking through the mute would be found near
    // 8000.
    EXPECT_NEAR(static_cast<double>(first) / kRate, 50 / 60.0, 1.0 / 60.0) << "nothing before it";
}

}  // namespace
}  // namespace zelvint
