// The soak: the bot plays 300 stages of the shipped game in one process, every 30th frame drawn,
// under the address and leak sanitizers in the sanitizer build. Every stage must be cleared, no
// sanitizer may report, and the bytes the game has allocated (and, without the sanitizer, its
// resident memory) may grow by less than 5 MB from stage 50 to 300.
//
// Long (tens of minutes under the sanitizers), so it is disabled in the quick run; the "soak"
// ctest label (configure with -DZELVINT_SOAK=ON) runs it, as does
//   tests_soak --gtest_also_run_disabled_tests
// ZELVINT_SOAK_STAGES=N plays N stages instead (the memory check needs at least 60).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/render/render_system.h"
#include "tests/autoplay/autoplay_test_support.h"
#include "tools/process_memory/process_memory.h"

// A small quarantine: freed memory is still checked for later use, but the quarantine fills
// within the first stages instead of growing resident memory for the whole run.
// Short allocation stacks: Box2D is built without frame pointers, so the sanitizer's fast
// unwinder reads stack garbage as return addresses beyond it, every such stack is new, and the
// sanitizer's stack store grew by gigabytes and slowed the run tenfold. Three frames still name
// the caller; ASAN_OPTIONS=malloc_context_size=30 overrides it to study a finding.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=3:detect_leaks=1"; }

namespace {

class Soak : public autoplaytest::AutoplayTest {};

TEST_F(Soak, DISABLED_ThreeHundredStages) {
    int stages = 300;
    if (const char* n = std::getenv("ZELVINT_SOAK_STAGES")) stages = std::max(1, std::atoi(n));
    const int from = 50;

    zelvint::autoplay::AutoplayOptions o;
    o.stages = stages;
    zelvint::autoplay::AutoplayBot bot(o);
    double residentAtFrom = 0, residentAtEnd = 0, heapAtFrom = 0, heapAtEnd = 0;
    int failed = 0;
    bot.onStageEnd = [&](const zelvint::autoplay::StageResult& r) {
        const int played = static_cast<int>(bot.results().size());
        if (!r.cleared) ++failed;
        if (played == from) {
            residentAtFrom = zelvint::process_memory::ResidentMegabytes();
            heapAtFrom = zelvint::process_memory::HeapMegabytes();
        }
        if (played == stages) {
            residentAtEnd = zelvint::process_memory::ResidentMegabytes();
            heapAtEnd = zelvint::process_memory::HeapMegabytes();
        }
        if (played % 25 == 0)
            std::printf("soak: %d stages, %.1f MB resident (peak %.1f MB)\n", played,
                        zelvint::process_memory::ResidentMegabytes(), zelvint::process_memory::PeakResidentMegabytes());
        std::fflush(stdout);
    };
    engine::platform::RunOptions run;
    // Drawing every frame would make the soak many times longer; every 30th still exercises it.
    run.beforeFrame = [] { engine::RenderSystem::SetEnabled(engine::Time::frameCount() % 30 == 0); };
    Play(bot, 60 * 60 * 60 * 6, run);

    EXPECT_EQ(failed, 0) << bot.ReportJson();
    EXPECT_TRUE(bot.allCleared()) << bot.ReportJson();
    if (stages >= from + 10) {
        std::printf("soak: resident %.1f MB at stage %d, %.1f MB at stage %d; allocations %.1f MB, %.1f MB\n",
                    residentAtFrom, from, residentAtEnd, stages, heapAtFrom, heapAtEnd);
        EXPECT_LT(heapAtEnd - heapAtFrom, 5.0);
        // Under the address sanitizer resident memory also holds its shadow, its allocator's free
        // lists and its stack store, which creep up on their own (17 MB over 250 stages while the
        // game's own bytes grew by 1 MB); `make soak` checks resident memory in a plain build too.
        if (!zelvint::process_memory::UnderAddressSanitizer()) {
            EXPECT_LT(residentAtEnd - residentAtFrom, 5.0);
        }
    }
}

}  // namespace
