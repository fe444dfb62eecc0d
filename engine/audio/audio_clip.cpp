/*
 * Decodes WAV and Ogg Vorbis bytes held in memory into interleaved float clips of one or two
 * channels, and encodes floats back to 16-bit WAV. The loader picks a decoder by file extension.
 * Both decoders check the format, enforce the same length limits before allocating the samples,
 * and finish in AudioClip::Create. Failures travel as a null clip plus a reason, which the loader
 * logs. The Ogg path reads through callbacks over a view of the caller's bytes, so these must stay
 * alive until decoding returns.
 */
#include "engine/audio/audio_clip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace engine {
namespace {

// Longest sound we agree to decode; anything longer is certainly not a game sound and would
// only cost memory (a hostile file could claim hours).
constexpr double kMaxSeconds = 600.0;
// And at most this many decoded samples (160 MB of floats), whatever the rate and channels.
constexpr size_t kMaxSamples = 40'000'000;
// Both decoders apply these rate bounds, which also keep the frame limit, seconds times rate,
// small enough to compute without overflow.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Assembles little-endian values byte by byte, so neither the host's byte order nor the pointer's
// alignment matters: 44 AC in hex gives 44100.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The block alignment is the byte size of one frame over all channels of the source, including
// those dropped later.
struct WavFormat {
    int format = 0;  // 1 PCM, 3 float
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
};

float SampleAt(const unsigned char* p, const WavFormat& f) {
    // Adding 100 to float sizes keeps 32-bit float (132) apart from 32-bit integer (32) in one
    // switch.
    switch (f.format == 3 ? 100 + f.bits : f.bits) {
        // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1 and 255 becomes
        // about 0.992.
        case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16: return static_cast<int16_t>(U16(p)) / 32768.0f;
        case 24: {
            // The three bytes fill the top of a 32-bit word, and the signed shift back down copies
            // the sign bit: FF FF FF becomes -1 rather than 16777215.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24) >>
                        8;
            return static_cast<float>(v) / 8388608.0f;
        }
        case 32: return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
        case 132: {
            // Copied out because the sample may be unaligned in the buffer. NaN and infinity
            // become silence, so they cannot spread through later mixing.
            float v;
            std::memcpy(&v, p, 4);
            return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
        case 164: {
            double v;
            std::memcpy(&v, p, 8);
            return std::isfinite(v) ? static_cast<float>(std::clamp(v, -1.0, 1.0)) : 0.0f;
        }
        default: return 0.0f;
    }
}

// Decoding relies on these checks: they make the block alignment nonzero before it is used as a
// divisor, and keep every sample read within its frame.
bool ValidFormat(const WavFormat& f, std::string* error) {
    if (f.format != 1 && f.format != 3) return Fail(error, "unsupported WAV encoding " + std::to_string(f.format));
    if (f.channels < 1 || f.channels > 8) return Fail(error, "bad channel count " + std::to_string(f.channels));
    if (f.rate < kMinRate || f.rate > kMaxRate) return Fail(error, "bad sample rate " + std::to_string(f.rate));
    bool okBits =
        f.format == 1 ? (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32) : (f.bits == 32 || f.bits == 64);
    if (!okBits) return Fail(error, "unsupported sample size " + std::to_string(f.bits) + " bits");
    // 16-bit stereo must declare 4 bytes per frame. Any other value would make the frame stride
    // disagree with the sample offsets.
    if (f.blockAlign != f.channels * f.bits / 8) return Fail(error, "inconsistent block alignment");
    return true;
}

// Parses "fmt " contents, including the extensible form whose sub-format carries the real code.
bool ParseFmt(const unsigned char* p, size_t size, WavFormat& f, std::string* error) {
    if (size < 16) return Fail(error, "fmt chunk too short");
    f.format = U16(p);
    f.channels = U16(p + 2);
    // Capped so that a huge unsigned rate does not turn negative as an int; the range check then
    // rejects it.
    f.rate = static_cast<int>(std::min<uint32_t>(U32(p + 4), 0x7fffffff));
    f.blockAlign = U16(p + 12);
    f.bits = U16(p + 14);
    if (f.format == 0xFFFE) {
        if (size < 40) return Fail(error, "extensible fmt chunk too short");
        f.format = U16(p + 24);
    }
    return ValidFormat(f, error);
}

// Keeps the first two channels of a multichannel stream; mono and stereo pass unchanged.
int OutChannels(int channels) { return channels >= 2 ? 2 : 1; }

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples) {
    auto c = std::make_shared<AudioClip>();
    c->name_ = std::move(name);
    c->channels_ = std::clamp(channels, 1, 2);
    c->frequency_ = std::max(1, frequency);
    // A trailing partial frame is dropped: 5 samples in stereo give 2 frames, and the data shrinks
    // to 4 samples.
    c->frames_ = samples.size() / static_cast<size_t>(c->channels_);
    samples.resize(c->frames_ * static_cast<size_t>(c->channels_));
    c->data_ = std::move(samples);
    return c;
}

std::shared_ptr<AudioClip> DecodeWav(std::string_view bytes, const std::string& name, std::string* error) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        Fail(error, "not a RIFF/WAVE file");
        return nullptr;
    }
    WavFormat fmt;
    bool haveFmt = false;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Each pass needs a full 8-byte chunk header, which also keeps the subtraction for the
    // available bytes from wrapping below zero.
    while (pos + 8 <= n) {
        const unsigned char* id = b + pos;
        size_t size = U32(b + pos + 4);
        size_t body = pos + 8;
        size_t avail = n - body;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            // Unlike sample data, a cut-off format chunk cannot be used in part, so it fails the
            // file.
            if (size > avail) {
                Fail(error, "fmt chunk runs past the end of the file");
                return nullptr;
            }
            if (!ParseFmt(b + body, size, fmt, error)) return nullptr;
            haveFmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // A truncated file (or one written while streaming, size 0 or ~0) keeps what is there.
            data = b + body;
            dataSize = (size == 0 || size > avail) ? avail : size;
            // If the data comes before the format, the walk goes on to find the format, and the
            // remembered data is decoded afterwards.
            if (haveFmt) break;
        }
        if (size > avail) break;
        // Chunks are padded to an even length, so a body of 5 bytes advances the position by 6.
        pos = body + size + (size & 1);
    }
    if (!haveFmt) {
        Fail(error, "no fmt chunk");
        return nullptr;
    }
    if (!data) {
        Fail(error, "no data chunk");
        return nullptr;
    }
    // Integer division drops an incomplete last frame: 10 bytes at 4 per frame give 2 frames.
    size_t frames = dataSize / static_cast<size_t>(fmt.blockAlign);
    // Checked before allocating. For stereo at 48000 Hz the sample cap is reached first, at
    // 20,000,000 frames or about 416 seconds.
    if (frames > static_cast<size_t>(kMaxSeconds * fmt.rate) ||
        frames * static_cast<size_t>(OutChannels(fmt.channels)) > kMaxSamples) {
        Fail(error, "sound longer than " + std::to_string(static_cast<int>(kMaxSeconds)) + " s");
        return nullptr;
    }
    const int outCh = OutChannels(fmt.channels);
    const int bytesPerSample = fmt.bits / 8;
    std::vector<float> out(frames * static_cast<size_t>(outCh));
    for (size_t i = 0; i < frames; ++i) {
        // The stride covers all source channels while only the first two are read. A 16-bit frame
        // of six channels spans 12 bytes, of which the first 4 are used.
        const unsigned char* frame = data + i * static_cast<size_t>(fmt.blockAlign);
        for (int c = 0; c < outCh; ++c) out[i * outCh + c] = SampleAt(frame + c * bytesPerSample, fmt);
    }
    return AudioClip::Create(name, outCh, fmt.rate, std::move(out));
}

namespace {

struct MemoryStream {
    std::string_view bytes;
    size_t pos = 0;
};

// Follows fread: only whole items are copied and the result counts items. With 10 bytes left, a
// request for 3 items of 4 bytes copies 8 and returns 2.
size_t MemRead(void* ptr, size_t size, size_t count, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    if (size == 0) return 0;
    size_t want = size * count;
    size_t left = s->bytes.size() - s->pos;
    size_t take = std::min(want, left) / size * size;
    std::memcpy(ptr, s->bytes.data() + s->pos, take);
    s->pos += take;
    return take / size;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->pos)
                                            : static_cast<ogg_int64_t>(s->bytes.size());
    ogg_int64_t to = base + offset;
    // A target outside the data is refused and the position stays put. Reads rely on the position
    // never passing the end when they compute what is left.
    if (to < 0 || to > static_cast<ogg_int64_t>(s->bytes.size())) return -1;
    s->pos = static_cast<size_t>(to);
    return 0;
}

long MemTell(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->pos); }

}  // namespace

std::shared_ptr<AudioClip> DecodeOgg(std::string_view bytes, const std::string& name, std::string* error) {
    MemoryStream stream{bytes, 0};
    // The close callback is null because the bytes belong to the caller and there is nothing to
    // close.
    ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&stream, &vf, nullptr, 0, cb) != 0) {
        Fail(error, "not an Ogg Vorbis stream");
        return nullptr;
    }
    // Made only once the open has succeeded; from here on, every return releases the decoder's
    // state.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&vf};
    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate < kMinRate || info->rate > kMaxRate) {
        Fail(error, "unsupported Ogg Vorbis format");
        return nullptr;
    }
    const int channels = info->channels;
    const int rate = static_cast<int>(info->rate);
    const int outCh = OutChannels(channels);
    const size_t maxFrames = static_cast<size_t>(kMaxSeconds * rate);
    std::vector<float> out;
    int section = 0;
    // No real section has this number, so the first block read also goes through the format check.
    const int firstSection = -2;
    int seenSection = firstSection;
    for (;;) {
        float** pcm = nullptr;
        // Returns frames per channel, at most 4096 here, with the samples in the decoder's own
        // buffers, one array per channel.
        long got = ov_read_float(&vf, &pcm, 4096, &section);
        if (got == 0) break;
        if (got == OV_HOLE) continue;  // a gap in the stream: skip it, keep the rest
        // Any error other than a gap discards what was decoded so far and fails the whole clip.
        if (got < 0) {
            Fail(error, "damaged Ogg Vorbis stream");
            return nullptr;
        }
        if (section != seenSection) {
            // A chained stream may change its format; we stop where it does.
            vorbis_info* si = ov_info(&vf, section);
            if (!si || si->channels != channels || si->rate != info->rate) break;
            seenSection = section;
        }
        // Tested before the vector grows, so a long stream stops at the limit instead of filling
        // memory first.
        if (out.size() / outCh + static_cast<size_t>(got) > maxFrames ||
            out.size() + static_cast<size_t>(got) * outCh > kMaxSamples) {
            Fail(error, "sound longer than " + std::to_string(static_cast<int>(kMaxSeconds)) + " s");
            return nullptr;
        }
        size_t base = out.size();
        out.resize(base + static_cast<size_t>(got) * outCh);
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < outCh; ++c) {
                // Lossy decoding can overshoot full scale, so values are clamped while the
                // separate channel arrays are interleaved.
                float v = pcm[c][i];
                out[base + static_cast<size_t>(i) * outCh + c] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
            }
    }
    return AudioClip::Create(name, outCh, rate, std::move(out));
}

std::string WavHeader16(size_t dataBytes, int channels, int frequency) {
    std::string h(44, '\0');
    auto put16 = [&](size_t at, uint32_t v) {
        h[at] = static_cast<char>(v & 0xff);
        h[at + 1] = static_cast<char>((v >> 8) & 0xff);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xffff);
        put16(at + 2, v >> 16);
    };
    // Capped so that adding 36 below still fits in 32 bits.
    const uint32_t data = static_cast<uint32_t>(std::min<size_t>(dataBytes, 0xffffffffu - 36));
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the samples.
    put32(4, 36 + data);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<uint32_t>(channels));
    put32(24, static_cast<uint32_t>(frequency));
    // Bytes per second: 44100 Hz in stereo gives 176400, with 4 bytes per frame in the next field.
    put32(28, static_cast<uint32_t>(frequency * channels * 2));
    put16(32, static_cast<uint32_t>(channels * 2));
    put16(34, 16);
    std::memcpy(&h[36], "data", 4);
    put32(40, data);
    return h;
}

std::string EncodeWav16(const float* interleaved, size_t frames, int channels, int frequency) {
    const size_t count = frames * static_cast<size_t>(channels);
    std::string out = WavHeader16(count * 2, channels, frequency);
    out.resize(44 + count * 2);
    for (size_t i = 0; i < count; ++i) {
        float v = std::clamp(interleaved[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps +1 within int16 range, so -1 becomes -32767 and -32768 is never
        // written. The decoder divides by 32768, so full scale reads back slightly below 1.
        auto s = static_cast<int16_t>(std::lround(v * 32767.0f));
        // The unsigned cast makes the high-byte shift independent of the sign: -2 is FFFE in hex
        // and is stored as FE, FF.
        out[44 + i * 2] = static_cast<char>(static_cast<uint16_t>(s) & 0xff);
        out[44 + i * 2 + 1] = static_cast<char>(static_cast<uint16_t>(s) >> 8);
    }
    return out;
}

namespace {
// "Sounds/SE/se_fire" → the .wav or .ogg next to it; the clip's name is the file's stem.
const bool kAudioClipLoader = [] {
    Resources::RegisterLoader<AudioClip>(
        {".wav", ".ogg"}, [](const std::filesystem::path& f, const std::string& p) -> std::shared_ptr<AudioClip> {
            auto bytes = ReadFileBytes(f);
            if (!bytes) {
                Log::Error("AudioClip: cannot read " + f.string());
                return nullptr;
            }
            std::string why;
            std::string ext = f.extension().string();
            // Lower-cased so that ".OGG" also reaches the Ogg decoder; anything else goes to the
            // WAV one. The unsigned char parameter matters because tolower is undefined for
            // negative values.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            auto clip =
                ext == ".ogg" ? DecodeOgg(*bytes, f.stem().string(), &why) : DecodeWav(*bytes, f.stem().string(), &why);
            if (!clip) Log::Error("AudioClip: " + p + " (" + f.filename().string() + "): " + why);
            return clip;
        });
    return true;
}();
}  // namespace

}  // namespace engine
