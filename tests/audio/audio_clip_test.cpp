/*
 * Builds WAV bytes in memory, reads one Ogg fixture from disk, and checks what the decoders and
 * the resource loader make of them. A WAV test fills in a WavLayout, MakeWav serialises it, and
 * DecodeWav must return either a clip with known samples or null plus a reason. The Ogg tests
 * start from the fixture and cut or garble copies of it. The loader test writes real files to a
 * temporary folder and points the global resource roots there, so it has to restore the defaults
 * before it ends.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "tests/support/temp_path.h"

namespace fs = std::filesystem;
using engine::AudioClip;

namespace {

// Bytes go out low first, as RIFF requires, whatever the byte order of the host: 0x1234 becomes 34
// 12.
void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

// A WAV file built field by field, so each test can damage exactly one thing.
struct WavLayout {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    // Added to the correct block alignment; anything but 0 makes the header contradict its own
    // channels and bits.
    int blockAlignDelta = 0;
    std::string samples;  // raw sample bytes
    bool extensible = false;
    bool junkChunk = false;
    // Added to the true size in the data chunk header only; the sample bytes themselves stay as
    // given.
    int dataSizeDelta = 0;
};

// Writes the RIFF header, the fmt chunk, an optional LIST chunk and then data. Without the
// extensible part fmt holds 16 bytes, so data starts at offset 36, which the truncation cases
// below rely on.
std::string MakeWav(const WavLayout& w) {
    std::string fmt;
    Put16(fmt, w.extensible ? 0xFFFE : w.format);
    Put16(fmt, w.channels);
    Put32(fmt, w.rate);
    // Bytes per sample frame: 4 channels of 16 bits give 8. The byte rate below is derived from
    // this value, so a delta shifts both.
    uint16_t align = static_cast<uint16_t>(w.channels * w.bits / 8 + w.blockAlignDelta);
    Put32(fmt, w.rate * align);
    Put16(fmt, align);
    Put16(fmt, w.bits);
    if (w.extensible) {
        // The extension is 22 bytes: valid bits, a zero channel mask, and a 16-byte subformat
        // whose first two bytes carry the real format code. The plain format field holds only the
        // 0xFFFE marker.
        Put16(fmt, 22);
        Put16(fmt, w.bits);
        Put32(fmt, 0);
        Put16(fmt, w.format);
        fmt.append(14, '\0');
    }
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    if (w.junkChunk) {
        body += "LIST";
        // The size says 3 although 4 bytes follow, so a reader that skips just the stated size
        // lands on the pad byte and misses data.
        Put32(body, 3);
        body += "abc";
        body.push_back('\0');  // odd chunks are padded
    }
    body += "data";
    Put32(body, static_cast<uint32_t>(static_cast<int>(w.samples.size()) + w.dataSizeDelta));
    body += w.samples;
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

std::string S16(std::initializer_list<int16_t> v) {
    std::string s;
    for (int16_t x : v) Put16(s, static_cast<uint16_t>(x));
    return s;
}

TEST(WavDecode, SampleFormatsDecodeToTheSameValues) {
    std::string f32;
    for (float f : {0.5f, -0.25f}) {
        char b[4];
        std::memcpy(b, &f, 4);
        f32.append(b, 4);
    }
    // The samples encode 0.5 and -0.25 in each format. In 8-bit, which is unsigned around 128,
    // 0xC0 is (192 - 128) / 128 = 0.5; in 16-bit, 16384 / 32768 = 0.5; in 24-bit, 0x400000 /
    // 0x800000 = 0.5. The byte strings with zeros in them need the explicit length, or they would
    // end at the first zero.
    struct Case {
        const char* what;
        WavLayout def;
    } cases[] = {
        {"8-bit", {1, 1, 8000, 8, 0, std::string("\xC0\x60", 2)}},
        {"16-bit", {1, 1, 8000, 16, 0, S16({16384, -8192})}},
        {"24-bit", {1, 1, 8000, 24, 0, std::string("\x00\x00\x40\x00\x00\xE0", 6)}},
        {"32-bit float", {3, 1, 8000, 32, 0, f32}},
        {"extensible 16-bit", {1, 1, 8000, 16, 0, S16({16384, -8192}), true}},
        {"with a padded LIST chunk", {1, 1, 8000, 16, 0, S16({16384, -8192}), false, true}},
    };
    for (const auto& c : cases) {
        std::string why;
        auto clip = engine::DecodeWav(MakeWav(c.def), "x", &why);
        ASSERT_NE(clip, nullptr) << c.what << ": " << why;
        ASSERT_EQ(clip->samples(), 2u) << c.what;
        EXPECT_NEAR(clip->data()[0], 0.5f, 1e-6f) << c.what;
        EXPECT_NEAR(clip->data()[1], -0.25f, 1e-6f) << c.what;
        EXPECT_EQ(clip->frequency(), 8000) << c.what;
    }
}

TEST(WavDecode, MultichannelKeepsFrontPairAndLengthFollowsRate) {
    WavLayout w;
    w.channels = 4;
    w.rate = 1000;
    // Eight values over 4 channels are 2 frames, and 2 / 1000 Hz is 0.002 s. Channels 3 and 4 are
    // dropped, so the second frame starts at data()[2] with 500 and 600.
    w.samples = S16({100, 200, 300, 400, 500, 600, 700, 800});
    auto clip = engine::DecodeWav(MakeWav(w), "quad");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->samples(), 2u);
    EXPECT_FLOAT_EQ(clip->length(), 0.002f);
    EXPECT_NEAR(clip->data()[2], 500 / 32768.0f, 1e-7f);
    EXPECT_NEAR(clip->data()[3], 600 / 32768.0f, 1e-7f);
}

TEST(WavDecode, TruncatedDataKeepsWhatIsThere) {
    WavLayout w;
    w.samples = S16({1000, 2000, 3000});
    // The header claims 1006 bytes where 6 exist; the decoder must clamp to the 6, which are 3
    // mono samples.
    w.dataSizeDelta = 1000;  // claims more than the file holds
    auto clip = engine::DecodeWav(MakeWav(w), "short");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), 3u);
}

TEST(WavDecode, DamagedFilesAreRefusedWithAReason) {
    WavLayout zeroCh;
    zeroCh.channels = 0;
    WavLayout badAlign;
    badAlign.blockAlignDelta = 3;
    badAlign.samples = S16({1});
    WavLayout badBits;
    badBits.bits = 12;
    WavLayout badRate;
    badRate.rate = 0;
    WavLayout adpcm;
    adpcm.format = 2;
    // 36 bytes end right before the data chunk. The 30 bytes of the next line end inside fmt, with
    // 10 of its 16 bytes present.
    std::string noData = MakeWav(WavLayout{}).substr(0, 36);
    std::string fmtPastEnd = MakeWav(WavLayout{}).substr(0, 30);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not RIFF", "RIFX0000WAVEfmt "},
        {"zero channels", MakeWav(zeroCh)},
        {"block alignment", MakeWav(badAlign)},
        {"12-bit", MakeWav(badBits)},
        {"rate 0", MakeWav(badRate)},
        {"compressed", MakeWav(adpcm)},
        {"no data chunk", noData},
        {"fmt past the end", fmtPastEnd},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(engine::DecodeWav(c.bytes, "bad", &why), nullptr) << c.what;
        // Null alone is not enough: a refusal must also fill in the reason.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(WavDecode, EncodeRoundTrips) {
    const float in[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f};
    std::string wav = engine::EncodeWav16(in, 3, 2, 44100);
    auto clip = engine::DecodeWav(wav, "rt");
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->samples(), 3u);
    EXPECT_EQ(clip->channels(), 2);
    // The tolerance is about two 16-bit steps, which leaves room for rounding and for 1.0, a value
    // signed 16-bit samples cannot hold exactly.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(clip->data()[i], in[i], 1.0f / 16000) << i;
}

std::string ReadFixture(const char* name) {
    return engine::ReadFileBytes(fs::path(ZELVINT_TEST_DIR) / "audio/data" / name).value();
}

TEST(OggDecode, DecodesFixtureTone) {
    std::string why;
    auto clip = engine::DecodeOgg(ReadFixture("tone440.ogg"), "tone440", &why);
    ASSERT_NE(clip, nullptr) << why;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_NEAR(clip->length(), 0.25f, 0.01f);
    float peak = 0;
    for (float v : clip->data()) peak = std::max(peak, std::fabs(v));
    // Loudness gets a wide margin, because decoded samples need not match the source tone exactly.
    EXPECT_NEAR(peak, 0.5f, 0.1f);
}

TEST(OggDecode, DamagedStreamsAreRefusedWithoutCrashing) {
    std::string good = ReadFixture("tone440.ogg");
    // The cuts run from an empty stream to a third of the file; both outcomes are accepted, but a
    // null clip must come with a reason.
    for (size_t cut : {size_t{0}, size_t{10}, size_t{60}, good.size() / 3}) {
        std::string why;
        auto clip = engine::DecodeOgg(good.substr(0, cut), "cut", &why);
        // A cut inside the audio keeps the part before it; a cut inside the headers refuses.
        if (!clip) {
            EXPECT_FALSE(why.empty()) << cut;
        }
    }
    std::string garbled = good;
    // Damage starts at byte 200 and hits every seventh byte. The result is ignored on purpose: the
    // call only has to return.
    for (size_t i = 200; i < garbled.size(); i += 7) garbled[i] = static_cast<char>(garbled[i] ^ 0x5a);
    (void)engine::DecodeOgg(garbled, "garbled");
    EXPECT_EQ(engine::DecodeOgg("OggS but not really", "x"), nullptr);
}

TEST(AudioClipLoader, LoadsByResourcePathAndLogsBadFiles) {
    fs::path root = testsupport::TempPath("zelvint_audio_loader");
    fs::remove_all(root);
    fs::create_directories(root / "Sounds/SE");
    const float s[] = {0.1f, 0.2f};
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(root / "Sounds/SE/se_a.wav", std::ios::binary) << engine::EncodeWav16(s, 2, 1, 8000);
    std::ofstream(root / "Sounds/SE/se_b.ogg", std::ios::binary) << ReadFixture("tone440.ogg");
    std::ofstream(root / "Sounds/SE/se_bad.wav", std::ios::binary) << "RIFF....WAVEjunk";
    engine::Resources::SetRoots({root});
    // Capture has to begin before the bad file is loaded, or its error line would be missed.
    engine::ScopedLogCapture log;
    // Paths carry no extension; the same form finds the .wav here and the .ogg below.
    auto a = engine::Resources::Load<AudioClip>("Sounds/SE/se_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "se_a");
    ASSERT_NE(engine::Resources::Load<AudioClip>("Sounds/SE/se_b"), nullptr);
    EXPECT_EQ(engine::Resources::Load<AudioClip>("Sounds/SE/se_bad"), nullptr);
    // One error line that names the file is enough; other log lines do not matter.
    bool named = false;
    for (const auto& l : log.lines())
        named |= l.level == engine::LogLevel::Error && l.text.find("se_bad") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(engine::Resources::Load<AudioClip>("Sounds/SE/missing"), nullptr);
    engine::Resources::ResetRootsToDefault();
    fs::remove_all(root);
}

}  // namespace
