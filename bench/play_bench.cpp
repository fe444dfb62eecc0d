// The play loop: one headless frame of a stage of 10 gimmick groups (logic and physics, no
// drawing), with the character being thrown through it; and the assembly of such a stage.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/bench_figures.h"
#include "data/const.h"
#include "data/game_data_manager.h"
#include "data/spreadsheet_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"
#include "foundation/local_cache_manager.h"
#include "game/game_manager.h"
#include "game/mushroom.h"
#include "game/stage_manager.h"

using namespace zelvint;
using Clock = std::chrono::steady_clock;

namespace {

// The first ten groups of the sheet: a long stage.
RowList<GimmickGroupData> TenGroups() {
    auto rows = SpreadsheetDataManager::Instance()->GetBaseDataList<GimmickGroupData>(Const::GimmickGroupDataSheet);
    rows.resize(std::min<size_t>(rows.size(), 10));
    return rows;
}

// A fresh main scene, straight in play, with the stage rebuilt from all 10 groups.
StageManager* LoadTenGroupStage() {
    engine::Engine::ResetWorld();
    LocalCacheManager::Save(GameManager::RestartTag, false);
    engine::SceneManager::LoadSceneImmediate("Main", engine::LoadSceneMode::Single);
    engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Main"));
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::Engine::Frame(1.0f / 60.0f);
    StageManager* stage = GameManager::Instance()->stageManager.get();
    for (const auto& g : stage->PlacedGroups()) engine::DestroyImmediate(g.get());
    stage->instantiatePositionX = 2;
    stage->CreateStage(TenGroups());
    return stage;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Frames of play: the character is thrown to the right whenever it is stuck.
std::vector<double> PlayFrames(int frames) {
    LoadTenGroupStage();
    Mushroom* m = GameManager::Instance()->mushroom.get();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        if (m->IsConnecting() && i % 30 == 0) m->Jump({0.7f, 0.7f});
        const auto t0 = Clock::now();
        engine::Engine::Frame(1.0f / 60.0f);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!GameManager::ExistsInstance()) {  // a fall reloads the scene: rebuild the long stage
            engine::Engine::Frame(1.0f / 60.0f);
            LoadTenGroupStage();
            m = GameManager::Instance()->mushroom.get();
        }
    }
    return ms;
}

void BM_PlayFrame(benchmark::State& state) {
    LoadTenGroupStage();
    for (auto _ : state) engine::Engine::Frame(1.0f / 60.0f);
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond);

void BM_StageBuild(benchmark::State& state) {
    StageManager* stage = LoadTenGroupStage();
    const auto groups = TenGroups();
    for (auto _ : state) {
        for (const auto& g : stage->PlacedGroups()) engine::DestroyImmediate(g.get());
        stage->instantiatePositionX = 2;
        stage->CreateStage(groups);
    }
}
BENCHMARK(BM_StageBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const auto dir = std::filesystem::temp_directory_path() / ("zelvint_play_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir.string());
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::RenderSystem::SetEnabled(false);
    engine::Log::SetQuiet(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    bench::ReportFigure("play.frame_p99_ms", Percentile(PlayFrames(1800), 0.99), 1.0, "ms");

    // Stage assembly: rows to groups, placing every template, the goal and the background.
    StageManager* stage = LoadTenGroupStage();
    std::vector<double> build;
    for (int i = 0; i < 101; ++i) {
        for (const auto& g : stage->PlacedGroups()) engine::DestroyImmediate(g.get());
        const auto t0 = Clock::now();
        const auto rows = SpreadsheetDataManager::Instance()->GetBaseDataList<StageData>(Const::StageDataSheet);
        auto row = StageManager::GetStageData(25, rows);
        benchmark::DoNotOptimize(StageManager::GetGimmickList(25, *row, TenGroups()));
        stage->instantiatePositionX = 2;
        stage->CreateStage(TenGroups());
        build.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    bench::ReportFigure("play.stage_build_ms", Percentile(build, 0.5), 5.0, "ms");

    engine::Engine::ResetWorld();
    std::filesystem::remove_all(dir);
    return 0;
}
