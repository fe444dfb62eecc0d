// A fresh world with a temporary resource folder holding short test clips, a temporary data
// folder for the settings file, and the audio engine on a device that keeps every mixed sample.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/tavlo_storage_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "presentation/sound_manager.h"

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

class SoundTest : public ::testing::Test {
protected:
    static constexpr int kRate = 48000;

    void SetUp() override {
        engine::Engine::ResetWorld();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                (std::string("zelvint_sound_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "res" / "Scenes");
        std::filesystem::create_directories(root_ / "data");
        engine::Resources::SetRoots({root_ / "res"});
        engine::Application::SetPersistentDataPath((root_ / "data").string());
        zelvint::TavloStorageManager::Reset();
        engine::Time::SetRealtimeSource([this] { return realTime_; });
        engine::Audio::Initialize(engine::AudioBackend::Virtual, kRate);
        engine::Audio::SetDevice(std::make_unique<KeepSamples>(&mixed_));
        // Clips: lengths in frames of 1/60 s.
        WriteClip("Sounds/SE/se_beep", 3, 0.5f);
        WriteClip("Sounds/SE/se_long", 30, 0.25f);
        WriteClip("Sounds/SE/Other/se_beep", 3, 0.5f);  // same asset name, other folder
        WriteClip("Sounds/Voice/vo_hello", 6, 0.5f);
        WriteClip("Sounds/BGM/bgm_title", 120, 0.2f);
        WriteClip("Sounds/BGM/bgm_play", 120, 0.2f);
        WriteFile("Scenes/Test.json", R"({"objects": []})");
        engine::SceneManager::LoadSceneImmediate("Test");
    }
    void TearDown() override {
        engine::Engine::ResetWorld();
        engine::Audio::Shutdown();
        engine::Time::SetRealtimeSource(nullptr);
        engine::Resources::ResetRootsToDefault();
        zelvint::TavloStorageManager::Reset();
        std::filesystem::remove_all(root_);
    }

    void WriteFile(const std::string& rel, const std::string& bytes) {
        auto p = root_ / "res" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        engine::Resources::ClearCache();
    }
    // A mono clip of constant level lasting `frames` frames of 1/60 s.
    void WriteClip(const std::string& path, int frames, float level) {
        std::vector<float> s(static_cast<size_t>(kRate / 60 * frames), level);
        WriteFile(path + ".wav", engine::EncodeWav16(s.data(), s.size(), 1, kRate));
    }

    void Frame(float dt = 1.0f / 60.0f) {
        realTime_ += dt;
        engine::Engine::Frame(dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    zelvint::SoundManager* NewManager(const std::string& name = "SoundManager") {
        auto* go = engine::GameObject::Create(name);
        return go->AddComponent<zelvint::SoundManager>();
    }
    static int SourceCount(const zelvint::SoundManager* m) {
        return static_cast<int>(m->gameObject()->GetComponents<engine::AudioSource>().size());
    }

    std::filesystem::path root_;
    double realTime_ = 0;
    std::vector<float> mixed_;  // interleaved stereo
};

}  // namespace soundtest
