// The one service that plays sound: music, one-shot and looped effects, voices.
//
// Clips load by resource path ("Sounds/SE/se_fire"; a bare name gets its category's folder) and
// are cached for the process, misses included. Every playing sound is an AudioSource of its own
// on the manager's object; finished one-shots and voices are swept at the end of every frame,
// newest first, their callbacks running before their sources go. The switches and master
// volumes of the three categories live in the settings file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "foundation/action_extensions.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/singleton_behaviour.h"

namespace zelvint {

enum class SoundType : int32_t { BGM = 0, SE = 1, Voice = 2 };

using AudioClipPtr = std::shared_ptr<engine::AudioClip>;
using AudioMixerGroupPtr = std::shared_ptr<engine::AudioMixerGroup>;

// An effect placed on a scene object (used by the PlaySE hook).
struct SEInfo {
    float delay = 0;       // seconds before playing
    std::string filename;  // inside Sounds/SE/
    int maxCount = 0;      // the per-clip cap handed to PlaySE

    float Delay() const { return delay; }
    int MaxCount() const { return maxCount; }
    std::string Filename() const { return "Sounds/SE/" + filename; }
};

class SoundManager : public SingletonBehaviour<SoundManager> {
public:
    // One tracked sound.
    class PlayingAudio {
    public:
        PlayingAudio(std::string name, engine::Ref<engine::AudioSource> audioSource, float uniqueVolume,
                     Action callBack);

        const std::string& Name() const { return name; }
        bool IsPlaying() const;
        // The callback, then the source goes.
        void PlayCallBack();
        void Stop();
        void StopDestroy();
        void ChangeVolume(float volume);
        void ChangeMute(bool mute);

        std::string name;
        engine::Ref<engine::AudioSource> audioSource;
        Action callBack;
        float uniqueVolume = 1;
    };

    // ---- Settings and volumes ----
    float GetVolume(SoundType type) const;
    bool IsEnabled(SoundType type) const;
    float UniqueBGMVolume() const { return uniqueBGMVolume; }
    // In memory only: nothing is saved and no playing source changes.
    void EnabledSound(SoundType type, bool enabled);
    void SaveEnabledBGM(bool enabled);
    void SaveEnabledSE(bool enabled);
    void ChangeVolumeBGM(float volume);
    void ChangeVolumeUniqueBGM(float volume);
    void ChangeVolumeSE(float volume);
    void ChangeVolumeVoice(float volume);
    void ChangeVolume(SoundType type, float volume);
    void SaveVolumeBGM();
    void SaveVolumeSE();
    void SaveVolumeVoice();
    void SaveVolumeBGM(float volume);
    void SaveVolumeSE(float volume);
    void SaveVolumeVoice(float volume);

    // ---- Music ----
    void PlayBGM(const std::string& filePath, float volume = 1.0f, bool loop = true);
    void PlayBGM(const AudioClipPtr& clip, float volume = 1.0f, bool loop = true);
    void ChangeFadeBGM(const std::string& filePath, float interval, float volume = 1.0f, bool loop = true);
    void PauseBGM();
    void UnPauseBGM();
    void PauseTimeBGM();
    void UnPauseTimeBGM();
    void ReplayBGM();
    void StopBGM();
    void ChangeBGMAudioMixerGroup(const AudioMixerGroupPtr& group);
    void ResetBGMAudioMixerGroup();

    // ---- Effects and voices ----
    void PlaySE(const std::string& filePath, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
    void PlaySE(const AudioClipPtr& clip, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
    void PlaySE(const std::string& filePath, Action callBack, int maxCount = 0, float volume = 1.0f);
    void PlaySE(const AudioClipPtr& clip, Action callBack, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
    // The source that plays the loop; null when the clip cannot be loaded (no entry is made).
    engine::Ref<engine::AudioSource> PlaySELoop(const std::string& filePath, float volume = 1.0f, float pitch = 1.0f);
    void PlayVoice(const std::string& filePath, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
    void PlayVoice(const AudioClipPtr& clip, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
    void PlayVoice(const std::string& filePath, Action callBack, int maxCount = 0, float volume = 1.0f);
    void PlayVoice(const AudioClipPtr& clip, Action callBack, int maxCount = 0, float volume = 1.0f,
                   float pitch = 1.0f);

    void StopSE();
    void StopSELoop();
    void StopSELoop(const std::string& filePath);
    void StopVoice();
    void StopAll();
    // Fades everything out over interval seconds, then stops it all.
    void StopAllFade(float interval);

    // ---- Hooks ----
    void Awake() override;
    void OnEnable() override;
    void OnApplicationPause(bool paused) override;

    // ---- Fields, in the order of the game's data ----
    std::string bgmFilePath;
    engine::Ref<engine::AudioSource> bgmSource;
    float uniqueBGMVolume = 1.0f;
    std::vector<PlayingAudio> seSourceList;
    std::map<std::string, PlayingAudio> seLoopSourceDic;
    std::vector<PlayingAudio> voiceSourceList;
    AudioMixerGroupPtr defaultBGMAudioMixer;
    AudioMixerGroupPtr defaultSEAudioMixer;
    AudioMixerGroupPtr defaultVoiceAudioMixer;
    float bgmVolume = 1.0f;
    float seVolume = 1.0f;
    float voiceVolume = 1.0f;
    float pauseTime = 0;
    bool enabledBGM = true;
    bool enabledSE = true;
    bool enabledVoice = true;
    std::map<std::string, AudioClipPtr> audioClipDict;
    bool isPause = false;
    bool isPausing = false;

    // "sounds/voice/x" and "Sounds/VOICE/x" → "Sounds/Voice/x" (likewise SE and BGM); other
    // paths unchanged.
    static std::string CanonicalSoundPath(const std::string& path);

    // The sweep of finished sounds (the end of every frame runs it).
    void SweepFinished();

private:
    AudioClipPtr LoadAudioClip(const std::string& filePath, SoundType type);
    engine::Ref<engine::AudioSource> CreateAudioSource(const AudioClipPtr& clip, float volume, float pitch, bool mute,
                                                       const AudioMixerGroupPtr& group);
    static PlayingAudio* FindCountOverPlayingAudio(const std::string& clipName, int maxCount,
                                                   std::vector<PlayingAudio>& list);
    void PlayShared(const AudioClipPtr& clip, Action callBack, int maxCount, float volume, float pitch,
                    std::vector<PlayingAudio>& list, float masterVolume, bool enabled);
    void UpdateMute();
    void Fade(float duration, std::function<float(float)> lerpToVolume, Action callback);
    void FadeIn(float duration, Action callback = ActionExtensions::EmptyAction);
    void FadeOut(float duration, Action callback = ActionExtensions::EmptyAction);
    void ApplyFade(float factor);
    engine::Routine ReturnPause();
    engine::Routine SweepEveryFrame();
    template <class T>
    void SaveSetting(const char* tag, const T& value);
    bool duplicate_ = false;
    RoutineHandle returnPause_;
};

}  // namespace zelvint
