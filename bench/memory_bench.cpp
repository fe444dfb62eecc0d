// Resident memory: the peak of a fresh process that has started the game headless and shows the
// title (every frame drawn, as the game does), then what 100 stages played by the autoplay bot
// add: resident memory after the first stage against after the 101st (every 30th frame drawn,
// so each stage's pictures are drawn too without the run taking minutes).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_figures.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/render/render_system.h"
#include "game/autoplay/autoplay_session.h"
#include "game/game_manager.h"
#include "tools/process_memory/process_memory.h"

namespace {

// Resident memory with the allocator's free pages handed back, so only what is held counts.
double HeldMegabytes() {
    malloc_trim(0);
    return zelvint::process_memory::ResidentMegabytes();
}

}  // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / ("zelvint_memory_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir.string());
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Log::SetQuiet(true);
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    engine::Random::SeedClock(0);
    engine::Random::SeedShared(0);

    constexpr int kStages = 100;
    zelvint::autoplay::AutoplayOptions o;
    o.stages = kStages + 1;
    zelvint::autoplay::AutoplayBot bot(o);
    double titlePeak = 0, afterFirst = 0, afterLast = 0;
    int titleFrames = 0;
    bot.onStageEnd = [&](const zelvint::autoplay::StageResult&) {
        const size_t n = bot.results().size();
        if (n == 1) afterFirst = HeldMegabytes();
        if (n == kStages + 1) afterLast = HeldMegabytes();
    };
    engine::platform::RunOptions run;
    run.frames = 60 * 60 * 60;
    run.beforeFrame = [&] {
        // Every frame drawn until the title has been shown, then every 30th.
        const bool title = titlePeak == 0;
        engine::RenderSystem::SetEnabled(title || engine::Time::frameCount() % 30 == 0);
    };
    run.afterFrame = [&](int) {
        if (titlePeak != 0 || !zelvint::GameManager::ExistsInstance()) return;
        if (zelvint::GameManager::Instance()->state != zelvint::GameState::Waiting) return;
        // A few title frames drawn (the bot taps the title a little later).
        if (++titleFrames == 10) titlePeak = zelvint::process_memory::PeakResidentMegabytes();
    };
    zelvint::autoplay::RunAutoplaySession(bot, run);
    const bool ok = bot.allCleared();
    std::printf("memory: title peak %.1f MB; held %.1f MB after stage 1, %.1f MB after stage %d; run peak %.1f MB%s\n",
                titlePeak, afterFirst, afterLast, kStages + 1, zelvint::process_memory::PeakResidentMegabytes(),
                ok ? "" : " (the bot did not clear every stage)");
    bench::ReportFigure("memory.title_mb", titlePeak, 120, "MB");
    if (ok) bench::ReportFigure("memory.growth_100_stages_mb", afterLast - afterFirst, 5, "MB");

    engine::Engine::ResetWorld();
    engine::Audio::Shutdown();
    engine::RenderSystem::DropHeadlessTarget();
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
