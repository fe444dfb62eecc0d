// The hooks through which controls, animation events, timelines and particle effects play sounds
// and vibrations, driven through the real sound manager and a recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "data/const.h"
#include "data/tavlo_storage_manager.h"
#include "engine/anim/timeline.h"
#include "engine/io/log.h"
#include "engine/render/particle_system.h"
#include "engine/ui/selectable.h"
#include "presentation/event_receivers.h"
#include "presentation/play_se.h"
#include "services/device_bridge.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/recording_device_bridge.h"

namespace zelvint {
namespace {

// Fixture for the sound hook tests. Each test gets its own recording bridge and sound manager,
// triggers a hook through a component or the manager, then reads the manager's lists of tracked
// sounds and the bridge's list of vibrations.
class SoundHooksTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // The base is set up first and torn down last, so the bridge is installed and removed
        // within the base's lifetime.
        bridge_ = std::make_shared<RecordingDeviceBridge>();
        DeviceBridge::SetCurrent(bridge_);
        manager_ = NewManager();
    }
    void TearDown() override {
        // The current bridge is global state: left in place, this test's recorder would still be
        // current when the next test starts.
        DeviceBridge::SetCurrent(nullptr);
        SoundTest::TearDown();
    }
    // How many tracked sounds play this clip.
    static int Playing(const std::vector<SoundManager::PlayingAudio>& list, const std::string& clip) {
        return static_cast<int>(
            std::count_if(list.begin(), list.end(), [&](const auto& p) { return p.Name() == clip; }));
    }
    // Counts what is in the list at the moment of the call, so a test compares the count before
    // and after a step.
    int Effects(const std::string& clip) const { return Playing(manager_->seSourceList, clip); }
    int Voices(const std::string& clip) const { return Playing(manager_->voiceSourceList, clip); }
    int AllEffects() const { return static_cast<int>(manager_->seSourceList.size()); }

    // An inactive object, so fields can be set before the component wakes.
    static engine::GameObject* Dormant(const std::string& name, engine::Transform* parent = nullptr) {
        auto* go = engine::GameObject::Create(name, parent);
        // Switched off before the caller adds a component. The caller must call SetActive(true)
        // once the fields are set, or the component never wakes.
        go->SetActive(false);
        return go;
    }

    static bool Logged(const engine::ScopedLogCapture& log, engine::LogLevel level, const std::string& part) {
        // Level and text must match on the same line; the text may stand anywhere in it.
        for (const auto& l : log.lines())
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }

    // Shared with DeviceBridge, so a test can read here what the components sent through the
    // current bridge.
    std::shared_ptr<RecordingDeviceBridge> bridge_;
    SoundManager* manager_ = nullptr;
};

TEST_F(SoundHooksTest, AButtonWithEverySettingPlaysTwoEffectsAVoiceAndVibratesOnOneClick) {
    auto* go = Dormant("Button");
    auto* button = go->AddComponent<engine::Button>();
    auto* receiver = go->AddComponent<ButtonEventReceiver>();
    // Lists of one name make the random choice certain, so exact counts can be expected.
    receiver->randomPlaySEFilenames = {"se_beep"};
    receiver->randomPlayVoiceFilenames = {"vo_hello"};
    receiver->onClickPlaySEFilename = "se_long";
    receiver->vibrationType = VibrationType::OnceStrong;
    go->SetActive(true);

    button->Press();
    EXPECT_EQ(Effects("se_beep"), 1);
    EXPECT_EQ(Effects("se_long"), 1);
    EXPECT_EQ(Voices("vo_hello"), 1) << "\"Sounds/VOICE/\" finds the clip stored under Sounds/Voice/";
    EXPECT_EQ(bridge_->vibrations.size(), 1u);

    // The setting is read at every click.
    TavloStorageManager::Save(TavloStorageFilename::Settings_Data, Const::VibrationTag, false);
    // No frame runs between the presses, so the first se_long is still listed and the count goes
    // from 1 to 2. That shows the click still arrived when the vibration count stays at 1.
    button->Press();
    EXPECT_EQ(Effects("se_long"), 2);
    EXPECT_EQ(bridge_->vibrations.size(), 1u) << "vibration switched off";
}

TEST_F(SoundHooksTest, VoicePathsOfBothSpellingsShareOneClip) {
    manager_->PlayVoice("Sounds/VOICE/vo_hello");
    manager_->PlayVoice("Sounds/Voice/vo_hello");
    // Stops the test here on a wrong size, because the next line indexes both entries.
    ASSERT_EQ(manager_->voiceSourceList.size(), 2u);
    EXPECT_EQ(manager_->voiceSourceList[0].audioSource->clip(), manager_->voiceSourceList[1].audioSource->clip());
    EXPECT_EQ(manager_->audioClipDict.count("Sounds/VOICE/vo_hello"), 0u) << "cached once, under one spelling";
}

TEST_F(SoundHooksTest, AToggleSoundsAndVibratesOnlyWhenItTurnsOn) {
    auto* go = Dormant("Toggle");
    auto* toggle = go->AddComponent<engine::Toggle>();
    auto* receiver = go->AddComponent<ToggleEventReceiver>();
    receiver->onClickPlaySEFilename = "se_beep";
    receiver->vibrationType = VibrationType::Once;
    // Starts the toggle on without telling listeners, so the first SetIsOn below is a real change
    // from on to off and the second a real change back.
    toggle->SetIsOnWithoutNotify(true);
    go->SetActive(true);

    toggle->SetIsOn(false);
    EXPECT_EQ(AllEffects(), 0);
    EXPECT_TRUE(bridge_->vibrations.empty());
    toggle->SetIsOn(true);
    EXPECT_EQ(Effects("se_beep"), 1);
    EXPECT_EQ(bridge_->vibrations.size(), 1u);
}

// A dragged slider changes its value every frame: each change restarts the slider's one copy of
// its sound instead of stacking another (thirty copies held the mix at the limiter for seconds).
TEST_F(SoundHooksTest, ADraggedSliderRestartsItsOneSoundAndAnEmptyNameIsSilent) {
    auto* go = Dormant("Slider");
    auto* slider = go->AddComponent<engine::Slider>();
    auto* receiver = go->AddComponent<SliderEventReceiver>();
    receiver->onClickPlaySEFilename = "se_long";
    go->SetActive(true);
    // Thirty different values from 1/30 to 1.0, with no frame between them, so no copy gets time
    // to finish and drop out of the count.
    for (int i = 1; i <= 30; ++i) slider->SetValue(static_cast<float>(i) / 30.0f);
    EXPECT_EQ(Effects("se_long"), 1);
    // A scene may allow more copies.
    receiver->maxCount = 3;
    // Starts at 29 because the slider already stands at 30/30, so each of the thirty steps is
    // again a change. One copy is left from the first drag; two more join it, and from then on the
    // cap of three holds.
    for (int i = 29; i >= 0; --i) slider->SetValue(static_cast<float>(i) / 30.0f);
    EXPECT_EQ(Effects("se_long"), 3);
    receiver->onClickPlaySEFilename.clear();
    // The slider stands at 0 after the loop, so 0.5 is a change and the receiver does run.
    // AllEffects counts every clip, so a sound under any name would show.
    slider->SetValue(0.5f);
    EXPECT_EQ(AllEffects(), 3);
}

TEST_F(SoundHooksTest, RandomFormsPlayOnlyForAnIndexInsideTheArray) {
    auto* receiver = engine::GameObject::Create("Clip")->AddComponent<AnimationEventReceiver>();
    // The event's index picks a group, and the random choice is made inside that group. With one
    // name per group the result is certain.
    receiver->randomPlaySEFilenames = {{{"se_long"}}, {{"se_beep"}}};
    receiver->randomPlayVoiceFilenames = {{{"vo_hello"}}};
    // 2 is the first index past the two effect groups, 3 lies further out and -1 lies below the
    // range. All three are also outside the single voice group.
    for (int index : {2, 3, -1}) {
        receiver->OnPlayRandomSE(index);
        receiver->OnPlayRandomVoice(index);
        EXPECT_EQ(AllEffects(), 0) << index;
        EXPECT_TRUE(manager_->voiceSourceList.empty()) << index;
    }
    receiver->OnPlayRandomSE(1);
    receiver->OnPlayRandomVoice(0);
    EXPECT_EQ(Effects("se_beep"), 1);
    EXPECT_EQ(Voices("vo_hello"), 1);
}

TEST_F(SoundHooksTest, AnimationEventFormsCarryTheirCountAndVolume) {
    auto* receiver = engine::GameObject::Create("Clip")->AddComponent<AnimationEventReceiver>();
    // One argument type serves both forms: s names the clip, i is the cap on copies and f is the
    // volume.
    engine::MethodArg capped;
    capped.s = "se_long";
    capped.i = 1;
    receiver->OnPlaySEMaxCount(capped);
    receiver->OnPlaySEMaxCount(capped);
    EXPECT_EQ(Effects("se_long"), 1) << "a cap of one restarts the copy";
    engine::MethodArg quiet;
    quiet.s = "se_beep";
    quiet.f = 0.25f;
    receiver->OnPlaySEVolume(quiet);
    // Guards back() against an empty list. The beep was played last, so back() is its entry.
    ASSERT_EQ(Effects("se_beep"), 1);
    EXPECT_FLOAT_EQ(manager_->seSourceList.back().uniqueVolume, 0.25f);
    receiver->OnPlayVibrationTriple();
    // The triple pattern reaches the bridge as one request, not three.
    EXPECT_EQ(bridge_->vibrations.size(), 1u);
}

TEST_F(SoundHooksTest, AnIndexFailureInsideEvent1IsReportedWithTheObjectsPath) {
    engine::ScopedLogCapture log;
    auto* canvas = engine::GameObject::Create("Canvas");
    auto* panel = engine::GameObject::Create("Panel", canvas->transform());
    auto* receiver = engine::GameObject::Create("Button", panel->transform())->AddComponent<AnimationEventReceiver>();
    // at(5) on a vector of two throws std::out_of_range. OnEvent1 has to catch it, or the test
    // would end at the next line.
    receiver->onEvent1.AddListener([] { (void)std::vector<int>(2).at(5); });
    receiver->OnEvent1();
    // rfind with position 0 can match only at the start, so this is a "starts with" check. The
    // path runs from the root down, joined by slashes and ended by a space.
    EXPECT_EQ(receiver->lastError().rfind("Canvas/Panel/Button ", 0), 0u) << receiver->lastError();
    EXPECT_GT(receiver->lastError().size(), std::string("Canvas/Panel/Button ").size()) << "the cause follows";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, receiver->lastError()));

    // Other failures, and the other two events, are left as they are.
    receiver->onEvent1.RemoveAllListeners();
    // The earlier listener has to be removed first, or its std::out_of_range would still be thrown
    // inside the event.
    receiver->onEvent1.AddListener([] { throw std::runtime_error("other"); });
    EXPECT_THROW(receiver->OnEvent1(), std::runtime_error);
    receiver->onEvent2.AddListener([] { (void)std::vector<int>(2).at(5); });
    // The same exception type that OnEvent1 absorbs passes through OnEvent2 to the caller.
    EXPECT_THROW(receiver->OnEvent2(), std::out_of_range);
}

TEST_F(SoundHooksTest, PlaySEWaitsEachDelayAndOnlyDestructionCancels) {
    // What happens to the component between its first and second sound.
    enum class Meanwhile { Nothing, Disable, Destroy };
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        bool secondPlays;
    } cases[] = {
        {"left alone", Meanwhile::Nothing, true},
        {"component disabled", Meanwhile::Disable, true},
        {"destroyed", Meanwhile::Destroy, false},
    };
    for (const auto& c : cases) {
        // Clears the sounds of the previous case, as the counts below start from zero.
        manager_->StopSE();
        auto* go = Dormant("Effects");
        auto* play = go->AddComponent<PlaySE>();
        // Each entry starts with its delay in seconds, followed by the clip name.
        play->seInfoArray = {{0.0f, "se_long", 0}, {0.5f, "se_beep", 0}};
        go->SetActive(true);
        EXPECT_EQ(Effects("se_long"), 0) << c.what << ": a zero wait still ends in a frame";
        Frame();
        EXPECT_EQ(Effects("se_long"), 1) << c.what;
        Frames(10);
        if (c.meanwhile == Meanwhile::Disable) play->SetEnabled(false);
        // After this both go and play dangle, so nothing below may use them in this case.
        if (c.meanwhile == Meanwhile::Destroy) engine::DestroyImmediate(go);
        Frames(18);  // 29 frames: under half a second
        EXPECT_EQ(Effects("se_beep"), 0) << c.what;
        // 31 frames in all: 30 make half a second at 60 a second, and one more allows for the
        // frame taken by the zero wait.
        Frames(2);
        EXPECT_EQ(Effects("se_beep"), c.secondPlays ? 1 : 0) << c.what;
        // The destroyed case has already freed its object; a second destroy would use a dead
        // pointer.
        if (c.meanwhile != Meanwhile::Destroy) engine::DestroyImmediate(go);
    }
}

TEST_F(SoundHooksTest, TheParticleEndComesAfterTheLongestLifetimeOfAnyMode) {
    auto* root = Dormant("Effect");
    root->AddComponent<engine::ParticleSystem>()->main.startLifetime = 1.2f;
    auto* child = engine::GameObject::Create("Sparks", root->transform());
    // For a range between two constants the upper one counts, here 2.0.
    child->AddComponent<engine::ParticleSystem>()->main.startLifetime = engine::MinMaxCurve::TwoConstants(0.5f, 2.0f);
    auto* grandchild = engine::GameObject::Create("Smoke", child->transform());
    engine::AnimationCurve keys({engine::Keyframe(0, 0.4f), engine::Keyframe(1, 1.5f)});
    // The multiplier does not count: 1.5, not 4.5.
    grandchild->AddComponent<engine::ParticleSystem>()->main.startLifetime = engine::MinMaxCurve::Curve(keys, 3.0f);
    auto* receiver = root->AddComponent<ParticleEventReceiver>();
    int ends = 0;
    receiver->onEnd.AddListener([&] { ++ends; });
    root->SetActive(true);
    // The largest of 1.2, 2.0 and 1.5 across root, child and grandchild. Had the multiplier
    // counted, 4.5 would win.
    EXPECT_FLOAT_EQ(receiver->Interval(), 2.0f);
    Frames(119);
    EXPECT_EQ(ends, 0);
    Frames(1);
    EXPECT_EQ(ends, 1) << "two seconds after being enabled";

    // Disabled before its end: nothing.
    receiver->SetEnabled(false);
    // Enabling again starts a new wait of two seconds. It is cut off after 60 frames, one second
    // in, and the 120 frames that follow would reveal an end that was still pending.
    receiver->SetEnabled(true);
    Frames(60);
    receiver->SetEnabled(false);
    Frames(120);
    EXPECT_EQ(ends, 1);
}

TEST_F(SoundHooksTest, ATimelinePlaysEachEffectClipWhenItsClockGetsThere) {
    WriteFile("Timelines/Pops.playable", R"({"tracks": [{"name": "Sounds", "clips": [
        {"start": 0.0, "duration": 0.1, "asset": {"type": "PlaySEPlayableAsset", "fields": {"playSEFilename": "se_long"}}},
        {"start": 0.5, "duration": 0.01, "asset": {"type": "PlaySEPlayableAsset", "fields": {"playSEFilename": "se_beep"}}}
    ]}]})");
    auto timeline = engine::Resources::Load<engine::TimelineAsset>("Timelines/Pops");
    ASSERT_TRUE(timeline);
    // The end of the last clip: 0.5 + 0.01, against 0.0 + 0.1 for the first.
    EXPECT_DOUBLE_EQ(timeline->duration, 0.51);
    auto* go = Dormant("Dialog");
    auto* director = go->AddComponent<engine::PlayableDirector>();
    // Set while the object is dormant, so the director has its timeline when activation starts the
    // play.
    director->playableAsset = timeline;
    go->SetActive(true);
    EXPECT_EQ(Effects("se_long"), 1) << "a clip at 0 starts with the play";
    // 29 frames are about 0.483 s, just short of the second clip. The next frame brings the clock
    // to 0.5.
    Frames(29);
    EXPECT_EQ(Effects("se_beep"), 0) << director->time();
    Frames(1);
    EXPECT_EQ(Effects("se_beep"), 1) << "a clip shorter than a frame is not skipped";
    // 32 frames are about 0.533 s, past the duration of 0.51.
    Frames(2);
    EXPECT_FALSE(director->isPlaying()) << "stops at the end";

    engine::ScopedLogCapture log;
    WriteFile("Timelines/Broken.playable", R"({"tracks": [{"clips": [{"asset": {"type": "NoSuchClip"}}]}]})");
    // One unknown clip type fails the whole load instead of giving a timeline without that clip,
    // and the log names the type.
    EXPECT_FALSE(engine::Resources::Load<engine::TimelineAsset>("Timelines/Broken"));
    EXPECT_TRUE(Logged(log, engine::LogLevel::Error, "NoSuchClip"));
}

}  // namespace
}  // namespace zelvint
