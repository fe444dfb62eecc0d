// The native side of the browser page's frame figure: the same game, the same phone screen
// (1170 × 2532 pixels, the 390 × 844 CSS pixels of the page's test phone at devicePixelRatio 3),
// the same way into play (the title, then a tap where the page's bench taps, CSS (195, 569)), and
// the same measure: the main thread's time for each frame of play, paced to 1/60 s as the
// browser's frames are. scripts/web-bench divides the page's p95 by this one
// (web.play_over_native).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"
#include "game/game_manager.h"
#include "services/scripted_ad_network.h"
#include "ui/ad_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1170, kHeight = 2532;
// CSS (195, 569) at devicePixelRatio 3, from the top-left.
constexpr float kTapX = 585, kTapY = 1707;
constexpr int kWarmFrames = 60;  // the title takes taps after its first second, as the page waits
constexpr int kFrames = 300;     // five seconds, as the page measures

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
}

}  // namespace

int main() {
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("zelvint_web_native_frame_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::Application::SetPersistentDataPath(dataDir.string());
    engine::Log::SetQuiet(true);
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    engine::Random::SeedClock(0);
    engine::Random::SeedShared(0);
    zelvint::AdManager::UseNetwork(std::make_shared<zelvint::ScriptedAdNetwork>(zelvint::ScriptedAdMode::Ready));
    zelvint::InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadSceneImmediate(std::string(zelvint::ToString(zelvint::GameScenes::TransitionManager)));

    const auto state = [] {
        return zelvint::GameManager::ExistsInstance() ? zelvint::GameManager::Instance()->state
                                                      : zelvint::GameState::None;
    };
    enum class Phase { Title, Tapped, Play, Done } phase = Phase::Title;
    int frames = 0, counted = 0, tapFrame = -1;
    double cpu0 = 0;
    Clock::time_point frameStart;
    std::vector<double> play;
    engine::platform::RunOptions opt;
    opt.width = kWidth;
    opt.height = kHeight;
    opt.beforeFrame = [&] {
        frameStart = Clock::now();
        cpu0 = ThreadCpuMs();
        // The tap: down, and up two frames later (the page's touchStart, then touchEnd 16 ms on).
        const engine::Vector2 at = engine::platform::ReferenceToScreen({kTapX, kTapY}, kWidth, kHeight);
        if (frames == tapFrame) engine::Input::PointerDown(at);
        if (frames == tapFrame + 2) engine::Input::PointerUp(at);
    };
    opt.afterFrame = [&](int) {
        const double ms = ThreadCpuMs() - cpu0;
        ++frames;
        if (frames > 60 * 60) engine::Application::Quit();  // never got into play: no figure
        switch (phase) {
            case Phase::Title:
                if (state() == zelvint::GameState::Waiting && ++counted == kWarmFrames) {
                    phase = Phase::Tapped;
                    tapFrame = frames;
                    counted = 0;
                }
                break;
            case Phase::Tapped:
                if (state() == zelvint::GameState::Jumping && ++counted == kWarmFrames) phase = Phase::Play;
                break;
            case Phase::Play:
                play.push_back(ms);
                if (static_cast<int>(play.size()) == kFrames) {
                    phase = Phase::Done;
                    engine::Application::Quit();
                }
                break;
            case Phase::Done: break;
        }
        std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
    };
    const int code = engine::platform::RunHeadless(opt);
    engine::Engine::ResetWorld();
    zelvint::AdManager::UseNetwork(nullptr);
    engine::Audio::Shutdown();
    engine::RenderSystem::DropHeadlessTarget();
    std::filesystem::remove_all(dataDir);
    if (code != 0 || phase != Phase::Done) {
        std::fprintf(stderr, "web native frame: %s\n", code != 0 ? "the run failed" : "the tap never led into play");
        return 1;
    }
    std::printf("native play frame at %dx%d, main thread: p50 %.2f ms, p95 %.2f ms over %d frames\n", kWidth, kHeight,
                Percentile(play, 0.5), Percentile(play, 0.95), kFrames);
    bench::ReportFigure("web.native_play_frame_ms_p95", Percentile(play, 0.95), 16.7, "ms");
    return 0;
}
