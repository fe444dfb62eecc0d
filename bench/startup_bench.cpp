// Start-up: from process start to the first drawn title frame with the main scene loaded, as
// `zelvint --headless` starts (the start-up hook, the boot scene, Main loaded additively, the
// controller waiting on the title). Each sample is a fresh process: this program starts itself
// again in child mode and the child tells the parent through a pipe when the title frame is
// done. The figure is the median of the samples.
//
// The figure is a new player's start whose pictures are already cached: nothing else in the data
// folder, so the record, the preference store and the reminders are made on the way. Beside it:
// the very first start (nothing at all in the data folder: the pictures come from those the build
// drew, resources/Rasters), and a returning player's start, which finds all of them as the
// previous start left them.
//
// And the floor: bench/floor/startup_floor (built next to this program) does the least any SDL
// game with text must do before its first line shows. The floor and the three kinds of start take
// turns, each first in one round of four, so all meet the same load; a ratio is the median over
// the rounds of a start's time over the floor's.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "data/tavlo_storage_manager.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/engine.h"
#include "engine/io/crypto_setup.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "engine/render/font.h"
#include "engine/render/image_loader.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/game_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The child: the game's own start-up, until the controller shows the title and that frame is drawn.
int Child(int fd, const std::string& dataDir, const std::string& cacheDir) {
    // As the game starts its helper threads once it holds the data folder.
    engine::Application::SetPersistentDataPath(dataDir);
    engine::CryptoSetup::PrepareInBackground();
    zelvint::TavloStorageManager::OpenPreferencesInBackground();
    engine::FontLibrary::PrepareInBackground();
    engine::Renderer::PrepareHeadlessPixels(engine::platform::RunOptions{}.width,
                                            engine::platform::RunOptions{}.height);
    engine::ImageLoader::SetShippedRasterFolder(std::filesystem::path(ZELVINT_GENERATED_RESOURCE_DIR) / "Rasters");
    engine::ImageLoader::SetDiskCacheFolder(cacheDir);
    engine::Log::SetQuiet(true);
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    zelvint::InitializeEngineSettings::Initialize();
    // As the game loads it: before the first frame, so Main comes in at the end of frame 1.
    engine::SceneManager::LoadSceneImmediate(std::string(zelvint::ToString(zelvint::GameScenes::TransitionManager)));
    engine::platform::RunOptions opt;
    opt.headless = true;
    opt.frames = 600;
    int titleFrame = -1;
    opt.afterFrame = [&](int frame) {
        if (titleFrame >= 0) return;
        if (!zelvint::GameManager::ExistsInstance()) return;
        if (zelvint::GameManager::Instance()->state != zelvint::GameState::Waiting) return;
        titleFrame = frame;
        const char ok = 1;
        if (write(fd, &ok, 1) != 1) std::perror("startup child");
        engine::Application::Quit();
    };
    engine::platform::RunHeadless(opt);
    engine::Engine::ResetWorld();
    engine::Audio::Shutdown();
    engine::RenderSystem::DropHeadlessTarget();
    return titleFrame >= 0 ? 0 : 1;
}

// Milliseconds from spawning `argv` (whose slot `fdSlot` gets the pipe's write end) to the byte it
// writes when its first frame is drawn; negative when it never got there.
double Spawn(std::vector<std::string> args, size_t fdSlot) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    args[fdSlot] = std::to_string(fds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    close(fds[1]);
    char c = 0;
    const bool got = read(fds[0], &c, 1) == 1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// A start in `dataDir` as the previous start left it, the pictures kept in `cacheDir`.
double GameSample(const std::string& self, const std::string& dataDir, const std::string& cacheDir) {
    std::filesystem::create_directories(dataDir);
    return Spawn({self, "--child", "", dataDir, cacheDir}, 2);
}

// A new player's start: nothing in `dataDir`.
double NewPlayerSample(const std::string& self, const std::string& dataDir, const std::string& cacheDir) {
    std::filesystem::remove_all(dataDir);
    return GameSample(self, dataDir, cacheDir);
}

// The very first start: nothing in `dataDir`, not even kept pictures.
double FirstStartSample(const std::string& self, const std::string& dataDir) {
    std::filesystem::remove_all(dataDir);
    return GameSample(self, dataDir, dataDir + "/raster-cache");
}

double FloorSample(const std::string& floor) { return Spawn({floor, ""}, 1); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0) return Child(std::atoi(argv[2]), argv[3], argv[4]);

    const std::filesystem::path selfPath = std::filesystem::read_symlink("/proc/self/exe");
    const std::string self = selfPath.string();
    const std::string floor = (selfPath.parent_path() / "startup_floor").string();
    const std::string work =
        (std::filesystem::temp_directory_path() / ("zelvint_startup_bench_" + std::to_string(::getpid()))).string();
    const std::string player = work + "/player", cache = player + "/raster-cache";
    const std::string newPlayer = work + "/new-player", firstStart = work + "/first-start";
    auto cleanUp = [&] { std::filesystem::remove_all(work); };
    cleanUp();
    // The first start fills the page cache, the font cache and the picture cache; the second is
    // the first a returning player makes.
    std::printf("first start, nothing in the data folder, files not yet read: %.1f ms\n",
                NewPlayerSample(self, player, cache));
    (void)GameSample(self, player, cache);
    (void)FloorSample(floor);
    std::vector<double> game, base, ratio, fresh, freshRatio, first, firstRatio;
    for (int i = 0; i < 15; ++i) {
        double g = 0, f = 0, n = 0, s = 0;
        // The four in turns, each first in one round of four, so all meet the same load.
        for (int k = 0; k < 4; ++k) {
            switch ((i + k) % 4) {
                case 0: f = FloorSample(floor); break;
                case 1: g = GameSample(self, player, cache); break;
                case 2: n = NewPlayerSample(self, newPlayer, cache); break;
                default: s = FirstStartSample(self, firstStart); break;
            }
        }
        if (g < 0 || n < 0 || s < 0 || f <= 0) {
            std::fprintf(stderr, "startup: %s\n",
                         f <= 0 ? "the floor program failed" : "the child never reached the title");
            cleanUp();
            return 1;
        }
        game.push_back(g);
        base.push_back(f);
        ratio.push_back(g / f);
        fresh.push_back(n);
        freshRatio.push_back(n / f);
        first.push_back(s);
        firstRatio.push_back(s / f);
    }
    auto show = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%s over %zu starts: min %.1f, median %.1f, max %.1f ms\n", what, v.size(), v.front(),
                    v[v.size() / 2], v.back());
    };
    show("floor (SDL video, SDL_ttf, fontconfig, one line of text)", base);
    show("start-up to the title frame, a new player with the pictures cached", fresh);
    show("start-up to the title frame, a returning player", game);
    show("start-up to the title frame, a first start (nothing in the data folder)", first);
    bench::ReportFigure("startup.floor_ms", Median(base), 100, "ms");
    bench::ReportFigure("startup.title_ms", Median(fresh), 150, "ms");
    bench::ReportFigure("startup.title_over_floor", Median(freshRatio), 1.25, "ratio");
    bench::ReportFigure("startup.returning_over_floor", Median(ratio), 1.25, "ratio");
    bench::ReportFigure("startup.first_start_over_floor", Median(firstRatio), 2, "ratio");
    cleanUp();
    return 0;
}
