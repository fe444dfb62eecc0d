/*
 * Checks the sound manager by asking it for effects, loops, voices and music, stepping whole
 * frames, and then reading its lists and audio sources directly. A finished one-shot stays listed
 * until a sweep that comes after Update in the frame, so several tests depend on exactly how many
 * frames are stepped and on whether a request is made inside Update or between frames. Settings
 * pass through the storage manager, whose Reset makes the next read come from the file. Clip
 * lengths are chosen in sixtieths of a second, the same unit as the frames stepped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "sound_test_support.h"

namespace zelvint {
namespace {

using soundtest::SoundTest;

// Runs a function inside the next frame's Update, where a finished sound has not been swept yet.
class CallInUpdate : public engine::Behaviour {
public:
    // Runs once; an empty function makes Update do nothing.
    std::function<void()> fn;
    void Update() override {
        if (!fn) return;
        // Moved out and cleared before the call, so that the function may set fn again for the
        // next frame without having it wiped afterwards. The explicit null is needed because a
        // moved-from std::function has an unspecified value.
        auto f = std::move(fn);
        fn = nullptr;
        f();
    }
};
ENGINE_REGISTER(CallInUpdate, engine::Behaviour)

TEST_F(SoundTest, CapByMaxCount) {
    struct Case {
        int maxCount;
        int requests;
        int sources;
    };
    // Zero and negative limits mean no limit. With a limit of 2 the third request reuses a playing
    // copy, so three requests leave two sources; a limit of 3 is reached but not exceeded.
    for (Case c : {Case{0, 3, 3}, Case{-2, 3, 3}, Case{1, 3, 1}, Case{2, 3, 2}, Case{3, 3, 3}}) {
        SCOPED_TRACE(c.maxCount);
        auto* m = NewManager();
        for (int i = 0; i < c.requests; ++i) m->PlaySE("Sounds/SE/se_long", c.maxCount);
        EXPECT_EQ(SourceCount(m), c.sources);
        EXPECT_EQ(m->seSourceList.size(), static_cast<size_t>(c.sources));
        // The manager must be gone before the next case, since a second one living beside it would
        // remove itself.
        engine::DestroyImmediate(m->gameObject());
    }
}

TEST_F(SoundTest, CapRestartsTheOldestCopyAndDropsTheNewCallback) {
    auto* m = NewManager();
    bool firstDone = false, thirdDone = false;
    // In frames: the first copy starts at 0, the second at 10, and the third request comes at 15.
    // It restarts the first copy, which then ends at 45, while the second ends at 40. The last
    // wait runs to 55, so both have been swept by then.
    m->PlaySE(
        "Sounds/SE/se_long", [&] { firstDone = true; }, 2);
    Frames(10);
    m->PlaySE("Sounds/SE/se_long", 2);
    Frames(5);
    // New copies are added at the back of the list, so index 0 is the oldest. The sources are held
    // by reference, so the later checks look at these two whatever happens to the list.
    auto older = m->seSourceList[0].audioSource;
    auto newer = m->seSourceList[1].audioSource;
    const float newerTime = newer->time();
    m->PlaySE(
        "Sounds/SE/se_long", [&] { thirdDone = true; }, 2);
    ASSERT_EQ(m->seSourceList.size(), 2u);
    EXPECT_NEAR(older->time(), 0.0f, 1e-4f) << "the older copy starts again";
    EXPECT_FLOAT_EQ(newer->time(), newerTime) << "the newer copy is left alone";
    // The restarted copy keeps its own callback; the third request's never runs.
    Frames(40);
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(thirdDone);
    EXPECT_TRUE(m->seSourceList.empty());
}

TEST_F(SoundTest, CapGoesByAssetNameAcrossFolders) {
    auto* m = NewManager();
    // The two paths are different files that share the name se_beep, so a limit of 1 lets only one
    // of them have a source.
    m->PlaySE("Sounds/SE/se_beep", 1);
    m->PlaySE("Sounds/SE/Other/se_beep", 1);
    EXPECT_EQ(SourceCount(m), 1);
}

TEST_F(SoundTest, AFinishedEffectCountsUntilTheSweep) {
    auto* m = NewManager();
    auto* caller = engine::GameObject::Create("Caller")->AddComponent<CallInUpdate>();
    m->PlaySE("Sounds/SE/se_beep", 1);  // 3 frames long
    Frames(2);
    ASSERT_EQ(m->seSourceList.size(), 1u);
    bool wasPlaying = true;
    // The request has to come from Update. Made after Frame() returned, it would find the finished
    // copy already swept and would test nothing but an ordinary first play.
    caller->fn = [&] {
        wasPlaying = m->seSourceList[0].IsPlaying();
        m->PlaySE("Sounds/SE/se_beep", 1);
    };
    Frame();  // the clip ends in this frame, before Update
    EXPECT_FALSE(wasPlaying);
    EXPECT_EQ(SourceCount(m), 1) << "the finished copy was restarted instead of a new one made";
    ASSERT_EQ(m->seSourceList.size(), 1u) << "restarted, so the sweep keeps it";
    EXPECT_TRUE(m->seSourceList[0].IsPlaying());
}

TEST_F(SoundTest, SweepRunsCallbacksNewestFirstBeforeTheSourcesGo) {
    auto* m = NewManager();
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        // Each entry records which callback ran and how many sources existed at that moment. Three
        // effects and a voice make four, so the newest effect writes "2:4". Its source is removed
        // before the next callback runs, which gives "1:3" and then "0:2", and the voice is left
        // alone.
        m->PlaySE("Sounds/SE/se_beep", [&, i] {
            // The source still exists while the callback runs.
            order.push_back(std::to_string(i) + ":" + std::to_string(SourceCount(m)));
        });
    }
    m->PlayVoice("Sounds/Voice/vo_hello", [&] { order.push_back("voice"); });
    Frames(2);
    EXPECT_TRUE(order.empty());
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"2:4", "1:3", "0:2"}));
    EXPECT_EQ(SourceCount(m), 1);
    // The voice lasts six frames, and three have been stepped so far.
    Frames(3);
    EXPECT_EQ(order.back(), "voice");
    EXPECT_EQ(SourceCount(m), 0);
    EXPECT_TRUE(m->voiceSourceList.empty());
}

TEST_F(SoundTest, ACallbackMayPlayTheSameClipAgain) {
    auto* m = NewManager();
    int played = 0;
    // The function captures itself by reference, so it must outlive the sounds that hold it. While
    // it runs, the finished source still exists and the limit is 1. If the new request were folded
    // into that source, its callback would be dropped and the count would stop at 1 instead of
    // reaching 3.
    std::function<void()> again = [&] {
        if (++played < 3) m->PlaySE("Sounds/SE/se_beep", again, 1);
    };
    m->PlaySE("Sounds/SE/se_beep", again, 1);
    Frames(20);
    EXPECT_EQ(played, 3) << "each callback's request got a source of its own";
}

TEST_F(SoundTest, MissingClipsAreSkippedAndCachedAsMissing) {
    engine::ScopedLogCapture log;
    auto* m = NewManager();
    bool seCalled = false, voiceCalled = false;
    m->PlaySE("Sounds/SE/se_none");
    // For a missing clip an effect drops its callback, while a voice runs it within the call,
    // before a frame passes. Code that waits for a voice to end therefore goes on even when there
    // is no file.
    m->PlaySE("Sounds/SE/se_none", [&] { seCalled = true; });
    m->PlayVoice("vo_none", [&] { voiceCalled = true; });
    EXPECT_FALSE(seCalled);
    EXPECT_TRUE(voiceCalled) << "a voice callback still runs";
    EXPECT_EQ(SourceCount(m), 0);
    // The entry's presence is checked apart from its value, because a null alone would not tell a
    // remembered miss from a path that was never looked up. The key is the full path, though the
    // request used a bare name.
    ASSERT_TRUE(m->audioClipDict.count("Sounds/Voice/vo_none"));
    EXPECT_EQ(m->audioClipDict["Sounds/Voice/vo_none"], nullptr);
    // The miss is remembered for the process: a file that appears later is not looked for.
    WriteClip("Sounds/SE/se_none", 3, 0.5f);
    m->PlaySE("Sounds/SE/se_none");
    EXPECT_EQ(SourceCount(m), 0);
    // A bare name is looked for in its category's folder.
    m->PlaySE("se_beep");
    EXPECT_EQ(SourceCount(m), 1);
    EXPECT_TRUE(m->audioClipDict.count("Sounds/SE/se_beep"));
}

TEST_F(SoundTest, LoopsAreKeyedByTheCallersPath) {
    auto* m = NewManager();
    auto a = m->PlaySELoop("Sounds/SE/se_beep");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->loop());
    EXPECT_EQ(m->PlaySELoop("Sounds/SE/se_beep", 0.1f), a) << "the same source, unchanged";
    // Both spellings lead to the same clip, but the loop dictionary uses the string as given. A
    // loop must therefore be stopped with the spelling that started it.
    auto b = m->PlaySELoop("se_beep");
    EXPECT_NE(b, a) << "another spelling is another key";
    // Stopping a key that is not there leaves the other loops alone.
    m->StopSELoop("Sounds/SE/se_other");
    EXPECT_EQ(m->seLoopSourceDic.size(), 2u);
    // Ten times the length of the clip, so a source that did not loop would have ended long ago.
    Frames(30);
    EXPECT_TRUE(a->isPlaying()) << "loops are never swept";
    m->StopSELoop("Sounds/SE/se_beep");
    // The reference turns false once its source is destroyed, so this shows that the component is
    // gone and not merely silent.
    EXPECT_FALSE(a);
    EXPECT_EQ(m->seLoopSourceDic.size(), 1u);
    m->StopSELoop();
    EXPECT_TRUE(m->seLoopSourceDic.empty());
    EXPECT_EQ(SourceCount(m), 0);
}

TEST_F(SoundTest, ALoopWithAMissingClipLeavesNoEntry) {
    auto* m = NewManager();
    // The missing clip must leave neither a dictionary entry nor a stray source component, or a
    // later request for the path would be taken for a running loop.
    EXPECT_FALSE(m->PlaySELoop("Sounds/SE/se_none"));
    EXPECT_TRUE(m->seLoopSourceDic.empty());
    EXPECT_EQ(SourceCount(m), 0);
}

TEST_F(SoundTest, MusicByPathSkipsAContainedPathUntilStopped) {
    auto* m = NewManager();
    m->PlayBGM("Sounds/BGM/bgm_title");
    Frames(30);
    const float t = m->bgmSource->time();
    // Thirty frames are 0.5 s of music; the lower bound leaves room for start-up. The position
    // serves as a marker: any restart below would send it back to 0.
    EXPECT_GT(t, 0.4f);
    m->PlayBGM("bgm_title");  // contained in the full path
    m->PlayBGM("");
    EXPECT_FLOAT_EQ(m->bgmSource->time(), t);
    // The volume and loop arguments are ignored along with the request, which is why the source
    // still loops and the track volume is still 1.
    m->PlayBGM(m->bgmSource->clip(), 0.3f, false);  // the clip it holds: nothing changes
    EXPECT_FLOAT_EQ(m->bgmSource->time(), t);
    EXPECT_TRUE(m->bgmSource->loop());
    EXPECT_FLOAT_EQ(m->UniqueBGMVolume(), 1.0f);

    // Stopping has to clear the remembered path. Otherwise the next request for bgm_title would
    // count as already playing and be skipped.
    m->StopBGM();
    EXPECT_TRUE(m->bgmFilePath.empty());
    EXPECT_FALSE(m->bgmSource->clip());
    m->PlayBGM("bgm_title", 0.5f);
    EXPECT_TRUE(m->bgmSource->isPlaying());
    EXPECT_EQ(m->bgmFilePath, "bgm_title");
    EXPECT_FLOAT_EQ(m->bgmSource->volume(), 0.5f);
}

TEST_F(SoundTest, MusicWithAMissingClipLeavesTheSourceStopped) {
    auto* m = NewManager();
    m->PlayBGM("Sounds/BGM/bgm_title");
    // The old track is not kept as a fallback: the request for a missing clip ends it and takes
    // the clip off the source.
    m->PlayBGM("Sounds/BGM/bgm_none");
    EXPECT_FALSE(m->bgmSource->isPlaying());
    EXPECT_FALSE(m->bgmSource->clip());
}

TEST_F(SoundTest, MusicOperationsNeedAMusicSource) {
    auto* m = NewManager();
    // The music source is made only when music is first played. Until then these calls must cope
    // with its absence and must not create it, while the volume is still stored in the manager.
    m->PauseBGM();
    m->UnPauseBGM();
    m->PauseTimeBGM();
    m->UnPauseTimeBGM();
    m->ReplayBGM();
    m->StopBGM();
    m->ChangeVolumeBGM(0.5f);
    EXPECT_FALSE(m->bgmSource);
    EXPECT_FLOAT_EQ(m->GetVolume(SoundType::BGM), 0.5f);
}

TEST_F(SoundTest, PauseTimeResumesAtTheRememberedPosition) {
    auto* m = NewManager();
    m->PlayBGM("bgm_title");
    Frames(30);
    m->PauseTimeBGM();
    const float at = m->pauseTime;
    EXPECT_GT(at, 0.4f);
    Frames(30);
    EXPECT_FALSE(m->bgmSource->isPlaying());
    m->UnPauseTimeBGM();
    // Checked before another frame runs, so the position is the remembered one, with the 30 paused
    // frames not counted.
    EXPECT_NEAR(m->bgmSource->time(), at, 1e-3f);
    m->ReplayBGM();
    EXPECT_NEAR(m->bgmSource->time(), 0.0f, 1e-3f);
}

TEST_F(SoundTest, BgmVolumeDecidesMuteWhateverTheSwitch) {
    auto* m = NewManager();
    m->SaveEnabledBGM(false);
    m->PlayBGM("bgm_title");
    EXPECT_TRUE(m->bgmSource->mute());
    // A volume above zero unmutes the source although music is still switched off, and zero mutes
    // it. The switch matters when the music starts; afterwards the category volume decides.
    m->ChangeVolumeBGM(0.5f);
    EXPECT_FALSE(m->bgmSource->mute());
    EXPECT_FLOAT_EQ(m->bgmSource->volume(), 0.5f);
    m->ChangeVolumeBGM(0);
    EXPECT_TRUE(m->bgmSource->mute());
    m->ChangeVolumeUniqueBGM(0.5f);
    EXPECT_TRUE(m->bgmSource->mute()) << "the per-track volume leaves mute alone";
}

TEST_F(SoundTest, TurningEffectsOffMutesOneShotsButNotARunningLoop) {
    auto* m = NewManager();
    auto loop = m->PlaySELoop("se_beep");
    m->PlaySE("se_long");
    m->SaveEnabledSE(false);
    EXPECT_TRUE(m->seSourceList[0].audioSource->mute());
    // A loop takes its mute state when it starts. The running one stays audible, while the one
    // started below, with effects off, begins muted.
    EXPECT_FALSE(loop->mute());
    auto later = m->PlaySELoop("se_long");
    EXPECT_TRUE(later->mute());
    m->PlaySE("se_beep");
    EXPECT_TRUE(m->seSourceList.back().audioSource->mute());
    // Saved: the next manager starts with effects off.
    EXPECT_FALSE(TavloStorageManager::Load<bool>(TavloStorageFilename::Settings_Data, "EnabledSE"));
}

TEST_F(SoundTest, SettingsComeFromTheSettingsFile) {
    using TS = TavloStorageManager;
    TS::Save<bool>(TavloStorageFilename::Settings_Data, "EnabledBGM", false);
    TS::Save<bool>(TavloStorageFilename::Settings_Data, "EnabledVoice", false);
    TS::Save<float>(TavloStorageFilename::Settings_Data, "VolumeSE", 0.25f);
    // Forgets the values held in memory, so that the manager has to read them back from the file.
    TS::Reset();
    auto* m = NewManager();
    EXPECT_FALSE(m->IsEnabled(SoundType::BGM));
    EXPECT_TRUE(m->IsEnabled(SoundType::SE));
    EXPECT_FALSE(m->IsEnabled(SoundType::Voice));
    EXPECT_FLOAT_EQ(m->GetVolume(SoundType::SE), 0.25f);
    EXPECT_FLOAT_EQ(m->GetVolume(static_cast<SoundType>(7)), 0.25f) << "unknown types are effects";
    EXPECT_FLOAT_EQ(m->GetVolume(SoundType::BGM), 1.0f);
    m->PlaySE("se_beep", 0, 0.8f);
    // The category volume times the request's own: 0.25 × 0.8 = 0.2. The 0 before it means no
    // limit on copies.
    EXPECT_FLOAT_EQ(m->seSourceList[0].audioSource->volume(), 0.2f);
    m->PlayVoice("vo_hello");
    EXPECT_TRUE(m->voiceSourceList[0].audioSource->mute());

    // Saving a volume also applies it to voices already playing, as the last check shows. For
    // music the two steps are separate: ChangeVolume sets the value and SaveVolumeBGM, without an
    // argument, writes the current one.
    m->SaveVolumeVoice(0.5f);
    m->ChangeVolume(SoundType::BGM, 0.75f);
    m->SaveVolumeBGM();
    m->EnabledSound(SoundType::SE, false);  // memory only
    TS::Reset();
    EXPECT_FLOAT_EQ(TS::Load<float>(TavloStorageFilename::Settings_Data, "VolumeVoice"), 0.5f);
    EXPECT_FLOAT_EQ(TS::Load<float>(TavloStorageFilename::Settings_Data, "VolumeBGM"), 0.75f);
    // EnabledSE was never written, so the default comes back; had the call above saved its false,
    // this would read false.
    EXPECT_TRUE(TS::LoadOrDefault<bool>(TavloStorageFilename::Settings_Data, "EnabledSE", true));
    EXPECT_FLOAT_EQ(m->voiceSourceList[0].audioSource->volume(), 0.5f);
}

TEST_F(SoundTest, ADamagedSettingsFileReadsAsDefaults) {
    std::filesystem::create_directories(root_ / "data");
    // Written straight to disk, past the storage manager, so the Reset is needed for the damaged
    // text to be read at all.
    std::ofstream(root_ / "data" / "Settings_Data.tavlo") << "{not json";
    TavloStorageManager::Reset();
    auto* m = NewManager();
    EXPECT_TRUE(m->IsEnabled(SoundType::SE));
    EXPECT_FLOAT_EQ(m->GetVolume(SoundType::Voice), 1.0f);
}

TEST_F(SoundTest, VolumesReachTrackedSounds) {
    auto* m = NewManager();
    m->PlaySE("se_long", 0, 0.5f);
    auto loop = m->PlaySELoop("se_beep", 0.8f);
    m->PlayVoice("vo_hello", 0, 0.4f);
    m->ChangeVolumeSE(0.5f);
    m->ChangeVolumeVoice(0.5f);
    // Each source keeps its own request volume and is scaled again when the category changes: 0.5
    // × 0.5, 0.8 × 0.5 and 0.4 × 0.5. Loops follow the effect volume.
    EXPECT_FLOAT_EQ(m->seSourceList[0].audioSource->volume(), 0.25f);
    EXPECT_FLOAT_EQ(loop->volume(), 0.4f);
    EXPECT_FLOAT_EQ(m->voiceSourceList[0].audioSource->volume(), 0.2f);
}

TEST_F(SoundTest, RoutingSendsEffectsAndVoicesToTheVoiceGroup) {
    WriteFile("Audio/TestMixer.mixer", R"({"groups": [{"name": "BGM"}, {"name": "SE"}, {"name": "Voice"}]})");
    auto* m = NewManager();
    m->defaultBGMAudioMixer = engine::AudioMixer::LoadGroup("Audio/TestMixer/BGM");
    m->defaultSEAudioMixer = engine::AudioMixer::LoadGroup("Audio/TestMixer/SE");
    m->defaultVoiceAudioMixer = engine::AudioMixer::LoadGroup("Audio/TestMixer/Voice");
    // Without this a group that failed to load would let the comparisons below pass as null
    // against null.
    ASSERT_TRUE(m->defaultVoiceAudioMixer);
    m->PlayBGM("bgm_title");
    m->PlaySE("se_beep");
    m->PlayVoice("vo_hello");
    auto loop = m->PlaySELoop("se_long");
    EXPECT_EQ(m->bgmSource->outputAudioMixerGroup(), m->defaultBGMAudioMixer);
    // Effects and loops go to the voice group even though a default effect group is set.
    EXPECT_EQ(m->seSourceList[0].audioSource->outputAudioMixerGroup(), m->defaultVoiceAudioMixer);
    EXPECT_EQ(m->voiceSourceList[0].audioSource->outputAudioMixerGroup(), m->defaultVoiceAudioMixer);
    EXPECT_EQ(loop->outputAudioMixerGroup(), m->defaultVoiceAudioMixer);
    m->ChangeBGMAudioMixerGroup(m->defaultSEAudioMixer);
    EXPECT_EQ(m->bgmSource->outputAudioMixerGroup(), m->defaultSEAudioMixer);
    m->ResetBGMAudioMixerGroup();
    EXPECT_EQ(m->bgmSource->outputAudioMixerGroup(), m->defaultBGMAudioMixer);
}

TEST_F(SoundTest, BackgroundHoldsEffectsFor20FramesAfterReturn) {
    auto* m = NewManager();
    m->PlayBGM("bgm_title", 0.5f);
    Frames(5);
    engine::Engine::NotifyApplicationPause(true);
    Frame();
    EXPECT_TRUE(m->isPause);
    EXPECT_TRUE(m->isPausing);
    EXPECT_FALSE(m->bgmSource->isPlaying());
    EXPECT_FLOAT_EQ(m->bgmSource->volume(), 0.0f);

    engine::Engine::NotifyApplicationPause(false);
    // This frame takes in the return, and the hold then lasts 20 more: still on after 19, over
    // after the next.
    Frame();
    EXPECT_FALSE(m->isPause);
    bool seCalled = false, voiceCalled = false;
    m->PlaySE("se_beep", [&] { seCalled = true; });
    m->PlaySE("se_beep");
    m->PlayVoice("vo_hello", [&] { voiceCalled = true; });
    EXPECT_TRUE(voiceCalled) << "a refused voice still reports its end";
    EXPECT_TRUE(m->PlaySELoop("se_long")) << "loops start while held";
    EXPECT_TRUE(m->seSourceList.empty());
    EXPECT_TRUE(m->voiceSourceList.empty());
    Frames(19);
    EXPECT_TRUE(m->isPausing);
    Frame();
    EXPECT_FALSE(m->isPausing);
    EXPECT_TRUE(m->bgmSource->isPlaying());
    // The music fades back in over a second of game time.
    EXPECT_LT(m->bgmSource->volume(), 0.1f);
    // Longer than the one-second fade, which must end at the track's own volume of 0.5 and not at
    // full volume.
    Frames(70);
    EXPECT_NEAR(m->bgmSource->volume(), 0.5f, 1e-4f);
    EXPECT_FALSE(seCalled);
}

TEST_F(SoundTest, LeavingAgainDuringTheHoldRestartsIt) {
    auto* m = NewManager();
    m->PlayBGM("bgm_title");
    engine::Engine::NotifyApplicationPause(true);
    Frame();
    engine::Engine::NotifyApplicationPause(false);
    Frames(10);
    engine::Engine::NotifyApplicationPause(true);
    Frame();
    engine::Engine::NotifyApplicationPause(false);
    // By now 26 frames have passed since the first return, enough for its hold to have ended, so a
    // hold still running must have been restarted. Six more complete the 21 frames counted from
    // the second return.
    Frames(15);
    EXPECT_TRUE(m->isPausing) << "20 frames from the last return, not the first";
    EXPECT_FALSE(m->bgmSource->isPlaying());
    Frames(6);
    EXPECT_FALSE(m->isPausing);
    EXPECT_TRUE(m->bgmSource->isPlaying());
}

TEST_F(SoundTest, BackgroundWithoutMusicChangesNothing) {
    auto* m = NewManager();
    m->PlaySE("se_long");
    engine::Engine::NotifyApplicationPause(true);
    Frame();
    engine::Engine::NotifyApplicationPause(false);
    Frame();
    // With no music source the pause is not recorded, so no hold follows and the next effect is
    // accepted at once.
    EXPECT_FALSE(m->isPause);
    EXPECT_FALSE(m->isPausing);
    EXPECT_FALSE(m->bgmSource);
    EXPECT_TRUE(m->seSourceList[0].IsPlaying());
    m->PlaySE("se_beep");
    EXPECT_EQ(m->seSourceList.size(), 2u);
}

TEST_F(SoundTest, CrossFadeOfMusicRunsOnScaledTime) {
    auto* m = NewManager();
    m->PlayBGM("Sounds/BGM/bgm_title");
    auto loop = m->PlaySELoop("se_long");
    m->ChangeFadeBGM("Sounds/BGM/bgm_title", 1.0f);  // contained: nothing
    m->ChangeFadeBGM("Sounds/BGM/bgm_play", 1.0f);
    engine::Time::SetTimeScale(0);
    // A whole second of frames, enough to finish the fade if it ran on unscaled time.
    Frames(60);
    EXPECT_EQ(m->bgmFilePath, "Sounds/BGM/bgm_title") << "the fade halts at time scale 0";
    engine::Time::SetTimeScale(1);
    // The fade takes 60 frames in all. At 20 the old track is on its way down, at 40 the path has
    // been swapped, and at 80 the new track is at full volume.
    Frames(20);
    EXPECT_LT(m->bgmSource->volume(), 1.0f);
    EXPECT_LT(loop->volume(), 1.0f) << "effects dip with the music";
    Frames(20);
    EXPECT_EQ(m->bgmFilePath, "Sounds/BGM/bgm_play");
    Frames(40);
    EXPECT_NEAR(m->bgmSource->volume(), 1.0f, 1e-4f);
}

TEST_F(SoundTest, StopAllFadeSilencesThenStopsEverything) {
    auto* m = NewManager();
    m->PlayBGM("bgm_title");
    m->PlaySE("se_long");
    m->PlaySELoop("se_beep");
    m->PlayVoice("vo_hello");
    m->StopAllFade(0.5f);
    // The fade takes 30 frames. The two-second track and the endless loop would both outlast this
    // wait, so their end comes from the stop and not from running out.
    Frames(40);
    EXPECT_TRUE(m->bgmFilePath.empty());
    EXPECT_TRUE(m->seSourceList.empty());
    EXPECT_TRUE(m->seLoopSourceDic.empty());
    EXPECT_TRUE(m->voiceSourceList.empty());
    EXPECT_FALSE(m->bgmSource->isPlaying());
}

TEST_F(SoundTest, ASecondManagerRemovesItself) {
    auto* first = NewManager("First");
    auto* second = NewManager("Second");
    // A raw pointer would dangle once the component is destroyed, whereas the reference can still
    // be tested.
    engine::Ref<SoundManager> secondRef(second);
    Frame();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(SoundManager::Instance(), first);
}

// A scene object carrying an effect description, as the sound hooks do.
class HoldsSE : public engine::Behaviour {
public:
    SEInfo se;
};
// Registration lets scene data name the type and fill the field, which the next test depends on.
ENGINE_REGISTER(HoldsSE, engine::Behaviour, .Field("se", &HoldsSE::se))

TEST_F(SoundTest, SEInfoReadsFromSceneData) {
    WriteFile("Scenes/WithSE.json", R"({"objects": [{"name": "Hook", "components": [{"type": "HoldsSE",
        "fields": {"se": {"delay": 0.25, "filename": "se_fire", "maxCount": 3}}}]}]})");
    engine::SceneManager::LoadSceneImmediate("WithSE");
    auto* h = engine::FindObjectOfType<HoldsSE>();
    ASSERT_TRUE(h);
    // The scene holds the bare file name; the folder is added when the path is read.
    EXPECT_EQ(h->se.Filename(), "Sounds/SE/se_fire");
    EXPECT_EQ(h->se.MaxCount(), 3);
    EXPECT_FLOAT_EQ(h->se.Delay(), 0.25f);
}

TEST(SEInfoTest, FilenameIsInTheEffectFolder) {
    // The values are given in the order delay, file name, limit.
    SEInfo info{0.5f, "se_fire", 2};
    EXPECT_EQ(info.Filename(), "Sounds/SE/se_fire");
    EXPECT_EQ(info.MaxCount(), 2);
    EXPECT_FLOAT_EQ(info.Delay(), 0.5f);
}

}  // namespace
}  // namespace zelvint
