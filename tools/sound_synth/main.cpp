// sound_synth: writes the game's short sound effects as 16-bit mono WAV files.
//
//   sound_synth OUTPUT_DIR
//
// Every effect is a few lines of oscillators, noise and envelopes, so the sounds live in the
// repository as code and are rebuilt identically on every machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A small fixed noise source: the same bytes on every platform.
struct Noise {
    uint32_t state = 0x2545F491u;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

using Voice = std::function<double(double t, Noise& noise)>;

// Every effect is brought to the same loudness (RMS), held under a peak ceiling, and scaled by its
// own level, so no effect has to be hand-balanced against the others.
constexpr double kTargetRms = 0.2;
constexpr double kPeakCeiling = 0.92;
// Loops are rendered this much longer and the tail is cross-faded into the head, so they join
// without a click or a gap.
constexpr double kLoopOverlap = 0.12;

std::vector<int16_t> Render(double seconds, const Voice& voice, bool loop, double level) {
    Noise noise;
    const int n = static_cast<int>(seconds * kRate);
    const int extra = loop ? static_cast<int>(kLoopOverlap * kRate) : 0;
    std::vector<double> raw(static_cast<size_t>(n + extra));
    for (int i = 0; i < n + extra; ++i) raw[static_cast<size_t>(i)] = voice(static_cast<double>(i) / kRate, noise);
    if (loop) {
        for (int i = 0; i < extra; ++i) {
            double w = static_cast<double>(i) / extra;
            raw[static_cast<size_t>(i)] = raw[static_cast<size_t>(i)] * w + raw[static_cast<size_t>(n + i)] * (1 - w);
        }
        raw.resize(static_cast<size_t>(n));
    } else {
        // Short fades at both ends so no effect clicks.
        for (int i = 0; i < n; ++i) {
            double t = static_cast<double>(i) / kRate;
            raw[static_cast<size_t>(i)] *= std::min({1.0, t / 0.003, (seconds - t) / 0.006});
        }
    }
    double sum = 0, peak = 1e-9;
    for (double v : raw) {
        sum += v * v;
        peak = std::max(peak, std::abs(v));
    }
    const double rms = std::sqrt(sum / std::max<size_t>(1, raw.size())) + 1e-9;
    const double gain = std::min(kTargetRms * level / rms, kPeakCeiling / peak);
    std::vector<int16_t> out(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(raw[i] * gain, -1.0, 1.0) * 32767.0));
    return out;
}

bool WriteWav(const std::filesystem::path& file, const std::vector<int16_t>& samples) {
    std::string bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    bytes += "RIFF";
    put32(36 + dataSize);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(dataSize);
    for (int16_t s : samples) put16(static_cast<uint16_t>(s));
    const auto tmp = file.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        if (!f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    return !ec;
}

double Env(double t, double attack, double decay) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); }

// A sine whose frequency glides from f0 to f1 over `len` seconds (phase kept continuous).
double Glide(double t, double f0, double f1, double len) {
    double k = (f1 - f0) / len;
    double tt = std::min(t, len);
    double phase = f0 * tt + 0.5 * k * tt * tt + f1 * std::max(0.0, t - len);
    return std::sin(2 * kPi * phase);
}

struct Effect {
    const char* name;
    double seconds;
    Voice voice;
    bool loop = false;
    double level = 1.0;  // loudness relative to the others
};

std::vector<Effect> Effects() {
    return {
        // A soft whoosh: band-limited noise swelling and fading.
        {"se_fly", 0.35,
         [lp = 0.0](double t, Noise& n) mutable {
             lp += (n.Next() - lp) * (0.08 + 0.25 * std::sin(kPi * t / 0.35));
             return lp * 2.2 * std::sin(kPi * t / 0.35);
         }},
        // A wet, squashy "pop": a falling blip with a little noise.
        {"se_stick", 0.16,
         [](double t, Noise& n) { return (0.8 * Glide(t, 520, 180, 0.12) + 0.15 * n.Next()) * Env(t, 0.004, 0.04); }},
        // Two clucks.
        {"se_ChickenVoice", 0.5,
         [](double t, Noise& n) {
             double c = std::fmod(t, 0.22);
             double vib = std::sin(2 * kPi * 38 * c);
             return (Glide(c, 900, 650, 0.1) * (0.7 + 0.3 * vib) + 0.1 * n.Next()) * Env(c, 0.005, 0.05) * (t < 0.44);
         }},
        // A tiny peep.
        {"se_ChickenVoiceMini", 0.2,
         [](double t, Noise&) { return Glide(t, 2200, 1700, 0.15) * Env(t, 0.004, 0.05) * 0.7; }},
        // A splash: a noise burst with a falling low thump.
        {"se_zabun", 0.7,
         [lp = 0.0](double t, Noise& n) mutable {
             lp += (n.Next() - lp) * 0.35;
             return 0.9 * lp * Env(t, 0.01, 0.18) + 0.6 * Glide(t, 220, 60, 0.3) * Env(t, 0.005, 0.12);
         }},
        // Crackling fire, made to loop: steady rumble plus random crackles.
        {"se_fire", 2.0,
         [lp = 0.0](double t, Noise& n) mutable {
             lp += (n.Next() - lp) * 0.05;
             double crackle = n.Next() > 0.9985 ? 0.9 : 0.0;
             return 1.6 * lp + crackle;
         },
         true, 0.6},
        // Ignition then roar.
        {"se_rocket", 1.2,
         [lp = 0.0](double t, Noise& n) mutable {
             lp += (n.Next() - lp) * (0.1 + 0.3 * std::min(1.0, t / 0.4));
             return 1.4 * lp * std::min(1.0, t / 0.15) * (t > 1.0 ? (1.2 - t) / 0.2 : 1.0);
         }},
        // A mechanical click-clack.
        {"se_switch", 0.18,
         [](double t, Noise& n) {
             double a = n.Next() * Env(t, 0.001, 0.008);
             double b = t > 0.07 ? n.Next() * Env(t - 0.07, 0.001, 0.01) : 0.0;
             return 0.9 * a + 0.7 * b + 0.3 * std::sin(2 * kPi * 1200 * t) * Env(t, 0.001, 0.02);
         }},
        // A boing.
        {"se_spring", 0.45,
         [](double t, Noise&) {
             double f = 300 + 120 * std::sin(2 * kPi * 14 * t) * std::exp(-t * 6);
             return std::sin(2 * kPi * f * t) * Env(t, 0.005, 0.15) * 0.8;
         }},
        // A low "hm!" of the grumpy old man.
        {"se_oyaji", 0.35,
         [](double t, Noise&) {
             double f = 140 - 30 * t;
             double s = std::sin(2 * kPi * f * t) + 0.5 * std::sin(4 * kPi * f * t) + 0.25 * std::sin(6 * kPi * f * t);
             return 0.45 * s * Env(t, 0.02, 0.12);
         }},
        // A bright rising arpeggio for the goal.
        {"se_goal", 1.0,
         [](double t, Noise&) {
             const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
             int k = std::min(3, static_cast<int>(t / 0.12));
             double lt = t - k * 0.12;
             double v = std::sin(2 * kPi * notes[k] * t) * Env(lt, 0.005, k == 3 ? 0.35 : 0.1);
             return 0.6 * v;
         }},
        // A fall out of the stage: a whistle sliding down, then a soft far-off plop.
        {"se_fall", 0.75,
         [](double t, Noise& n) {
             const double whistle = Glide(t, 1100, 260, 0.5) * (t < 0.5 ? 0.55 * (1 - 0.6 * t) : 0.0);
             const double plop =
                 t >= 0.52 ? (0.7 * Glide(t - 0.52, 180, 90, 0.12) + 0.1 * n.Next()) * Env(t - 0.52, 0.003, 0.06) : 0.0;
             return 0.6 * (whistle + plop);
         }},
        // A soft landing thud on the dish.
        {"se_landing", 0.3,
         [](double t, Noise& n) { return (0.8 * Glide(t, 160, 70, 0.2) + 0.2 * n.Next()) * Env(t, 0.003, 0.07); }},
        // A skin change: a quick sparkling shimmer rising over a soft pop.
        {"se_change", 0.6,
         [](double t, Noise&) {
             double shimmer = 0;
             for (int k = 0; k < 5; ++k) {
                 double on = k * 0.07;
                 if (t >= on) shimmer += std::sin(2 * kPi * (1318.5 + 260 * k) * t) * Env(t - on, 0.004, 0.09);
             }
             return 0.5 * Glide(t, 300, 700, 0.08) * Env(t, 0.003, 0.05) + 0.3 * shimmer;
         }},
        // An interface tap: a short round "pop".
        {"se_button", 0.12, [](double t, Noise&) { return Glide(t, 880, 620, 0.06) * Env(t, 0.002, 0.03); }},
        // A dialog closing or a "no": two soft falling notes.
        {"se_cancel", 0.25,
         [](double t, Noise&) {
             double f = t < 0.1 ? 659.25 : 493.88;
             return std::sin(2 * kPi * f * t) * Env(std::fmod(t, 0.1), 0.003, 0.05);
         }},
        // A dialog popping in: a bubbly upward blip.
        {"se_popup", 0.2, [](double t, Noise&) { return Glide(t, 400, 1100, 0.12) * Env(t, 0.004, 0.06); }},
        // A fanfare for a new skin: a major arpeggio and a held chord.
        {"se_fanfare", 1.6,
         [](double t, Noise&) {
             const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
             double v = 0;
             for (int k = 0; k < 4; ++k) {
                 double on = k * 0.11;
                 if (t < on) continue;
                 double held = k == 3 ? 0.9 : 0.5;
                 double tone = std::sin(2 * kPi * notes[k] * t) + 0.3 * std::sin(4 * kPi * notes[k] * t);
                 v += tone * Env(t - on, 0.006, held);
             }
             return 0.35 * v;
         }},
        // A sizzle for the hot plate.
        {"se_sizzle", 0.4,
         [hp = 0.0, prev = 0.0](double t, Noise& n) mutable {
             double x = n.Next();
             hp = 0.7 * (hp + x - prev);
             prev = x;
             return 0.6 * hp * Env(t, 0.01, 0.15);
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_synth OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "sound_synth: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const Effect& e : Effects()) {
        if (!WriteWav(dir / (std::string(e.name) + ".wav"), Render(e.seconds, e.voice, e.loop, e.level))) {
            std::fprintf(stderr, "sound_synth: cannot write %s\n", e.name);
            return 1;
        }
    }
    return 0;
}
