// Start-up: from process start to the first drawn title frame with the main scene loaded, as
// `zelvint --headless` starts (the start-up hook, the boot scene, Main loaded additively, the
// controller waiting on the title). Each sample is a fresh process: this program starts itself
// again in child mode and the child tells the parent through a pipe when the title frame is
// done. The figure is the median of the samples.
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
#include "engine/audio/audio_engine.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"
#include "game/game_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The child: the game's own start-up, until the controller shows the title and that frame is drawn.
int Child(int fd, const std::string& dataDir) {
    engine::Application::SetPersistentDataPath(dataDir);
    engine::Log::SetQuiet(true);
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    zelvint::InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadScene(std::string(zelvint::ToString(zelvint::GameScenes::TransitionManager)));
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

// Milliseconds from spawning a child to its title frame; negative when it never got there.
double Sample(const std::string& self, const std::string& dataDir) {
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const std::string fdText = std::to_string(fds[1]);
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"),
                               const_cast<char*>(fdText.c_str()), const_cast<char*>(dataDir.c_str()), nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    close(fds[1]);
    char c = 0;
    const bool got = read(fds[0], &c, 1) == 1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return Child(std::atoi(argv[2]), argv[3]);

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string dataDir = (std::filesystem::temp_directory_path() / ("zelvint_startup_bench_" + std::to_string(::getpid()))).string();
    std::vector<double> ms;
    (void)Sample(self, dataDir);  // the first start fills the page cache and the font cache
    for (int i = 0; i < 15; ++i) {
        const double m = Sample(self, dataDir);
        if (m < 0) {
            std::fprintf(stderr, "startup: the child never reached the title\n");
            return 1;
        }
        ms.push_back(m);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to the title frame over %zu starts: min %.1f, median %.1f, max %.1f ms\n", ms.size(),
                ms.front(), ms[ms.size() / 2], ms.back());
    bench::ReportFigure("startup.title_ms", ms[ms.size() / 2], 150, "ms");
    std::filesystem::remove_all(dataDir);
    return 0;
}
