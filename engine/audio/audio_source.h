// AudioSource: plays one clip at a time through the software mixer.
//
// Positions follow the audio clock, which moves with the frame clock (see audio_engine.h): a
// sound started in one frame has played exactly the frames' unscaled time since, so isPlaying
// turns false in the first frame at or after the clip's end. Disabling the source or
// deactivating its object stops it; with playOnAwake it starts again when enabled.
//
// Scene fields: "clip" (resource path), "volume", "pitch", "mute", "loop", "playOnAwake",
// "output" (mixer group, "Audio/MainMixer/SE").
#pragma once

#include <memory>

#include "engine/audio/audio_engine.h"
#include "engine/core/object.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return voice_->clip; }
    void SetClip(std::shared_ptr<AudioClip> clip);  // stops what was playing

    float volume() const { return voice_->volume; }
    void SetVolume(float v);  // clamped to [0, 1]
    float pitch() const { return voice_->pitch; }
    void SetPitch(float p);  // clamped to [0, 3]
    bool mute() const { return voice_->mute; }
    void SetMute(bool m) { voice_->mute = m; }
    bool loop() const { return voice_->loop; }
    void SetLoop(bool l) { voice_->loop = l; }
    const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return voice_->group; }
    void SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> g) { voice_->group = std::move(g); }
    void SetOutput(const std::string& groupPath);

    bool playOnAwake = true;

    bool isPlaying() const;
    // Play position in seconds (samples of the clip for timeSamples).
    float time() const;
    void SetTime(float seconds);
    int timeSamples() const;
    void SetTimeSamples(int samples);

    void Play();
    void Stop();
    void Pause();
    void UnPause();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<AudioVoice> voice_;
};

// Brings the audio clock up to the current frame. Every source does it before it answers, and
// the end of every frame does it, so sound keeps flowing when nobody asks.
void SyncAudioClock();

}  // namespace engine
