// The start-up fixture (fresh world, temporary resource and data folders) plus short test clips
// and the audio engine on a device that keeps every mixed sample.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"
#include "presentation/sound_manager.h"
#include "tests/startup/startup_test_support.h"

namespace soundtest {

class KeepSamples : public engine::AudioDevice {
public:
    explicit KeepSamples(std::vector<float>* out) : out_(out) {}
    bool isVirtual() const override { return true; }
    std::string description() const override { return "test recorder"; }
    void Submit(const float* d, size_t frames) override { out_->insert(out_->end(), d, d + frames * 2); }

private:
    std::vector<float>* out_;
};

class SoundTest : public startuptest::StartupTest {
protected:
    static constexpr int kRate = 48000;

    void SetUp() override {
        StartupTest::SetUp();
        engine::Audio::Initialize(engine::AudioBackend::Virtual, kRate);
        engine::Audio::SetDevice(std::make_unique<KeepSamples>(&mixed_));
        // Clips: lengths in frames of 1/60 s.
        WriteClip("Sounds/SE/se_beep", 3, 0.5f);
        WriteClip("Sounds/SE/se_long", 30, 0.25f);
        WriteClip("Sounds/SE/Other/se_beep", 3, 0.5f);  // same asset name, other folder
        WriteClip("Sounds/Voice/vo_hello", 6, 0.5f);
        WriteClip("Sounds/BGM/bgm_title", 120, 0.2f);
        WriteClip("Sounds/BGM/bgm_play", 120, 0.2f);
        WriteScene("Test");
        engine::SceneManager::LoadSceneImmediate("Test");
    }
    void TearDown() override {
        StartupTest::TearDown();
        engine::Audio::Shutdown();
    }

    // A mono clip of constant level lasting `frames` frames of 1/60 s.
    void WriteClip(const std::string& path, int frames, float level) {
        std::vector<float> s(static_cast<size_t>(kRate / 60 * frames), level);
        WriteFile(path + ".wav", engine::EncodeWav16(s.data(), s.size(), 1, kRate));
    }

    zelvint::SoundManager* NewManager(const std::string& name = "SoundManager") {
        auto* go = engine::GameObject::Create(name);
        return go->AddComponent<zelvint::SoundManager>();
    }
    static int SourceCount(const zelvint::SoundManager* m) {
        return static_cast<int>(m->gameObject()->GetComponents<engine::AudioSource>().size());
    }

    std::vector<float> mixed_;  // interleaved stereo
};

}  // namespace soundtest
