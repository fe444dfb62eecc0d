// A window nobody looks at: the game's own windowed loop (on SDL's dummy video driver unless
// SDL_VIDEODRIVER names another, e.g. x11 under Xvfb) reaches the title, draws it for a while, then
// its window is hidden. The figure is the process's CPU time (every thread) over three seconds
// hidden, as a share of one core; the loop's wakes per second are printed beside it, and the
// visible title's CPU per frame for comparison.
#include <sys/resource.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_figures.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "game/game_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

SDL_Window* TheWindow() {
    for (Uint32 id = 1; id < 16; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // another driver may be asked for, e.g. x11 under Xvfb
    const auto dataDir = std::filesystem::temp_directory_path() / ("zelvint_window_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::Application::SetPersistentDataPath(dataDir.string());
    engine::Log::SetQuiet(true);
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    zelvint::InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadSceneImmediate(std::string(zelvint::ToString(zelvint::GameScenes::TransitionManager)));

    enum class Phase { Starting, Shown, Hidden, Done } phase = Phase::Starting;
    int shownFrames = 0, hiddenWakes = 0, frames = 0;
    double cpu0 = 0, shownCpuPerFrame = 0, hiddenPercent = -1, wakesPerSecond = 0;
    Clock::time_point wall0;
    engine::platform::RunOptions opt;
    opt.afterFrame = [&](int) {
        ++frames;
        switch (phase) {
            case Phase::Starting:
                if (zelvint::GameManager::ExistsInstance() &&
                    zelvint::GameManager::Instance()->state == zelvint::GameState::Waiting) {
                    phase = Phase::Shown;
                    cpu0 = ProcessCpuMs();
                } else if (frames > 1200) {
                    engine::Application::Quit();
                }
                break;
            case Phase::Shown:
                if (++shownFrames == 120) {
                    shownCpuPerFrame = (ProcessCpuMs() - cpu0) / 120.0;
                    if (SDL_Window* w = TheWindow()) SDL_HideWindow(w);
                    phase = Phase::Hidden;
                    cpu0 = ProcessCpuMs();
                    wall0 = Clock::now();
                }
                break;
            case Phase::Hidden: {
                ++hiddenWakes;
                const double s = std::chrono::duration<double>(Clock::now() - wall0).count();
                if (s >= 3.0) {
                    hiddenPercent = (ProcessCpuMs() - cpu0) / (s * 1e3) * 100.0;
                    wakesPerSecond = hiddenWakes / s;
                    phase = Phase::Done;
                    engine::Application::Quit();
                }
                break;
            }
            case Phase::Done: break;
        }
    };
    const int code = engine::platform::RunWindowed(opt);
    engine::Engine::ResetWorld();
    engine::Audio::Shutdown();
    std::filesystem::remove_all(dataDir);
    if (code != 0 || hiddenPercent < 0) {
        std::fprintf(stderr, "window: %s\n", code != 0 ? "the window could not run" : "the title was never reached");
        return 1;
    }
    std::printf("window (%s): title shown %.2f ms CPU a frame; hidden %.2f %% of a core, %.1f wakes a second\n",
                std::getenv("SDL_VIDEODRIVER"), shownCpuPerFrame, hiddenPercent, wakesPerSecond);
    bench::ReportFigure("window.hidden_cpu_percent", hiddenPercent, 1.0, "%");
    return 0;
}
