/*
 * Connects a scene component to one mixer voice and ties the audio clock to the frame clock. Each
 * source creates its voice on construction and forwards its calls to it. Calls that read or change
 * playback first run SyncAudioClock, which mixes the current frame's time once, however many
 * sources ask. An end-of-frame system makes the same call for frames in which no source did.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/io/log.h"

namespace engine {
namespace {

// The last frame whose time has been handed to Audio::Advance.
int g_syncedFrame = 0;

const bool kAudioClock = [] {
    // The end of the frame covers frames in which no source was asked anything.
    Engine::AddSystem(Phase::EndOfFrame, 1000, [] { SyncAudioClock(); });
    Engine::AddResetListener([] { g_syncedFrame = 0; });
    return true;
}();

}  // namespace

void SyncAudioClock() {
    // Each frame's unscaled time is played once, at the first touch in that frame: a sound
    // started in frame k has, in frame m, played exactly the time between the two frames.
    const int frame = Time::frameCount();
    if (frame == g_syncedFrame) return;
    // A frame number lower than the mark, as after a restarted count, only moves the mark and
    // plays nothing.
    if (frame > g_syncedFrame) Audio::Advance(Time::unscaledDeltaTime());
    g_syncedFrame = frame;
}

// voice_ is set here and not replaced, so the other methods use it without a null check.
AudioSource::AudioSource() : voice_(Audio::mixer().CreateVoice()) {}

AudioSource::~AudioSource() { voice_->Stop(); }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Time up to now must be mixed with the old clip before it is swapped. Setting the same clip
    // again does not interrupt it, and a new one waits for Play.
    SyncAudioClock();
    if (clip == voice_->clip) return;
    voice_->Stop();
    voice_->clip = std::move(clip);
}

void AudioSource::SetVolume(float v) { voice_->volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
void AudioSource::SetPitch(float p) { voice_->pitch = std::isfinite(p) ? std::clamp(p, 0.0f, 3.0f) : 1.0f; }

void AudioSource::SetOutput(const std::string& groupPath) {
    if (groupPath.empty()) {
        voice_->group.reset();
        return;
    }
    voice_->group = AudioMixer::LoadGroup(groupPath);
    if (!voice_->group) Log::Warning("AudioSource: no mixer group \"" + groupPath + "\"; playing to the master output");
}

bool AudioSource::isPlaying() const {
    SyncAudioClock();
    return voice_->isPlaying();
}

float AudioSource::time() const {
    SyncAudioClock();
    return voice_->time();
}

void AudioSource::SetTime(float seconds) {
    SyncAudioClock();
    voice_->SetTime(seconds);
}

int AudioSource::timeSamples() const {
    SyncAudioClock();
    // Drops the fraction that resampling leaves, so position 1234.9 reads as 1234.
    return static_cast<int>(voice_->position);
}

void AudioSource::SetTimeSamples(int samples) {
    SyncAudioClock();
    if (!voice_->clip) return;
    voice_->position = std::clamp(static_cast<double>(samples), 0.0,
                                  std::max(0.0, static_cast<double>(voice_->clip->samples()) - 1.0));
}

void AudioSource::Play() {
    // The frame's elapsed time has to be mixed before the voice starts; otherwise a later sync
    // would charge it to the new sound, which would begin partway in.
    SyncAudioClock();
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on \"" + gameObject()->name() + "\": cannot play while disabled");
        return;
    }
    voice_->Play();
}

void AudioSource::Stop() {
    SyncAudioClock();
    voice_->Stop();
}

void AudioSource::Pause() {
    SyncAudioClock();
    voice_->Pause();
}

void AudioSource::UnPause() {
    SyncAudioClock();
    voice_->UnPause();
}

void AudioSource::OnEnable() {
    if (playOnAwake && voice_->clip) Play();
}

void AudioSource::OnDisable() {
    SyncAudioClock();
    // Stopping rewinds the voice, so enabling the source again starts from the beginning and not
    // from where it was cut off.
    voice_->Stop();
}

// Properties go through the setters, so volume and pitch read from a scene are clamped as they are
// in code.
ENGINE_REGISTER(AudioSource, Behaviour,
                .Property("clip", &AudioSource::SetClip)
                    .Property("volume", &AudioSource::SetVolume)
                    .Property("pitch", &AudioSource::SetPitch)
                    .Property("mute", &AudioSource::SetMute)
                    .Property("loop", &AudioSource::SetLoop)
                    .Property("output", &AudioSource::SetOutputAudioMixerGroup)
                    .Field("playOnAwake", &AudioSource::playOnAwake))

}  // namespace engine
