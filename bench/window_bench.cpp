// The window against the headless software frame of the same scene. Each measurement is a fresh
// process of this program (a child): the game's own start-up to the title, 180 frames of the
// title, then the autoplay bot starts stage 1 and 180 frames of play; the figure is the child's
// CPU time (every thread, getrusage) over those frames, per frame. Three kinds of child:
// - the window: the game's windowed loop at 60 frames a second, with the presenter it chooses;
// - the headless loop on a surface of the window's size, each frame padded to 1/60 s by a sleep
//   as the window's loop does (the same scene at the same pace: what the window adds is
//   presenting, and the figures' ratios are against this one);
// - the same headless loop back to back, as fast as it goes (printed beside: a frame that
//   follows a sleep finds its caches cold and costs more than one of a tight loop).
// Five rounds, the order inside a round turning, so all meet the same load; the ratios are the
// medians of the rounds' window ÷ paced headless.
//
// The window is a real X window on an Xvfb of this program's own when Xvfb is on PATH (a display
// it starts with -displayfd and stops at the end), else on $DISPLAY, else on SDL's dummy driver;
// the line above the figures says which. One more window child with the GPU presenter forced is
// printed for comparison (not a figure). The last window round also hides its window and measures
// three seconds of it: window.hidden_cpu_percent, with the loop's wakes a second beside it.
// Sound is the virtual mixer in all (a real window's SDL audio thread is not in the figures).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"
#include "game/autoplay/autoplay_bot.h"
#include "game/game_manager.h"
#include "services/scripted_ad_network.h"
#include "ui/ad_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 375, kHeight = 667;  // the window's default size
constexpr int kWarmFrames = 30;             // first frames of a scene draw glyphs and load pictures
constexpr int kFrames = 180;
constexpr int kRounds = 5;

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

struct ChildResult {
    double titleMs = -1, playMs = -1, hiddenPercent = -1, wakesPerSecond = 0;
};

enum class Kind { Window, HeadlessPaced, Headless };

// One measurement in this process; hide: the window is hidden afterwards and measured too.
int RunChild(Kind kind, bool hide, engine::platform::Presenter presenter) {
    const bool window = kind == Kind::Window;
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("zelvint_window_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::Application::SetPersistentDataPath(dataDir.string());
    engine::Log::SetQuiet(true);
    engine::Application::SetPlatform(window ? engine::RuntimePlatform::LinuxPlayer : engine::RuntimePlatform::Headless);
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    engine::Random::SeedClock(0);
    engine::Random::SeedShared(0);
    zelvint::AdManager::UseNetwork(std::make_shared<zelvint::ScriptedAdNetwork>(zelvint::ScriptedAdMode::Ready));
    zelvint::InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadSceneImmediate(std::string(zelvint::ToString(zelvint::GameScenes::TransitionManager)));

    zelvint::autoplay::AutoplayOptions bo;
    bo.stages = 5;  // the play is cut long before: the bot must not end the run
    zelvint::autoplay::AutoplayBot bot(bo);
    enum class Phase { Starting, Title, ToPlay, Play, Hidden, Done } phase = Phase::Starting;
    int frames = 0, counted = 0, hiddenWakes = 0;
    double cpu0 = 0;
    ChildResult r;
    Clock::time_point wall0, frameStart;
    const auto state = [] {
        return zelvint::GameManager::ExistsInstance() ? zelvint::GameManager::Instance()->state
                                                      : zelvint::GameState::None;
    };
    const auto finish = [&] {
        phase = Phase::Done;
        engine::Application::Quit();
    };
    engine::platform::RunOptions opt;
    opt.width = opt.windowWidth = kWidth;
    opt.height = opt.windowHeight = kHeight;
    opt.presenter = presenter;
    opt.beforeFrame = [&] {
        frameStart = Clock::now();
        if (phase == Phase::ToPlay || phase == Phase::Play) bot.BeforeFrame();
    };
    opt.afterFrame = [&](int) {
        // The rest of the 1/60 s is slept, as the window's loop sleeps it (there after presenting).
        if (kind == Kind::HeadlessPaced) std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
        ++frames;
        if (phase == Phase::ToPlay || phase == Phase::Play) bot.AfterFrame();
        if (frames > 60 * 60) finish();  // never reached the scenes: no result
        switch (phase) {
            case Phase::Starting:
                if (state() == zelvint::GameState::Waiting && ++counted == kWarmFrames) {
                    phase = Phase::Title;
                    counted = 0;
                    cpu0 = ProcessCpuMs();
                }
                break;
            case Phase::Title:
                if (++counted == kFrames) {
                    r.titleMs = (ProcessCpuMs() - cpu0) / kFrames;
                    phase = Phase::ToPlay;
                    counted = 0;
                }
                break;
            case Phase::ToPlay:
                if (state() == zelvint::GameState::Jumping && ++counted == kWarmFrames) {
                    phase = Phase::Play;
                    counted = 0;
                    cpu0 = ProcessCpuMs();
                }
                break;
            case Phase::Play:
                if (++counted == kFrames) {
                    r.playMs = (ProcessCpuMs() - cpu0) / kFrames;
                    if (!hide) {
                        finish();
                        break;
                    }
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
                    r.hiddenPercent = (ProcessCpuMs() - cpu0) / (s * 1e3) * 100.0;
                    r.wakesPerSecond = hiddenWakes / s;
                    finish();
                }
                break;
            }
            case Phase::Done: break;
        }
    };
    const int code = window ? engine::platform::RunWindowed(opt) : engine::platform::RunHeadless(opt);
    engine::Engine::ResetWorld();
    zelvint::AdManager::UseNetwork(nullptr);
    engine::Audio::Shutdown();
    engine::RenderSystem::DropHeadlessTarget();
    std::filesystem::remove_all(dataDir);
    if (code != 0 || r.titleMs < 0 || r.playMs < 0) {
        std::fprintf(stderr, "window bench child: %s\n",
                     code != 0 ? "the run failed" : "the title or the play was never reached");
        return 1;
    }
    std::printf("RESULT %.6f %.6f %.6f %.6f\n", r.titleMs, r.playMs, r.hiddenPercent, r.wakesPerSecond);
    return 0;
}

// Starts this program as a child with the given arguments and reads its RESULT line.
std::optional<ChildResult> Child(const std::string& args) {
    // Appended step by step: GCC 12 sees a false overlap in the one-expression concatenation.
    std::string cmd = "'";
    cmd += std::filesystem::read_symlink("/proc/self/exe").string();
    cmd += "' ";
    cmd += args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return std::nullopt;
    std::optional<ChildResult> out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        ChildResult r;
        if (std::sscanf(line, "RESULT %lf %lf %lf %lf", &r.titleMs, &r.playMs, &r.hiddenPercent, &r.wakesPerSecond) ==
            4)
            out = r;
    }
    if (pclose(p) != 0) return std::nullopt;
    return out;
}

// An Xvfb of our own on a free display (it writes the number to the pipe it is given).
struct OwnXvfb {
    pid_t pid = -1;
    std::string display;
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return false;
        }
        display = ":" + number;
        return true;
    }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OwnXvfb() { Stop(); }
};

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    size_t start = 0;
    while (start < dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Series {
    std::vector<double> title, play;
    void Add(const ChildResult& r) {
        title.push_back(r.titleMs);
        play.push_back(r.playMs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const std::string kind = argv[2];
        bool hide = false;
        engine::platform::Presenter presenter = engine::platform::Presenter::Auto;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--hide") == 0) hide = true;
            if (std::strcmp(argv[i], "--gpu") == 0) presenter = engine::platform::Presenter::Gpu;
        }
        const Kind k = kind == "window" ? Kind::Window : kind == "paced" ? Kind::HeadlessPaced : Kind::Headless;
        return RunChild(k, hide, presenter);
    }

    // Where the window goes: an Xvfb of our own, the display we were given, or no display.
    OwnXvfb xvfb;
    std::string where;
    if (OnPath("Xvfb") && xvfb.Start()) {
        setenv("DISPLAY", xvfb.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        where = "x11 on an Xvfb of its own (" + xvfb.display + ")";
    } else if (const char* d = std::getenv("DISPLAY"); d && *d) {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        where = std::string("x11 on DISPLAY ") + d + " (no Xvfb on PATH)";
    } else {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        where =
            "SDL's dummy driver (no Xvfb on PATH and no DISPLAY): nothing is shown, so this measures less than a real "
            "window";
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    Series win, paced, tight;
    std::vector<double> titleRatio, playRatio, titleRatioTight, playRatioTight;
    ChildResult hidden;
    for (int round = 0; round < kRounds; ++round) {
        const bool last = round == kRounds - 1;
        std::optional<ChildResult> w, p, t;
        const std::string winArgs = last ? "--child window --hide" : "--child window";
        for (int k = 0; k < 3; ++k) {
            const int which = (k + round) % 3;
            if (which == 0)
                w = Child(winArgs);
            else if (which == 1)
                p = Child("--child paced");
            else
                t = Child("--child headless");
        }
        if (!w || !p || !t) {
            std::fprintf(stderr, "window: a %s run failed\n", !w ? "window" : "headless");
            return 1;
        }
        std::printf(
            "round %d, CPU ms a frame: title %.3f in the window, %.3f headless at 60 a second, %.3f headless "
            "back to back; play %.3f, %.3f, %.3f\n",
            round + 1, w->titleMs, p->titleMs, t->titleMs, w->playMs, p->playMs, t->playMs);
        win.Add(*w);
        paced.Add(*p);
        tight.Add(*t);
        titleRatio.push_back(w->titleMs / p->titleMs);
        playRatio.push_back(w->playMs / p->playMs);
        titleRatioTight.push_back(w->titleMs / t->titleMs);
        playRatioTight.push_back(w->playMs / t->playMs);
        if (last) hidden = *w;
    }
    // The GPU presenter forced, for comparison: what the window cost before the choice was made.
    if (std::optional<ChildResult> gpu = Child("--child window --gpu"))
        std::printf("the GPU presenter forced: title %.3f ms CPU a frame, play %.3f\n", gpu->titleMs, gpu->playMs);
    xvfb.Stop();

    std::printf(
        "window at %dx%d, %s; CPU per frame, medians of %d rounds: title %.3f ms (headless %.3f at 60 a "
        "second, %.3f back to back), play %.3f ms (%.3f, %.3f); window over headless back to back: title "
        "%.2f, play %.2f; hidden %.2f %% of a core, %.1f wakes a second\n",
        kWidth, kHeight, where.c_str(), kRounds, Median(win.title), Median(paced.title), Median(tight.title),
        Median(win.play), Median(paced.play), Median(tight.play), Median(titleRatioTight), Median(playRatioTight),
        hidden.hiddenPercent, hidden.wakesPerSecond);
    bench::ReportFigure("window.title_cpu_ms_per_frame", Median(win.title), 4.0, "ms");
    bench::ReportFigure("window.play_cpu_ms_per_frame", Median(win.play), 4.0, "ms");
    bench::ReportFigure("window.title_headless_cpu_ms_per_frame", Median(paced.title), 4.0, "ms");
    bench::ReportFigure("window.play_headless_cpu_ms_per_frame", Median(paced.play), 4.0, "ms");
    bench::ReportFigure("window.title_over_software", Median(titleRatio), 1.3, "ratio");
    bench::ReportFigure("window.play_over_software", Median(playRatio), 1.3, "ratio");
    bench::ReportFigure("window.hidden_cpu_percent", hidden.hiddenPercent, 1.0, "%");
    return 0;
}
