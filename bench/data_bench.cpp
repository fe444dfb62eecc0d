// Master data and record persistence: loading every shipped sheet, saving the record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/bench_figures.h"
#include "data/const.h"
#include "data/game_data_manager.h"
#include "data/json_helper.h"
#include "data/master_data_sheets.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/application.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"

using namespace zelvint;

namespace {

// Decrypts and parses every shipped sheet and the download date, from the files on disk.
size_t LoadAllSheets() {
    // Without this, later calls could be answered from the cache instead of reading the files
    // again.
    engine::Resources::ClearCache();
    MasterDataSheets m;
    m.ReadDownloadDate();
    size_t rows = 0;
    // Pointers to the two lists spare copying them; the row total goes back to the caller, so the
    // parsing has a result that is used.
    for (const auto* list : {&Const::BaseSheetNameList(), &Const::LanguageSheetNameList()})
        for (const auto& s : *list) rows += JsonHelper::GetJsonArray(m.LoadData(s.name), s.className).rows.size();
    return rows;
}

void BM_LoadAllSheets(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LoadAllSheets());
}
BENCHMARK(BM_LoadAllSheets)->Unit(benchmark::kMicrosecond);

// Gives the save timings a record of their own in a temporary folder named after the process id,
// and takes it down again at the end of the scope.
struct RecordFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zelvint_bench_" + std::to_string(::getpid()));
    RecordFolder() {
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        TavloStorageManager::SetDiskSync(false);
        GameData& d = GameDataManager::GameData();
        d.stage = 120;
        for (int i = 0; i < 20; ++i) d.watchedAdCountDictionary[1000 + i] = i;
    }
    // Closes the stores before their folder is deleted, and turns disk sync back on, since that
    // setting is global and would outlast this object.
    ~RecordFolder() {
        engine::PlayerPrefs::Close();
        TavloStorageManager::Reset();
        GameDataManager::Unload();
        TavloStorageManager::SetDiskSync(true);
        std::filesystem::remove_all(dir);
    }
};

void BM_SaveGameDataWithoutSync(benchmark::State& state) {
    RecordFolder folder;
    for (auto _ : state) {
        // Changes the record before each save, so no save merely repeats the one before.
        GameDataManager::GameData().adCount++;
        GameDataManager::SaveGameData();
    }
}
BENCHMARK(BM_SaveGameDataWithoutSync)->Unit(benchmark::kMicrosecond);

// Times each call on its own and takes the middle of the sorted times, so a few slow calls hardly
// move the result: 51 runs give index 25, 201 give index 100. An even count takes the upper of the
// two middle times, and runs must be at least 1, as an empty list has no middle to read.
template <class F>
double MedianMs(int runs, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bench::ReportFigure("data.sheets_load_ms", MedianMs(51, [] { LoadAllSheets(); }), 5.0, "ms");
    {
        RecordFolder folder;
        GameDataManager::SaveGameData();  // first save creates the files
        bench::ReportFigure("data.save_record_ms",
                            MedianMs(201,
                                     [] {
                                         GameDataManager::GameData().adCount++;
                                         GameDataManager::SaveGameData();
                                     }),
                            0.5, "ms");
    }
    return 0;
}
