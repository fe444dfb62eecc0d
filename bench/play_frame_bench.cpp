// Frames of real play: the autoplay bot plays stages 1, 10, 100, 1000 and 10000 of the shipped game in this
// process. For every frame in play it measures the engine frame (logic and physics, nothing
// drawn) and then draws that frame once with the software renderer, timed on its own. Also the
// stage assembly: loading the main scene of a stage and its first frame, where the stage is built.
// Figures are the frame thread's CPU time (wall time is printed beside it), so other work on the
// machine does not count.
//
// The cost must not grow with the stage number: the largest stage assembly and the largest frame
// p99 over those stages are reported against the stage-10 figure (at most 1.5 times).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/fresh_install.h"
#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"
#include "foundation/local_cache_manager.h"
#include "game/autoplay/autoplay_session.h"
#include "game/game_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
}

const std::filesystem::path kData =
    std::filesystem::temp_directory_path() / ("zelvint_play_frame_bench_" + std::to_string(::getpid()));

void FreshProcessState() { bench::ResetToFreshInstall(kData, 0); }

struct StageFrames {
    std::vector<double> logicCpu, logicWall, renderCpu;
    bool cleared = false;
};

// A run of the bot from the title of `stage`, in a fresh process state, for `stages` stages; its
// frames are timed: Lap() gives the CPU and wall milliseconds of the frame just run.
struct TimedRun {
    zelvint::autoplay::AutoplayBot bot;
    engine::platform::RunOptions run;
    double cpu0 = 0;
    Clock::time_point wall0;

    static zelvint::autoplay::AutoplayOptions From(int stage, int stages) {
        FreshProcessState();
        zelvint::GameDataManager::GameData().stage = stage;
        zelvint::autoplay::AutoplayOptions o;
        o.stages = stages;
        return o;
    }
    TimedRun(int stage, int stages) : bot(From(stage, stages)) {
        run.frames = 60 * 60 * 5;
        run.beforeFrame = [this] {
            cpu0 = CpuMs();
            wall0 = Clock::now();
        };
    }
    std::pair<double, double> Lap() const {
        return {CpuMs() - cpu0, std::chrono::duration<double, std::milli>(Clock::now() - wall0).count()};
    }
};

// The bot plays one stage, from its title; every frame of play is timed.
StageFrames PlayStage(int stage) {
    TimedRun t(stage, 1);
    StageFrames out;
    int playFrames = 0;
    t.run.afterFrame = [&](int) {
        const auto [cpu, wall] = t.Lap();
        if (!zelvint::GameManager::ExistsInstance() ||
            zelvint::GameManager::Instance()->state != zelvint::GameState::Jumping)
            return;
        // The first frames of a play load pictures and sounds on first use.
        if (++playFrames <= 30) return;
        out.logicCpu.push_back(cpu);
        out.logicWall.push_back(wall);
        engine::RenderSystem::SetEnabled(true);
        const double r0 = CpuMs();
        engine::RenderSystem::RenderFrame();
        out.renderCpu.push_back(CpuMs() - r0);
        engine::RenderSystem::SetEnabled(false);
    };
    engine::RenderSystem::SetEnabled(false);
    zelvint::autoplay::RunAutoplaySession(t.bot, t.run);
    out.cleared = t.bot.allCleared();
    return out;
}

struct WholeFrames {
    std::vector<double> cpu, wall;
    double goalWall = 0, goalCpu = 0, rebuildWall = 0, rebuildCpu = 0;
    bool cleared = false;
};

// Every frame of one stage as the game runs it, drawing included (750 x 1334): from the stage's
// play (after the first frames, which load pictures and sounds on first use) through the goal
// frame, the result and the stage built again, until the next stage is in play.
WholeFrames PlayThrough(int stage) {
    TimedRun t(stage, 2);
    const auto& bot = t.bot;
    WholeFrames out;
    int playFrames = 0;
    bool counting = false, done = false;
    zelvint::GameState last = zelvint::GameState::Waiting;
    t.run.afterFrame = [&](int) {
        const auto [cpu, wall] = t.Lap();
        if (done) return;
        const bool manager = zelvint::GameManager::ExistsInstance();
        const zelvint::GameState state = manager ? zelvint::GameManager::Instance()->state : last;
        if (!counting && bot.results().empty() && state == zelvint::GameState::Jumping && ++playFrames > 30)
            counting = true;
        if (!counting) return;
        if (!bot.results().empty() && state == zelvint::GameState::Jumping) {
            done = true;  // the next stage is in play
            return;
        }
        out.cpu.push_back(cpu);
        out.wall.push_back(wall);
        if (manager && state != last && state == zelvint::GameState::Goal) {
            out.goalWall = wall;
            out.goalCpu = cpu;
        }
        if (!manager || state != last) {  // scene changes and new states: the rebuild among them
            if (wall > out.rebuildWall && !bot.results().empty()) {
                out.rebuildWall = wall;
                out.rebuildCpu = cpu;
            }
        }
        last = state;
    };
    engine::RenderSystem::SetEnabled(true);
    zelvint::autoplay::RunAutoplaySession(t.bot, t.run);
    engine::RenderSystem::SetEnabled(false);
    out.cleared = !bot.results().empty() && bot.results().front().cleared && done;
    return out;
}

// Loading the stage's main scene and running the frame that builds it, warm: median of 7.
double AssemblyMs(int stage) {
    FreshProcessState();
    zelvint::GameDataManager::GameData().stage = stage;
    engine::RenderSystem::SetEnabled(false);
    auto* es = engine::GameObject::Create("EventSystem");
    es->AddComponent<engine::EventSystem>();
    engine::DontDestroyOnLoad(es);
    std::vector<double> ms;
    for (int i = 0; i < 8; ++i) {
        const double c0 = CpuMs();
        engine::SceneManager::LoadSceneImmediate("Main", engine::LoadSceneMode::Single);
        engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Main"));
        engine::Engine::Frame(1.0f / 60.0f);
        if (i > 0) ms.push_back(CpuMs() - c0);
    }
    return Percentile(ms, 0.5);
}

}  // namespace

int main() {
    engine::Application::SetPersistentDataPath(kData.string());
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Log::SetQuiet(true);
    int status = 0;
    double worstRender = 0;
    const int kStages[] = {1, 10, 100, 1000, 10000};
    double p99Stage10 = 0, p99Largest = 0;
    for (int stage : kStages) {
        const StageFrames f = PlayStage(stage);
        if (!f.cleared || f.logicCpu.empty()) {
            std::fprintf(stderr, "play frames: the bot did not clear stage %d\n", stage);
            status = 1;
        }
        const std::string s = ".stage" + std::to_string(stage);
        std::printf(
            "stage %d: %zu frames of play; logic cpu p50 %.3f p95 %.3f p99 %.3f ms (wall p99 %.3f); "
            "drawing cpu p50 %.2f p95 %.2f ms\n",
            stage, f.logicCpu.size(), Percentile(f.logicCpu, 0.5), Percentile(f.logicCpu, 0.95),
            Percentile(f.logicCpu, 0.99), Percentile(f.logicWall, 0.99), Percentile(f.renderCpu, 0.5),
            Percentile(f.renderCpu, 0.95));
        bench::ReportFigure("play.frame_p50_ms" + s, Percentile(f.logicCpu, 0.5), 1.0, "ms");
        bench::ReportFigure("play.frame_p95_ms" + s, Percentile(f.logicCpu, 0.95), 1.0, "ms");
        bench::ReportFigure("play.frame_p99_ms" + s, Percentile(f.logicCpu, 0.99), 1.0, "ms");
        bench::ReportFigure("render.stage_frame_p95_ms" + s, Percentile(f.renderCpu, 0.95), 8.0, "ms");
        worstRender = std::max(worstRender, Percentile(f.renderCpu, 0.95));
        const double p99 = Percentile(f.logicCpu, 0.99);
        if (stage == 10) p99Stage10 = p99;
        p99Largest = std::max(p99Largest, p99);
    }
    bench::ReportFigure("render.stage_frame_p95_ms", worstRender, 8.0, "ms");
    double allStage10 = 0, allLargest = 0;
    for (int stage : kStages) {
        const WholeFrames f = PlayThrough(stage);
        if (!f.cleared || f.cpu.empty()) {
            std::fprintf(stderr, "play frames: the bot did not play stage %d through to the next\n", stage);
            status = 1;
            continue;
        }
        const double p99 = Percentile(f.cpu, 0.99);
        std::printf(
            "stage %d, every frame drawn through goal, result and rebuild: %zu frames; cpu p50 %.3f p99 %.3f max "
            "%.3f ms; wall p99 %.3f max %.3f ms; goal frame cpu %.3f wall %.3f ms; slowest frame of the result "
            "and rebuild cpu %.3f wall %.3f ms\n",
            stage, f.cpu.size(), Percentile(f.cpu, 0.5), p99, Percentile(f.cpu, 1.0), Percentile(f.wall, 0.99),
            Percentile(f.wall, 1.0), f.goalCpu, f.goalWall, f.rebuildCpu, f.rebuildWall);
        bench::ReportFigure("play.frame_all_p99_ms.stage" + std::to_string(stage), p99, 3.0, "ms");
        if (stage == 10) allStage10 = p99;
        allLargest = std::max(allLargest, p99);
    }
    if (allStage10 > 0)
        bench::ReportFigure("play.frame_all_p99_ms.largest_over_stage10", allLargest / allStage10, 1.5, "ratio");
    double asmStage10 = 0, asmLargest = 0;
    for (int stage : kStages) {
        const double ms = AssemblyMs(stage);
        bench::ReportFigure("play.stage_assembly_ms.stage" + std::to_string(stage), ms, 16.7, "ms");
        if (stage == 10) asmStage10 = ms;
        asmLargest = std::max(asmLargest, ms);
    }
    if (asmStage10 > 0)
        bench::ReportFigure("play.stage_assembly_ms.largest_over_stage10", asmLargest / asmStage10, 1.5, "ratio");
    if (p99Stage10 > 0)
        bench::ReportFigure("play.frame_p99_ms.largest_over_stage10", p99Largest / p99Stage10, 1.5, "ratio");

    FreshProcessState();
    engine::Resources::ClearCache();
    engine::RenderSystem::DropHeadlessTarget();
    std::filesystem::remove_all(kData);
    return status;
}
