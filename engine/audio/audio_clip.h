// Audio clips: sounds decoded once to 32-bit float PCM and shared by every source that plays them.
//
// Loaded from the resource folder as "Sounds/SE/se_fire" (.wav or .ogg). Decoding never throws:
// a damaged file gives null and a logged reason, and the caller simply has no clip.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Interleaved samples in [-1, 1]; one or two channels.
    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Number of sample frames (one sample per channel each).
    size_t samples() const { return frames_; }
    float length() const {
        return frequency_ > 0 ? static_cast<float>(static_cast<double>(frames_) / frequency_) : 0.0f;
    }
    const std::vector<float>& data() const { return data_; }

private:
    std::string name_;
    int channels_ = 1;
    int frequency_ = 44100;
    size_t frames_ = 0;
    std::vector<float> data_;
};

// Decoders. On failure they return null and put the reason into *error (when given).
// Files with more than two channels keep their first two (front left and right).
std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, const std::string& name, std::string* error = nullptr);
std::shared_ptr<AudioClip> DecodeOgg(std::string_view bytes, const std::string& name, std::string* error = nullptr);

// 16-bit PCM WAV encoding of interleaved float samples (clipped to [-1, 1]).
std::string EncodeWav16(const float* interleaved, size_t frames, int channels, int frequency);
// Header of a 16-bit PCM WAV file holding dataBytes bytes of samples.
std::string WavHeader16(size_t dataBytes, int channels, int frequency);

}  // namespace engine
