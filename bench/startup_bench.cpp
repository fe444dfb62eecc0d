// Start-up: from process start to the first drawn title frame with the main scene loaded, as
// `zelvint --headless` starts (the start-up hook, the boot scene, Main loaded additively, the
// controller waiting on the title). Each sample is a fresh process: this program starts itself
// again in child mode and the child tells the parent through a pipe when the title frame is
// done. The figure is the median of the samples.
//
// Beside it, the floor: bench/floor/startup_floor (built next to this program) does the least any
// SDL game with text must do before its first line shows. The two are started in turns, a floor
// start and a game start in each round (their order alternating), so both meet the same load;
// the ratio is the median over the rounds of the game's time over the floor's.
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
int Child(int fd, const std::string& dataDir) {
    engine::FontLibrary::PrepareInBackground();
    engine::CryptoSetup::PrepareInBackground();
    engine::Renderer::PrepareHeadlessPixels(engine::platform::RunOptions{}.width, engine::platform::RunOptions{}.height);
    engine::Application::SetPersistentDataPath(dataDir);
    zelvint::TavloStorageManager::OpenPreferencesInBackground();  // as the game does once it holds the folder
    // The game keeps it in the data folder; here it sits beside it, as each start gets a fresh
    // record but a returning player's start finds the pictures already drawn.
    engine::ImageLoader::SetDiskCacheFolder(dataDir + "-raster-cache");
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

double GameSample(const std::string& self, const std::string& dataDir) {
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    return Spawn({self, "--child", "", dataDir}, 2);
}

double FloorSample(const std::string& floor) { return Spawn({floor, ""}, 1); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return Child(std::atoi(argv[2]), argv[3]);

    const std::filesystem::path selfPath = std::filesystem::read_symlink("/proc/self/exe");
    const std::string self = selfPath.string();
    const std::string floor = (selfPath.parent_path() / "startup_floor").string();
    const std::string dataDir = (std::filesystem::temp_directory_path() / ("zelvint_startup_bench_" + std::to_string(::getpid()))).string();
    // The first starts fill the page cache, the font cache and the picture cache.
    std::filesystem::remove_all(dataDir + "-raster-cache");
    std::printf("first start, no pictures cached: %.1f ms\n", GameSample(self, dataDir));
    (void)FloorSample(floor);
    std::vector<double> game, base, ratio;
    for (int i = 0; i < 15; ++i) {
        double g = 0, f = 0;
        if (i % 2 == 0) {
            f = FloorSample(floor);
            g = GameSample(self, dataDir);
        } else {
            g = GameSample(self, dataDir);
            f = FloorSample(floor);
        }
        if (g < 0 || f <= 0) {
            std::fprintf(stderr, "startup: %s\n", g < 0 ? "the child never reached the title" : "the floor program failed");
            std::filesystem::remove_all(dataDir);
            return 1;
        }
        game.push_back(g);
        base.push_back(f);
        ratio.push_back(g / f);
    }
    auto show = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%s over %zu starts: min %.1f, median %.1f, max %.1f ms\n", what, v.size(), v.front(),
                    v[v.size() / 2], v.back());
    };
    show("floor (SDL video, SDL_ttf, fontconfig, one line of text)", base);
    show("start-up to the title frame", game);
    bench::ReportFigure("startup.floor_ms", Median(base), 100, "ms");
    bench::ReportFigure("startup.title_ms", Median(game), 150, "ms");
    bench::ReportFigure("startup.title_over_floor", Median(ratio), 1.5, "ratio");
    std::filesystem::remove_all(dataDir);
    std::filesystem::remove_all(dataDir + "-raster-cache");
    return 0;
}
