/*
 * Mixes voices into stereo float blocks and keeps the audio clock by counting the frames mixed.
 * Audio::Advance turns elapsed seconds into a frame target and, block by block, calls
 * SoftwareMixer::Render, which sums the playing voices through MixVoice and runs the limiter over
 * the sum; the same block then goes to the device and to a running capture. Device, mixer,
 * counters and capture share one AudioState reached through A(). A capture goes to a temporary
 * file that gets its final name in StopCapture, which must run before the sample rate changes
 * because the header records that rate.
 */
#include "engine/audio/audio_engine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/io/log.h"

namespace engine {
namespace {

// Positions within this many frames of the end count as the end, so that accumulated rounding
// never keeps a finished sound alive into the next frame.
constexpr double kEndEpsilon = 1e-6;
constexpr float kMaxPitch = 3.0f;

double ClipFrames(const AudioVoice& v) { return v.clip ? static_cast<double>(v.clip->samples()) : 0.0; }

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

float AudioVoice::time() const {
    if (!clip || clip->frequency() <= 0) return 0.0f;
    return static_cast<float>(position / clip->frequency());
}

void AudioVoice::SetTime(float seconds) {
    if (!clip) {
        position = 0;
        return;
    }
    double frames = ClipFrames(*this);
    double p = std::isfinite(seconds) ? static_cast<double>(seconds) * clip->frequency() : 0.0;
    // The last frame, not the end, is the highest position: with 1000 frames at 48000 Hz, 1 second
    // asks for 48000 and gives 999. The inner max keeps the clamp's bounds in order for an empty
    // clip.
    position = std::clamp(p, 0.0, std::max(0.0, frames - 1.0));
}

void AudioVoice::Play() {
    // A paused voice keeps its position and resumes from it. Without a clip the length is 0, so
    // the position resets and the next line leaves the voice stopped.
    if (state == VoiceState::Playing || position >= ClipFrames(*this) - kEndEpsilon) position = 0;
    state = clip ? VoiceState::Playing : VoiceState::Stopped;
}

void AudioVoice::Stop() {
    state = VoiceState::Stopped;
    position = 0;
}

void AudioVoice::Pause() {
    if (state == VoiceState::Playing) state = VoiceState::Paused;
}

void AudioVoice::UnPause() {
    if (state == VoiceState::Paused) state = VoiceState::Playing;
}

// Both channels share one gain, taken from the louder of the two, so the stereo balance holds.
// With a ceiling of 0.98, a peak of 1.96 sets the gain to 0.5 and the hold to 0.02 × 48000 = 960
// frames; recovery starts once the hold has counted down to 0. gain_ and hold_ carry over between
// calls, so the result does not depend on how the stream is cut into blocks.
void MasterLimiter::Process(float* d, size_t frames, int sampleRate) {
    const float top = std::isfinite(ceiling) && ceiling > 0 ? std::min(ceiling, 1.0f) : kDefaultCeiling;
    const int rate = sampleRate > 0 ? sampleRate : 48000;
    const int holdFrames = std::max(0, static_cast<int>(std::lround(Finite(holdSeconds, 0.0f) * rate)));
    const float release = std::max(Finite(releaseSeconds, 0.0f), 1e-4f);
    // One-pole recovery toward 1 with the release time as its time constant.
    const float k = 1.0f - std::exp(-1.0f / (release * static_cast<float>(rate)));
    float g = gain_;
    int hold = hold_;
    for (size_t i = 0; i < frames; ++i) {
        float& l = d[i * 2];
        float& r = d[i * 2 + 1];
        // Must come before the peak is taken: one infinite sample would drive the gain to 0 and
        // silence what follows.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        if (hold > 0)
            --hold;
        else if (g < 1.0f)
            g = std::min(1.0f, g + (1.0f - g) * k);
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // This can only lower the gain, since peak * g above top means g is above top / peak. It
        // also implies a peak above 0, so the division is defined.
        if (peak * g > top) {
            g = top / peak;
            hold = holdFrames;
        }
        // The clamp only catches the last bit of rounding in top / peak × peak.
        l = std::clamp(l * g, -top, top);
        r = std::clamp(r * g, -top, top);
    }
    gain_ = g;
    hold_ = hold;
}

// The caller's pointer is what keeps the voice alive: once the mixer's own reference is the last
// one, the next Render drops the voice.
std::shared_ptr<AudioVoice> SoftwareMixer::CreateVoice() {
    auto v = std::make_shared<AudioVoice>();
    voices_.push_back(v);
    return v;
}

void SoftwareMixer::Render(float* out, size_t frames) {
    // MixVoice adds into out and may return early, so the buffer has to start at zero.
    std::fill(out, out + frames * kChannels, 0.0f);
    // Voices whose owner has gone are dropped here, in order, so mixing stays deterministic.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const auto& v) { return v.use_count() == 1; }),
                  voices_.end());
    for (const auto& v : voices_)
        if (v->state == VoiceState::Playing) MixVoice(*v, out, frames);
    // Runs even when no voice played, so the gain goes on recovering through silence.
    limiter.Process(out, frames, sampleRate_);
}

// Adds one voice to out by linear interpolation and moves its position on. Working on a local pos
// means the voice's position is written once at the end, or reset by Stop when the clip runs out;
// in that case the rest of out keeps what the other voices put there.
void SoftwareMixer::MixVoice(AudioVoice& v, float* out, size_t frames) const {
    const double n = ClipFrames(v);
    if (n <= 0) {
        v.Stop();
        return;
    }
    const AudioClip& clip = *v.clip;
    const float pitch = std::clamp(Finite(v.pitch, 1.0f), 0.0f, kMaxPitch);
    // Clip frames per output frame: 44100 / 48000 at pitch 1 gives 0.91875, and 24000 / 48000 at
    // pitch 2 gives 1.
    const double step = static_cast<double>(clip.frequency()) / sampleRate_ * pitch;
    if (step <= 0) return;  // pitch 0 holds the sound where it is
    float gain = v.mute ? 0.0f : std::max(0.0f, Finite(v.volume, 0.0f));
    // Read once per call, so a group's volume change takes effect at a block boundary.
    if (gain > 0 && v.group) gain *= v.group->EffectiveVolume();

    double pos = v.position;
    if (gain <= 0) {
        // Silent voices still move on, so a muted sound ends when it would have.
        pos += step * static_cast<double>(frames);
        if (pos >= n - kEndEpsilon) {
            if (v.loop)
                pos = std::fmod(pos, n);
            else {
                v.Stop();
                return;
            }
        }
        v.position = pos;
        return;
    }

    const float* d = clip.data().data();
    const size_t last = clip.samples() - 1;
    const bool stereo = clip.channels() == 2;
    // At the end a looping voice wraps; another stops (false: nothing more to mix).
    auto wrap = [&]() {
        if (pos < n - kEndEpsilon) return true;
        if (!v.loop) {
            v.Stop();
            return false;
        }
        pos = std::fmod(pos, n);
        // fmod leaves a position just below n unchanged, and that would still count as the end.
        if (pos >= n - kEndEpsilon) pos = 0;
        return true;
    };
    size_t i = 0;
    while (i < frames) {
        if (!wrap()) return;
        // Runs of samples whose right-hand neighbour is inside the clip go through a tight loop
        // (a full step of margin, so rounding never reaches past the last sample); the few at the
        // very end, which may need the loop's first sample, go one by one.
        const double room = static_cast<double>(last) - pos;
        // With 1000 frames, pos 996.5 and step 1, room is 2.5 and run is 2, covering 996.5 and
        // 997.5. The frame at 998.5 then has run 0 and takes the single-frame path below.
        size_t run = room > 0 ? static_cast<size_t>(room / step) : 0;
        run = std::min(run, frames - i);
        if (run > 0) {
            // 32.32 fixed point inside the run; the double position is advanced once after it,
            // so timing keeps the double's precision.
            float* o = out + i * 2;
            // The upper 32 bits are the frame index and the lower 32 the fraction, so step 1.5
            // becomes 6442450944 and each addition carries into the index by itself.
            const uint64_t fstep = static_cast<uint64_t>(std::llround(step * 4294967296.0));
            uint64_t fp = static_cast<uint64_t>(pos * 4294967296.0);
            constexpr float kFrac = 1.0f / 4294967296.0f;
            if (stereo) {
                for (size_t k = 0; k < run; ++k, fp += fstep) {
                    const float* s0 = d + (fp >> 32) * 2;
                    const float frac = static_cast<float>(fp & 0xffffffffu) * kFrac;
                    o[k * 2] += (s0[0] + (s0[2] - s0[0]) * frac) * gain;
                    o[k * 2 + 1] += (s0[1] + (s0[3] - s0[1]) * frac) * gain;
                }
            } else {
                for (size_t k = 0; k < run; ++k, fp += fstep) {
                    const float* s0 = d + (fp >> 32);
                    const float frac = static_cast<float>(fp & 0xffffffffu) * kFrac;
                    const float m = (s0[0] + (s0[1] - s0[0]) * frac) * gain;
                    o[k * 2] += m;
                    o[k * 2 + 1] += m;
                }
            }
            pos += static_cast<double>(run) * step;
            i += run;
            continue;
        }
        const size_t i0 = std::min(static_cast<size_t>(pos), last);
        const float frac = static_cast<float>(pos - static_cast<double>(i0));
        // Past the last frame a looping voice blends into frame 0, which keeps the seam smooth;
        // another repeats the last frame, since there is nothing after it to read.
        const size_t i1 = i0 < last ? i0 + 1 : (v.loop ? 0 : last);
        float l, r;
        if (stereo) {
            l = d[i0 * 2] + (d[i1 * 2] - d[i0 * 2]) * frac;
            r = d[i0 * 2 + 1] + (d[i1 * 2 + 1] - d[i0 * 2 + 1]) * frac;
        } else {
            l = r = d[i0] + (d[i1] - d[i0]) * frac;
        }
        out[i * 2] += l * gain;
        out[i * 2 + 1] += r * gain;
        pos += step;
        ++i;
    }
    // Checked again so that a sound ending exactly on this block's last frame reports stopped now,
    // not one block later. When wrap returns false, Stop has already reset the position and pos
    // must not overwrite it.
    if (wrap()) v.position = pos;
}

namespace {

class VirtualDevice final : public AudioDevice {
public:
    bool isVirtual() const override { return true; }
    std::string description() const override { return "virtual audio device"; }
    void Submit(const float*, size_t) override {}
};

struct Capture {
    // Non-null exactly while a capture is running; the other fields have meaning only then.
    std::FILE* file = nullptr;
    std::string path;
    std::string tmp;
    size_t dataBytes = 0;
    std::vector<char> buffer;
};

struct AudioState {
    int sampleRate = 48000;
    SoftwareMixer mixer{48000};
    std::unique_ptr<AudioDevice> device = std::make_unique<VirtualDevice>();
    // Advance rounds the running total, not each step, so fractions of a frame are not lost: steps
    // of 1/144 s at 48000 Hz reach totals of 333, 667 and 1000, that is 333, 334 and 333 frames.
    double requested = 0.0;  // seconds the clock was advanced by
    int64_t produced = 0;    // frames mixed
    std::vector<float> block;
    Capture capture;
};

// Built on the first call, so the state is there even for callers that run during static
// initialization.
AudioState& A() {
    static AudioState s;
    return s;
}

void WriteCapture(const float* data, size_t frames) {
    Capture& c = A().capture;
    if (!c.file) return;
    c.buffer.resize(frames * SoftwareMixer::kChannels * 2);
    for (size_t i = 0; i < frames * SoftwareMixer::kChannels; ++i) {
        // The clamp keeps the value inside int16_t: 0.5 becomes 16384, stored low byte first as 00
        // 40, and -1 becomes -32767.
        auto s = static_cast<int16_t>(std::lround(std::clamp(data[i], -1.0f, 1.0f) * 32767.0f));
        c.buffer[i * 2] = static_cast<char>(static_cast<uint16_t>(s) & 0xff);
        c.buffer[i * 2 + 1] = static_cast<char>(static_cast<uint16_t>(s) >> 8);
    }
    if (std::fwrite(c.buffer.data(), 1, c.buffer.size(), c.file) != c.buffer.size()) {
        Log::Error("Audio: writing the captured sound to " + c.path + " failed; capture stopped");
        std::fclose(c.file);
        std::remove(c.tmp.c_str());
        // Clearing the pointer ends the capture, so later blocks are skipped and StopCapture
        // returns false.
        c.file = nullptr;
        return;
    }
    c.dataBytes += c.buffer.size();
}

}  // namespace

void Audio::Initialize(AudioBackend backend, int sampleRate) {
    AudioState& s = A();
    // Has to come before the rate changes, because the finished header takes its rate from the
    // shared state.
    StopCapture();
    s.sampleRate = std::clamp(sampleRate, 8000, 192000);
    s.mixer.SetSampleRate(s.sampleRate);  // voices of live sources carry on
    s.mixer.limiter.Reset();
    // Both counters restart together; clearing only requested would leave the target behind
    // produced, and nothing would be mixed until it caught up.
    s.requested = 0;
    s.produced = 0;
    s.device.reset();
    if (backend == AudioBackend::Sdl) {
        std::string why;
        s.device = audio_internal::OpenSdlDevice(s.sampleRate, &why);
        if (!s.device) Log::Warning("Audio: no audio device (" + why + "); sound runs on the virtual clock");
    }
    if (!s.device) s.device = std::make_unique<VirtualDevice>();
}

// Voices and clock counters stay as they are, so Advance may still be called and goes on keeping
// time without output.
void Audio::Shutdown() {
    StopCapture();
    A().device = std::make_unique<VirtualDevice>();
}

SoftwareMixer& Audio::mixer() { return A().mixer; }
bool Audio::usingVirtualDevice() { return A().device->isVirtual(); }
std::string Audio::deviceDescription() { return A().device->description(); }
double Audio::dspTime() { return static_cast<double>(A().produced) / A().sampleRate; }

void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
    // The device is never left null here, because Advance and the queries use it unchecked.
    A().device = device ? std::move(device) : std::make_unique<VirtualDevice>();
}

void Audio::Advance(double seconds) {
    AudioState& s = A();
    if (!std::isfinite(seconds) || seconds <= 0) return;
    // Limits the work after a long stall: a 30 second step adds 10 seconds, or 480000 frames at
    // 48000 Hz, and the other 20 are not played later.
    s.requested += std::min(seconds, 10.0);
    const int64_t target = std::llround(s.requested * s.sampleRate);
    constexpr size_t kBlock = 1024;
    while (s.produced < target) {
        size_t frames = static_cast<size_t>(std::min<int64_t>(target - s.produced, kBlock));
        s.block.resize(frames * SoftwareMixer::kChannels);
        s.mixer.Render(s.block.data(), frames);
        s.device->Submit(s.block.data(), frames);
        WriteCapture(s.block.data(), frames);
        s.produced += static_cast<int64_t>(frames);
    }
}

bool Audio::StartCapture(const std::string& path) {
    // Besides finishing an earlier capture, this builds the shared state before the exit handler
    // below is registered. Handlers and static destructors run in reverse order, so the handler
    // still finds the state alive.
    StopCapture();
    Capture& c = A().capture;
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    c.path = path;
    // The temporary file sits beside the target so that the later rename stays on one file system,
    // and the process id keeps two processes from writing the same one.
    c.tmp = path + ".tmp." + std::to_string(::getpid());
    c.file = std::fopen(c.tmp.c_str(), "wb");
    if (!c.file) {
        Log::Error("Audio: cannot write " + path);
        return false;
    }
    c.dataBytes = 0;
    // A run that ends without shutting the audio down still leaves a whole file.
    static const bool finishAtExit = [] { return std::atexit([] { StopCapture(); }) == 0; }();
    (void)finishAtExit;
    // The length is not known yet, so this header only reserves the space. StopCapture writes the
    // real one over it, which relies on both having the same size.
    std::string header = WavHeader16(0, SoftwareMixer::kChannels, A().sampleRate);
    std::fwrite(header.data(), 1, header.size(), c.file);
    return true;
}

bool Audio::StopCapture() {
    Capture& c = A().capture;
    if (!c.file) return false;
    // The steps run in order and stop at the first failure. Syncing the data to disk before the
    // rename means the final name does not appear ahead of the contents.
    std::string header = WavHeader16(c.dataBytes, SoftwareMixer::kChannels, A().sampleRate);
    bool ok = std::fseek(c.file, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), c.file) == header.size() && std::fflush(c.file) == 0 &&
              ::fsync(::fileno(c.file)) == 0;
    // The file is closed even after a failed step, and a failed close also counts as a failed
    // capture.
    ok = (std::fclose(c.file) == 0) && ok;
    c.file = nullptr;
    if (ok) ok = std::rename(c.tmp.c_str(), c.path.c_str()) == 0;
    if (!ok) {
        std::remove(c.tmp.c_str());
        Log::Error("Audio: could not finish the sound file " + c.path);
    }
    return ok;
}

bool Audio::capturing() { return A().capture.file != nullptr; }

}  // namespace engine
