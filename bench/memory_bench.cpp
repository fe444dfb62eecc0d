// Resident memory: the peak of a fresh process that has started the game headless and shows the
// title (every frame drawn, its pictures found as the game finds them), beside the start-up floor program's peak (a
// bare SDL text program, bench/floor); then what the autoplay bot's stages add: resident memory after stage 50 against
// after stage 1000 (every 240th frame drawn, so each stage's pictures are drawn too without the run taking many
// minutes), and after stage 1 against after stage 101.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_figures.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/render/image_loader.h"
#include "engine/render/render_system.h"
#include "game/autoplay/autoplay_session.h"
#include "game/game_manager.h"
#include "tools/process_memory/process_memory.h"

extern char** environ;

namespace {

// Resident memory with the allocator's free pages handed back, so only what is held counts.
double HeldMegabytes() {
    malloc_trim(0);
    return zelvint::process_memory::ResidentMegabytes();
}

// The floor program's peak resident memory (it draws its line, reports on a pipe and exits).
double FloorPeakMegabytes() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::string floor = (self.parent_path() / "startup_floor").string();
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::string fd = std::to_string(fds[1]);
    char* argv[] = {floor.data(), fd.data(), nullptr};
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, floor.c_str(), nullptr, nullptr, argv, environ) == 0;
    close(fds[1]);
    char c = 0;
    const bool drew = spawned && read(fds[0], &c, 1) == 1;
    close(fds[0]);
    int status = 0;
    rusage use{};
    if (!spawned || wait4(pid, &status, 0, &use) != pid || !drew) return -1;
    return static_cast<double>(use.ru_maxrss) / 1024.0;  // kilobytes
}

}  // namespace

int main() {
    // First, while this process is small: a spawned child counts its parent's pages until it runs
    // the program.
    const double floorPeak = FloorPeakMegabytes();
    const auto dir = std::filesystem::temp_directory_path() / ("zelvint_memory_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir.string());
    // The game's pictures as the game finds them: those the build drew, then the data folder's.
    engine::ImageLoader::SetShippedRasterFolder(std::filesystem::path(ZELVINT_GENERATED_RESOURCE_DIR) / "Rasters");
    engine::ImageLoader::SetDiskCacheFolder(dir / "raster-cache");
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Log::SetQuiet(true);
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    engine::Random::SeedClock(0);
    engine::Random::SeedShared(0);

    constexpr int kStages = 1000;
    zelvint::autoplay::AutoplayOptions o;
    o.stages = kStages;
    zelvint::autoplay::AutoplayBot bot(o);
    double titlePeak = 0, afterFirst = 0, after101 = 0, after50 = 0, afterLast = 0;
    int titleFrames = 0;
    bot.onStageEnd = [&](const zelvint::autoplay::StageResult&) {
        const size_t n = bot.results().size();
        if (n == 1) afterFirst = HeldMegabytes();
        if (n == 50) after50 = HeldMegabytes();
        if (n == 101) after101 = HeldMegabytes();
        if (n == kStages) afterLast = HeldMegabytes();
        if (n % 100 == 0) std::fprintf(stderr, "memory: %zu stages\n", n);
    };
    engine::platform::RunOptions run;
    run.frames = 60 * 60 * 60 * 10;
    run.beforeFrame = [&] {
        // Every frame drawn until the title has been shown, then every 240th (about two in each
        // stage, so each stage's pictures are drawn).
        const bool title = titlePeak == 0;
        engine::RenderSystem::SetEnabled(title || engine::Time::frameCount() % 240 == 0);
    };
    run.afterFrame = [&](int) {
        if (titlePeak != 0 || !zelvint::GameManager::ExistsInstance()) return;
        if (zelvint::GameManager::Instance()->state != zelvint::GameState::Waiting) return;
        // A few title frames drawn (the bot taps the title a little later).
        if (++titleFrames == 10) titlePeak = zelvint::process_memory::PeakResidentMegabytes();
    };
    zelvint::autoplay::RunAutoplaySession(bot, run);
    const bool ok = bot.allCleared();
    if (!ok)
        std::fprintf(
            stderr, "memory: the bot stopped after %zu stages (%s)\n", bot.results().size(),
            bot.stopped().empty()
                ? (bot.results().empty() || bot.results().back().cleared ? "out of frames" : "a stage was not cleared")
                : bot.stopped().c_str());
    std::printf(
        "memory: title peak %.1f MB (the floor program's peak %.1f MB); held %.1f MB after stage 1, %.1f after 50, "
        "%.1f after 101, %.1f after %d; run peak %.1f MB%s\n",
        titlePeak, floorPeak, afterFirst, after50, after101, afterLast, kStages,
        zelvint::process_memory::PeakResidentMegabytes(), ok ? "" : " (the bot did not clear every stage)");
    bench::ReportFigure("memory.title_mb", titlePeak, 40, "MB");
    if (floorPeak > 0) bench::ReportFigure("memory.floor_mb", floorPeak, 40, "MB");
    if (ok) {
        bench::ReportFigure("memory.growth_100_stages_mb", after101 - afterFirst, 5, "MB");
        bench::ReportFigure("memory.growth_1000_stages_mb", afterLast - after50, 5, "MB");
    }

    engine::Engine::ResetWorld();
    engine::Audio::Shutdown();
    engine::RenderSystem::DropHeadlessTarget();
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
