/*
 * Plays music on one reused source, and effects, loops and voices each on a source of its own, all
 * added to the manager's object. Requests by path become clips in LoadAudioClip; one-shot effects
 * and voices then pass through PlayShared into lists that a routine sweeps at the end of each
 * frame, running the callbacks of finished entries. A source's volume is its own volume times the
 * master volume of its kind, times a factor during a fade. Awake must run before OnEnable, since
 * it decides whether this copy is a duplicate, which starts no sweep.
 */
#include "presentation/sound_manager.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace zelvint {

namespace {

// These tags are both read in Awake and written by the Save methods. Changing one leaves the
// player's stored value under the old tag, and the default is used instead.
constexpr const char* kEnabledBGM = "EnabledBGM";
constexpr const char* kEnabledSE = "EnabledSE";
constexpr const char* kEnabledVoice = "EnabledVoice";
constexpr const char* kVolumeBGM = "VolumeBGM";
constexpr const char* kVolumeSE = "VolumeSE";
constexpr const char* kVolumeVoice = "VolumeVoice";
// During this hold isPausing is still set, so effects and voices asked for in the first 20 frames
// after a return are turned away.
constexpr int kReturnHoldFrames = 20;
constexpr float kReturnFadeSeconds = 1.0f;

// 0 is music, 2 is voice, anything else an effect.
SoundType Normalise(SoundType t) {
    // The switches on a normalised type can therefore let their default case stand for effects,
    // whatever number came in.
    if (t == SoundType::BGM || t == SoundType::Voice) return t;
    return SoundType::SE;
}

}  // namespace

// ---- PlayingAudio ---------------------------------------------------------------------------

SoundManager::PlayingAudio::PlayingAudio(std::string name, engine::Ref<engine::AudioSource> audioSource,
                                         float uniqueVolume, Action callBack)
    : name(std::move(name)),
      audioSource(std::move(audioSource)),
      callBack(std::move(callBack)),
      uniqueVolume(uniqueVolume) {
    // PlayCallBack can then call without a test. The this-> is needed because the bare name means
    // the parameter, which has already been moved from.
    if (!this->callBack) this->callBack = ActionExtensions::EmptyAction;
}

// An entry whose source is gone counts as finished, so the sweep removes it and still runs its
// callback.
bool SoundManager::PlayingAudio::IsPlaying() const { return audioSource && audioSource->isPlaying(); }

// The callback runs first and the source is destroyed after it, so the source still exists while
// the callback runs. StopDestroy, by contrast, removes the source without calling back.
void SoundManager::PlayingAudio::PlayCallBack() {
    callBack();
    engine::DestroyImmediate(audioSource);
}

void SoundManager::PlayingAudio::Stop() {
    if (audioSource) audioSource->Stop();
}

void SoundManager::PlayingAudio::StopDestroy() {
    Stop();
    engine::DestroyImmediate(audioSource);
}

// The argument is the master volume, not the final one: a sound started at 0.5 under a master of
// 0.6 is set to 0.3. Keeping uniqueVolume apart lets the master change repeatedly without losing
// the sound's own level.
void SoundManager::PlayingAudio::ChangeVolume(float volume) {
    if (audioSource) audioSource->SetVolume(uniqueVolume * volume);
}

void SoundManager::PlayingAudio::ChangeMute(bool mute) {
    if (audioSource) audioSource->SetMute(mute);
}

// ---- Lifecycle ------------------------------------------------------------------------------

void SoundManager::Awake() {
    if (CheckInstance()) {
        duplicate_ = true;
        return;
    }
    // Enabled flags fall back to on, and volumes to the value the component already holds, which
    // can come from its registered fields. A duplicate returns before this and reads nothing.
    enabledBGM = TavloStorageManager::ReadSetting<bool>(kEnabledBGM, true);
    enabledSE = TavloStorageManager::ReadSetting<bool>(kEnabledSE, true);
    enabledVoice = TavloStorageManager::ReadSetting<bool>(kEnabledVoice, true);
    bgmVolume = TavloStorageManager::ReadSetting<float>(kVolumeBGM, bgmVolume);
    seVolume = TavloStorageManager::ReadSetting<float>(kVolumeSE, seVolume);
    voiceVolume = TavloStorageManager::ReadSetting<float>(kVolumeVoice, voiceVolume);
}

void SoundManager::OnEnable() {
    // Deactivation ends routines, so the sweep starts again with every activation.
    if (!duplicate_) StartCoroutine(SweepEveryFrame());
}

// Finish callbacks for effects and voices thus run at the end of a frame, not at the moment the
// clip ends.
engine::Routine SoundManager::SweepEveryFrame() {
    for (;;) {
        co_await engine::WaitForEndOfFrame();
        SweepFinished();
    }
}

void SoundManager::SweepFinished() {
    auto sweep = [](std::vector<PlayingAudio>& list) {
        // Walking backwards keeps the indices still to be visited valid when an entry is erased.
        // If the callback of entry 2 calls StopSE, the list is empty when entry 1 comes up, and
        // the size check below skips it.
        for (size_t i = list.size(); i-- > 0;) {
            if (i >= list.size()) continue;  // a callback may have stopped others
            if (list[i].IsPlaying()) continue;
            // Out of the list before the callback runs, so a callback that plays the same clip
            // again gets a fresh source instead of restarting the one about to go.
            PlayingAudio done = std::move(list[i]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            done.PlayCallBack();
        }
    };
    // Looping effects and music are not swept; they stay until they are stopped.
    sweep(seSourceList);
    sweep(voiceSourceList);
}

void SoundManager::OnApplicationPause(bool paused) {
    // Without a music source none of the pause handling runs, so isPausing is not set either.
    if (!bgmSource) return;
    if (paused) {
        // Leaving again during the hold after a return: the hold starts over on the next return.
        BehaviourExtensions::SafeStopRoutine(this, returnPause_);
        returnPause_ = nullptr;
        isPause = true;
        bgmSource->SetVolume(0);
        PauseBGM();
        // The two flags differ: isPause marks that the application is away, so that only a return
        // after a pause starts the hold, while isPausing lasts until the hold is over.
        isPausing = true;
    } else if (isPause) {
        isPause = false;
        returnPause_ = StartCoroutine(ReturnPause());
    }
}

engine::Routine SoundManager::ReturnPause() {
    for (int i = 0; i < kReturnHoldFrames; ++i) co_await engine::WaitForNextFrame();
    // The flag is cleared before the music resumes, so effects and voices are accepted again from
    // here. The music was paused at volume 0, and the fade brings it back up from silence.
    isPausing = false;
    UnPauseBGM();
    FadeIn(kReturnFadeSeconds);
}

// ---- Settings and volumes -------------------------------------------------------------------

template <class T>
void SoundManager::SaveSetting(const char* tag, const T& value) {
    // The outcome of TrySave is not looked at, so callers apply the new value for this session
    // whether or not it was stored.
    TavloStorageManager::TrySave<T>(TavloStorageFilename::Settings_Data, tag, value);
}

float SoundManager::GetVolume(SoundType type) const {
    switch (Normalise(type)) {
        case SoundType::BGM: return bgmVolume;
        case SoundType::Voice: return voiceVolume;
        default: return seVolume;
    }
}

bool SoundManager::IsEnabled(SoundType type) const {
    switch (Normalise(type)) {
        case SoundType::BGM: return enabledBGM;
        case SoundType::Voice: return enabledVoice;
        default: return enabledSE;
    }
}

// Changes only the flag: nothing is stored, and sources already playing keep their mute until
// UpdateMute. New sources read the flag when they are created.
void SoundManager::EnabledSound(SoundType type, bool enabled) {
    switch (Normalise(type)) {
        case SoundType::BGM: enabledBGM = enabled; break;
        case SoundType::Voice: enabledVoice = enabled; break;
        default: enabledSE = enabled; break;
    }
}

void SoundManager::SaveEnabledBGM(bool enabled) {
    SaveSetting<bool>(kEnabledBGM, enabled);
    enabledBGM = enabled;
    if (bgmSource) bgmSource->SetMute(!enabled);
}

void SoundManager::SaveEnabledSE(bool enabled) {
    SaveSetting<bool>(kEnabledSE, enabled);
    enabledSE = enabled;
    for (auto& a : seSourceList) a.ChangeMute(!enabled);  // loops keep their state
}

void SoundManager::ChangeVolumeBGM(float volume) {
    bgmVolume = volume;
    if (!bgmSource) return;
    const float v = uniqueBGMVolume * volume;
    bgmSource->SetVolume(v);
    bgmSource->SetMute(v <= 0);
}

// Sets the track's own level and leaves the master alone: 0.8 under a master of 0.5 gives the
// source 0.4.
void SoundManager::ChangeVolumeUniqueBGM(float volume) {
    uniqueBGMVolume = volume;
    if (bgmSource) bgmSource->SetVolume(volume * bgmVolume);
}

void SoundManager::ChangeVolumeSE(float volume) {
    seVolume = volume;
    for (auto& a : seSourceList) a.ChangeVolume(volume);
    for (auto& [path, a] : seLoopSourceDic) a.ChangeVolume(volume);
}

void SoundManager::ChangeVolumeVoice(float volume) {
    voiceVolume = volume;
    for (auto& a : voiceSourceList) a.ChangeVolume(volume);
}

void SoundManager::ChangeVolume(SoundType type, float volume) {
    switch (Normalise(type)) {
        case SoundType::BGM: ChangeVolumeBGM(volume); break;
        case SoundType::Voice: ChangeVolumeVoice(volume); break;
        default: ChangeVolumeSE(volume); break;
    }
}

// The forms without an argument store the volume currently in use, so a caller can change it many
// times through ChangeVolume and write it once at the end.
void SoundManager::SaveVolumeBGM() { SaveSetting<float>(kVolumeBGM, bgmVolume); }
void SoundManager::SaveVolumeSE() { SaveSetting<float>(kVolumeSE, seVolume); }
void SoundManager::SaveVolumeVoice() { SaveSetting<float>(kVolumeVoice, voiceVolume); }

void SoundManager::SaveVolumeBGM(float volume) {
    SaveSetting<float>(kVolumeBGM, volume);
    ChangeVolumeBGM(volume);
}
void SoundManager::SaveVolumeSE(float volume) {
    SaveSetting<float>(kVolumeSE, volume);
    ChangeVolumeSE(volume);
}
void SoundManager::SaveVolumeVoice(float volume) {
    SaveSetting<float>(kVolumeVoice, volume);
    ChangeVolumeVoice(volume);
}

// ---- Clips and sources ----------------------------------------------------------------------

namespace {
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // std::tolower is defined only for values of unsigned char and EOF, so the casts are needed: a
    // char above 127 may be negative where char is signed.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

// The hooks ask for voices under "Sounds/VOICE/" and the manager's own prefix is "Sounds/Voice/":
// the sound folders are named without regard to letter case, so both find the one stored clip.
std::string SoundManager::CanonicalSoundPath(const std::string& path) {
    // Only the folder is rewritten and the rest keeps its case: "sounds/voice/Hello" becomes
    // "Sounds/Voice/Hello". A path that is just a folder, or lies in none of these three, is
    // returned unchanged.
    static constexpr std::string_view kFolders[] = {"Sounds/BGM/", "Sounds/SE/", "Sounds/Voice/"};
    for (std::string_view folder : kFolders)
        if (path.size() > folder.size() && SameLetters(std::string_view(path).substr(0, folder.size()), folder))
            return std::string(folder) + path.substr(folder.size());
    return path;
}

// A bare name gets the folder of its type, so "hello" as a voice becomes "Sounds/Voice/hello"; a
// path with a slash is used as it is, and the type is ignored. The spelling is settled before the
// lookup, so different spellings of a folder share one cache entry.
AudioClipPtr SoundManager::LoadAudioClip(const std::string& filePath, SoundType type) {
    std::string path = CanonicalSoundPath(filePath);
    if (path.find('/') == std::string::npos) {
        switch (Normalise(type)) {
            case SoundType::Voice: path = "Sounds/Voice/" + path; break;
            case SoundType::BGM: path = "Sounds/BGM/" + path; break;
            default: path = "Sounds/SE/" + path; break;
        }
    }
    if (auto it = audioClipDict.find(path); it != audioClipDict.end()) return it->second;
    AudioClipPtr clip = engine::Resources::Load<engine::AudioClip>(path);
    audioClipDict.emplace(path, clip);  // a miss is remembered too
    return clip;
}

// Adds a new source to the manager's object for each sound. The caller has to keep it in a list or
// in the loop dictionary, since that is how it is later found, changed and destroyed.
engine::Ref<engine::AudioSource> SoundManager::CreateAudioSource(const AudioClipPtr& clip, float volume, float pitch,
                                                                 bool mute, const AudioMixerGroupPtr& group) {
    auto* source = gameObject()->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->Stop();
    source->SetClip(clip);
    source->SetVolume(volume);
    source->SetPitch(pitch);
    source->SetMute(mute);
    source->Play();
    source->SetOutputAudioMixerGroup(group);
    return source;
}

// Returns the copy to restart, or null while there is room or maxCount is 0 or less. New entries
// are appended, so the first match is the oldest: with a cap of 2 and names A, B, A, the third
// entry reaches the count and the first is returned. The pointer goes into the vector and holds
// only until the list changes.
SoundManager::PlayingAudio* SoundManager::FindCountOverPlayingAudio(const std::string& clipName, int maxCount,
                                                                    std::vector<PlayingAudio>& list) {
    if (maxCount <= 0) return nullptr;
    int count = 0;
    for (auto& a : list) {
        if (a.name != clipName) continue;
        if (++count >= maxCount) {
            for (auto& first : list)
                if (first.name == clipName) return &first;
        }
    }
    return nullptr;
}

// Needs a clip that is not null, which both callers check first.
void SoundManager::PlayShared(const AudioClipPtr& clip, Action callBack, int maxCount, float volume, float pitch,
                              std::vector<PlayingAudio>& list, float masterVolume, bool enabled) {
    const std::string& name = clip->name();
    if (PlayingAudio* over = FindCountOverPlayingAudio(name, maxCount, list)) {
        // The oldest copy starts again; the new request (and its callback) is dropped.
        if (over->audioSource) {
            over->audioSource->Stop();
            over->audioSource->Play();
        }
        return;
    }
    // A disabled kind is still created and played, only muted, so its callback comes at the usual
    // time and it can be heard if it is unmuted midway.
    auto source = CreateAudioSource(clip, masterVolume * volume, pitch, !enabled, defaultVoiceAudioMixer);
    list.emplace_back(name, source, volume, std::move(callBack));
}

// ---- Effects --------------------------------------------------------------------------------

void SoundManager::PlaySE(const std::string& filePath, int maxCount, float volume, float pitch) {
    PlaySE(LoadAudioClip(filePath, SoundType::SE), maxCount, volume, pitch);
}

void SoundManager::PlaySE(const AudioClipPtr& clip, int maxCount, float volume, float pitch) {
    if (!clip) return;
    PlaySE(clip, ActionExtensions::EmptyAction, maxCount, volume, pitch);
}

void SoundManager::PlaySE(const std::string& filePath, Action callBack, int maxCount, float volume) {
    PlaySE(LoadAudioClip(filePath, SoundType::SE), std::move(callBack), maxCount, volume, 1.0f);
}

void SoundManager::PlaySE(const AudioClipPtr& clip, Action callBack, int maxCount, float volume, float pitch) {
    if (!clip || isPausing) return;  // the callback is dropped with the request
    PlayShared(clip, std::move(callBack), maxCount, volume, pitch, seSourceList, seVolume, enabledSE);
}

// Loops are keyed by the path exactly as given, so StopSELoop needs the same spelling. A second
// call with that path returns the running source and ignores the new volume and pitch. The result
// is null when no clip is found.
engine::Ref<engine::AudioSource> SoundManager::PlaySELoop(const std::string& filePath, float volume, float pitch) {
    if (auto it = seLoopSourceDic.find(filePath); it != seLoopSourceDic.end()) return it->second.audioSource;
    AudioClipPtr clip = LoadAudioClip(filePath, SoundType::SE);
    if (!clip) return nullptr;
    auto source = CreateAudioSource(clip, seVolume * volume, pitch, !enabledSE, defaultVoiceAudioMixer);
    source->SetLoop(true);
    seLoopSourceDic.emplace(filePath, PlayingAudio(clip->name(), source, volume, ActionExtensions::EmptyAction));
    return source;
}

// ---- Voices ---------------------------------------------------------------------------------

void SoundManager::PlayVoice(const std::string& filePath, int maxCount, float volume, float pitch) {
    PlayVoice(LoadAudioClip(filePath, SoundType::Voice), maxCount, volume, pitch);
}

void SoundManager::PlayVoice(const AudioClipPtr& clip, int maxCount, float volume, float pitch) {
    if (!clip) return;
    PlayVoice(clip, ActionExtensions::EmptyAction, maxCount, volume, pitch);
}

void SoundManager::PlayVoice(const std::string& filePath, Action callBack, int maxCount, float volume) {
    PlayVoice(LoadAudioClip(filePath, SoundType::Voice), std::move(callBack), maxCount, volume, 1.0f);
}

void SoundManager::PlayVoice(const AudioClipPtr& clip, Action callBack, int maxCount, float volume, float pitch) {
    if (!clip || isPausing) {
        // A voice that cannot sound still tells its caller it is over.
        if (callBack) callBack();
        return;
    }
    PlayShared(clip, std::move(callBack), maxCount, volume, pitch, voiceSourceList, voiceVolume, enabledVoice);
}

// ---- Stopping -------------------------------------------------------------------------------

void SoundManager::StopSE() {
    // The list is moved out first, so the member is already empty while the sources are destroyed.
    // The callbacks of stopped sounds are not called.
    auto list = std::move(seSourceList);
    seSourceList.clear();
    for (auto& a : list) a.StopDestroy();
}

void SoundManager::StopSELoop() {
    auto loops = std::move(seLoopSourceDic);
    seLoopSourceDic.clear();
    for (auto& [path, a] : loops) a.StopDestroy();
}

void SoundManager::StopSELoop(const std::string& filePath) {
    auto it = seLoopSourceDic.find(filePath);
    if (it == seLoopSourceDic.end()) return;
    it->second.StopDestroy();
    seLoopSourceDic.erase(it);
}

void SoundManager::StopVoice() {
    auto list = std::move(voiceSourceList);
    voiceSourceList.clear();
    for (auto& a : list) a.StopDestroy();
}

void SoundManager::StopAll() {
    StopBGM();
    StopSE();
    StopSELoop();
    StopVoice();
}

// The stop comes as the fade's callback, and the Ref is tested because the manager may be gone by
// then.
void SoundManager::StopAllFade(float interval) {
    engine::Ref<SoundManager> self(this);
    FadeOut(interval, [self] {
        if (self) self->StopAll();
    });
}

// ---- Music ----------------------------------------------------------------------------------

void SoundManager::PlayBGM(const std::string& filePath, float volume, bool loop) {
    if (bgmFilePath.find(filePath) != std::string::npos) return;  // the same music (or an empty path)
    bgmFilePath = filePath;
    PlayBGM(LoadAudioClip(filePath, SoundType::BGM), volume, loop);
}

void SoundManager::PlayBGM(const AudioClipPtr& clip, float volume, bool loop) {
    // The source is made at the first request and then reused, so a new track replaces the old one
    // rather than sounding over it.
    if (!bgmSource) {
        bgmSource = gameObject()->AddComponent<engine::AudioSource>();
        bgmSource->playOnAwake = false;
    }
    if (bgmSource->clip() == clip) return;  // keeps position, volume and loop
    // A remembered position belongs to the previous track, so it is reset along with the track's
    // own volume.
    pauseTime = 0;
    uniqueBGMVolume = volume;
    bgmSource->SetTime(0);
    bgmSource->Stop();
    bgmSource->SetClip(clip);
    bgmSource->SetLoop(loop);
    bgmSource->SetVolume(uniqueBGMVolume * bgmVolume);
    bgmSource->SetMute(!enabledBGM);
    bgmSource->Play();
    bgmSource->SetOutputAudioMixerGroup(defaultBGMAudioMixer);
}

void SoundManager::ChangeFadeBGM(const std::string& filePath, float interval, float volume, bool loop) {
    if (bgmFilePath.find(filePath) != std::string::npos) return;
    // With no path recorded there is nothing to fade out, so the track starts at once at its full
    // volume.
    if (bgmFilePath.empty()) {
        PlayBGM(filePath, volume, loop);
        return;
    }
    engine::Ref<SoundManager> self(this);
    // Each half takes half the interval: with 2 seconds, one second down, the change of track at
    // silence, then one second up. The fades act on effects and voices as well.
    FadeOut(interval * 0.5f, [self, filePath, interval, volume, loop] {
        if (!self) return;
        self->PlayBGM(filePath, volume, loop);
        self->FadeIn(interval * 0.5f);
    });
}

void SoundManager::PauseBGM() {
    if (bgmSource) bgmSource->Pause();
}

void SoundManager::UnPauseBGM() {
    if (bgmSource) bgmSource->UnPause();
}

void SoundManager::PauseTimeBGM() {
    if (!bgmSource) return;
    pauseTime = bgmSource->time();
    bgmSource->Pause();
}

// Puts the music back to the position saved by PauseTimeBGM, whatever happened to it in between;
// UnPauseBGM just continues.
void SoundManager::UnPauseTimeBGM() {
    if (!bgmSource) return;
    bgmSource->UnPause();
    bgmSource->SetTime(pauseTime);
}

void SoundManager::ReplayBGM() {
    if (!bgmSource) return;
    bgmSource->Stop();
    bgmSource->Play();
}

void SoundManager::StopBGM() {
    if (!bgmSource) return;
    // Clearing both the path and the clip matters: PlayBGM returns early when either matches, so
    // otherwise the same track could not be started again after a stop.
    bgmFilePath.clear();
    bgmSource->Stop();
    bgmSource->SetClip(nullptr);
}

// Holds for the current track only, since PlayBGM sets the default group again when it starts a
// new clip.
void SoundManager::ChangeBGMAudioMixerGroup(const AudioMixerGroupPtr& group) {
    if (bgmSource) bgmSource->SetOutputAudioMixerGroup(group);
}

void SoundManager::ResetBGMAudioMixerGroup() {
    if (bgmSource) bgmSource->SetOutputAudioMixerGroup(defaultBGMAudioMixer);
}

void SoundManager::UpdateMute() {
    if (bgmSource) bgmSource->SetMute(!enabledBGM);
    for (auto& a : seSourceList) a.ChangeMute(!enabledSE);
    for (auto& a : voiceSourceList) a.ChangeMute(!enabledVoice);
}

// ---- Fades ----------------------------------------------------------------------------------

void SoundManager::ApplyFade(float factor) {
    if (bgmSource) bgmSource->SetVolume(factor * uniqueBGMVolume * bgmVolume);
    for (auto& a : seSourceList) a.ChangeVolume(factor * seVolume);
    for (auto& [path, a] : seLoopSourceDic) a.ChangeVolume(factor * seVolume);
    for (auto& a : voiceSourceList) a.ChangeVolume(factor * voiceVolume);
}

// lerpToVolume turns the fade's progress into the factor for ApplyFade.
void SoundManager::Fade(float duration, std::function<float(float)> lerpToVolume, Action callback) {
    engine::Ref<SoundManager> self(this);
    BehaviourExtensions::CallLerpSmooth(
        this, duration,
        [self, lerpToVolume = std::move(lerpToVolume)](float t) {
            if (self) self->ApplyFade(lerpToVolume(t));
        },
        std::move(callback));
}

void SoundManager::FadeIn(float duration, Action callback) {
    // The square makes the rise start gently: halfway, at t = 0.5, the factor is 0.25. FadeOut
    // mirrors it, giving 0.75 at the same point and 0 at the end.
    Fade(
        duration, [](float t) { return t * t; }, std::move(callback));
}

void SoundManager::FadeOut(float duration, Action callback) {
    Fade(
        duration, [](float t) { return 1.0f - t * t; }, std::move(callback));
}

}  // namespace zelvint

// The enabled flags are not listed here because Awake takes them from the stored settings. The
// registered volumes serve as the fallback when no volume has been stored.
ENGINE_REGISTER(zelvint::SoundManager, engine::Behaviour,
                .Field("defaultBGMAudioMixer", &zelvint::SoundManager::defaultBGMAudioMixer)
                    .Field("defaultSEAudioMixer", &zelvint::SoundManager::defaultSEAudioMixer)
                    .Field("defaultVoiceAudioMixer", &zelvint::SoundManager::defaultVoiceAudioMixer)
                    .Field("bgmVolume", &zelvint::SoundManager::bgmVolume)
                    .Field("seVolume", &zelvint::SoundManager::seVolume)
                    .Field("voiceVolume", &zelvint::SoundManager::voiceVolume)
                    .Field("pauseTime", &zelvint::SoundManager::pauseTime))

ENGINE_REGISTER_STRUCT(zelvint::SEInfo, .Field("delay", &zelvint::SEInfo::delay)
                                            .Field("filename", &zelvint::SEInfo::filename)
                                            .Field("maxCount", &zelvint::SEInfo::maxCount))
