// The software mixer and the audio clock.
//
// Every playing sound is a voice; the mixer adds the voices into a stereo float stream at the
// output rate, resampling each clip by its rate and pitch. The stream is produced on the main
// thread as the frame clock advances (Audio::Advance, once per frame with the unscaled frame
// time) and handed to the output device: the SDL audio device, or a virtual device that only
// keeps time. Because positions advance with the frame clock in both cases, "is it still
// playing" is exact: a sound started in frame k of a clip of length L reports not playing in the
// first frame whose time is at least L later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"

namespace engine {

enum class VoiceState { Stopped = 0, Playing = 1, Paused = 2 };

// One sound's playback state, owned by the AudioSource (or whoever created it) and shared with
// the mixer, which forgets it once its owner lets go.
struct AudioVoice {
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioMixerGroup> group;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool loop = false;
    VoiceState state = VoiceState::Stopped;
    double position = 0.0;  // in sample frames of the clip

    bool isPlaying() const { return state == VoiceState::Playing; }
    // Play position in seconds; setting it clamps into the clip.
    float time() const;
    void SetTime(float seconds);
    void Play();  // from the start when already playing, otherwise from the current position
    void Stop();  // back to the start
    void Pause();
    void UnPause();
};

// The master bus limiter: keeps the summed stream under `ceiling` without clipping. The gain
// drops at once to what the loudest sample needs (so nothing ever passes the ceiling and nothing
// is delayed), holds for `holdSeconds` so the gain does not ripple with the waveform, then
// recovers smoothly toward 1 over about `releaseSeconds`. A stream that stays under the ceiling
// passes untouched, so an effect keeps its loudness when it plays alone.
class MasterLimiter {
public:
    static constexpr float kDefaultCeiling = 0.98f;  // about -0.18 dBFS: the clips peak at 0.92

    float ceiling = kDefaultCeiling;
    float holdSeconds = 0.02f;
    float releaseSeconds = 0.15f;

    // Limits frames × 2 interleaved floats in place (non-finite samples become silence).
    void Process(float* interleaved, size_t frames, int sampleRate);
    // The gain applied to the last frame (1 when idle).
    float gain() const { return gain_; }
    void Reset() {
        gain_ = 1.0f;
        hold_ = 0;
    }

private:
    float gain_ = 1.0f;
    int hold_ = 0;
};

class SoftwareMixer {
public:
    static constexpr int kChannels = 2;

    explicit SoftwareMixer(int sampleRate = 48000) : sampleRate_(sampleRate) {}
    int sampleRate() const { return sampleRate_; }
    void SetSampleRate(int rate) { sampleRate_ = rate > 0 ? rate : 48000; }

    std::shared_ptr<AudioVoice> CreateVoice();
    size_t voiceCount() const { return voices_.size(); }

    // Mixes the next frames into out (frames × 2 floats, overwritten) and advances every voice.
    void Render(float* out, size_t frames);

    // Runs on the summed stream of every Render.
    MasterLimiter limiter;

private:
    void MixVoice(AudioVoice& v, float* out, size_t frames) const;
    int sampleRate_;
    std::vector<std::shared_ptr<AudioVoice>> voices_;
};

// Where the mixed stream goes.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool isVirtual() const = 0;
    virtual std::string description() const = 0;
    virtual void Submit(const float* interleaved, size_t frames) = 0;
};

enum class AudioBackend { Virtual = 0, Sdl = 1 };

class Audio {
public:
    // Opens the output. Sdl falls back to the virtual device, with a warning, when the machine
    // has no usable audio device. Calling it again reopens.
    static void Initialize(AudioBackend backend, int sampleRate = 48000);
    static void Shutdown();

    static SoftwareMixer& mixer();
    static bool usingVirtualDevice();
    static std::string deviceDescription();

    // Advances the audio clock by the frame's unscaled time, mixing and sending what it covers.
    static void Advance(double seconds);
    // Seconds of audio produced since the output was opened.
    static double dspTime();

    // Writes everything mixed from now on to a 16-bit stereo WAV file (the file appears, whole,
    // when the capture stops or the audio shuts down). False when the file cannot be created.
    static bool StartCapture(const std::string& path);
    static bool StopCapture();
    static bool capturing();

    // Replaces the device (tests inject one to look at the stream).
    static void SetDevice(std::unique_ptr<AudioDevice> device);
};

namespace audio_internal {
std::unique_ptr<AudioDevice> OpenSdlDevice(int sampleRate, std::string* error);
}

}  // namespace engine
