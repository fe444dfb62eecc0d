// The synthesised effects as the build leaves them: one loudness for all, and loops that join.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/resources.h"

namespace {

std::vector<int16_t> Samples(const std::string& name) {
    auto bytes = engine::ReadFileBytes(std::filesystem::path(ZELVINT_BINARY_DIR) / "resources" / "Sounds" / "SE" /
                                       (name + ".wav"));
    if (!bytes || bytes->size() < 44) return {};
    std::vector<int16_t> out((bytes->size() - 44) / 2);
    std::memcpy(out.data(), bytes->data() + 44, out.size() * 2);
    return out;
}

double RmsDb(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) sum += static_cast<double>(v) * v;
    return 20 * std::log10(std::sqrt(sum / s.size()) / 32767.0);
}

TEST(SoundEffects, EveryEffectSitsAtTheSameLoudness) {
    for (const char* name : {"se_fly", "se_stick", "se_ChickenVoice", "se_ChickenVoiceMini", "se_zabun", "se_change",
                             "se_button", "se_cancel", "se_popup", "se_fanfare", "se_goal", "se_switch", "se_rocket"}) {
        auto s = Samples(name);
        ASSERT_FALSE(s.empty()) << name;
        // Percussive effects reach the peak ceiling before the loudness target; none is far off it.
        EXPECT_GT(RmsDb(s), -20.0) << name;
        EXPECT_LT(RmsDb(s), -13.0) << name;
    }
}

TEST(SoundEffects, TheFireLoopJoinsWithoutAClick) {
    auto s = Samples("se_fire");
    ASSERT_GT(s.size(), 44100u);
    // The step from the last sample back to the first is an ordinary step of the loop (within the
    // 99th percentile of its own steps), not the jump of two unrelated samples.
    std::vector<double> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(double(s[i]) - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    EXPECT_LE(std::abs(double(s.front()) - s.back()), steps[steps.size() * 99 / 100]);
    EXPECT_GT(std::abs(double(s.front())) + std::abs(double(s.back())), 0)
        << "a loop must not fade to silence at its ends";
}

}  // namespace
