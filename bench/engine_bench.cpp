// The engine core's per-frame cost: a frame of idle components, heap traffic in steady state,
// and one step of an interpolation routine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/bench_figures.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "foundation/behaviour_extensions.h"

// ---- Allocation counting: every global operator new of this executable goes through here. ---
// Kept out of line, so the compiler does not pair an inlined free() with its own idea of new.
#define ZELVINT_REPLACED __attribute__((noinline))
namespace {
// Constant-initialised, so allocations made before main are counted correctly too. Relaxed
// increments suffice because only the total matters, not its order against other memory.
std::atomic<long long> g_allocations{0};
}  // namespace

ZELVINT_REPLACED void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null; asking for at least one byte makes null mean failure alone.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
ZELVINT_REPLACED void* operator new[](std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
ZELVINT_REPLACED void* operator new(std::size_t n, std::align_val_t a) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t al = static_cast<std::size_t>(a);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become 163 / 64 * 64 = 128.
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
// Forwards without counting, since the operator it calls already adds one.
ZELVINT_REPLACED void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
ZELVINT_REPLACED void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // The nothrow form hands the null back to the caller instead of throwing.
    return std::malloc(n ? n : 1);
}
ZELVINT_REPLACED void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
// Memory from malloc and from aligned_alloc is both released by free, so every form of delete can
// do the same. Frees aren't counted: the figure is allocations, not live blocks.
ZELVINT_REPLACED void operator delete(void* p) noexcept { std::free(p); }
ZELVINT_REPLACED void operator delete[](void* p) noexcept { std::free(p); }
ZELVINT_REPLACED void operator delete(void* p, std::size_t) noexcept { std::free(p); }
ZELVINT_REPLACED void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
ZELVINT_REPLACED void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
ZELVINT_REPLACED void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
ZELVINT_REPLACED void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
ZELVINT_REPLACED void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr int kComponents = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// An idle script: an Update that does next to nothing, as most of a scene's components do.
long long g_updates = 0;
class IdleScript : public engine::Behaviour {
public:
    void Update() override { ++g_updates; }
};

// A figure measured on a world that does not do the work would be meaningless.
void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "engine_bench: %s\n", what);
    std::exit(1);
}

// Has no Update of its own; it only gives the lerps a behaviour to belong to.
class RoutineOwner : public engine::Behaviour {};

void BuildIdleWorld() {
    engine::Engine::ResetWorld();
    for (int i = 0; i < kComponents; ++i) engine::GameObject::Create("idle")->AddComponent<IdleScript>();
    // Zeroed before the warm-up, so the check below can ask for exactly one update per component
    // per frame: 10 * 1000 = 10000.
    g_updates = 0;
    for (int i = 0; i < 10; ++i) engine::Engine::Frame(kFrame);  // starts flushed, lists settled
    Require(g_updates == 10LL * kComponents, "the idle components did not all update");
}

void BM_IdleFrame(benchmark::State& state) {
    BuildIdleWorld();
    for (auto _ : state) engine::Engine::Frame(kFrame);
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// Volatile, so the compiler must keep the store and the lerp callback can't be reduced to nothing.
volatile float g_sink = 0;

// kRoutines lerps that never finish, stepped by the scheduler alone.
constexpr int kRoutines = 1000;
void StartLerps() {
    engine::Engine::ResetWorld();
    auto* owner = engine::GameObject::Create("owner")->AddComponent<RoutineOwner>();
    // Against a duration of 1e9, steps of 1/60 never bring a lerp near its end, so the number of
    // active routines stays constant while measuring.
    for (int i = 0; i < kRoutines; ++i)
        zelvint::BehaviourExtensions::CallLerp(owner, 1e9f, [](float t) { g_sink = t; });
    engine::Engine::Frame(kFrame);
    Require(engine::RoutineScheduler::ActiveCount() == kRoutines, "the lerps are not running");
}

void BM_LerpStep(benchmark::State& state) {
    StartLerps();
    // Steps the scheduler without Engine::Frame, which leaves the rest of the frame's work out of
    // the time.
    for (auto _ : state) engine::RoutineScheduler::ResumeFrame();
    state.SetItemsProcessed(state.iterations() * kRoutines);
}
BENCHMARK(BM_LerpStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The last benchmark may have left the lerp world behind, so the idle one is built again.
    BuildIdleWorld();
    const double frameNs = bench::MedianNsPerCall(31, 200, [] { engine::Engine::Frame(kFrame); });
    // A frame of 24000 ns, for example, is reported as 24 ns per component.
    bench::ReportFigure("engine.update_ns_per_component", frameNs / kComponents, 30, "ns");

    const int frames = 600;
    // Read after the timed runs and their report, whose own vector and string could allocate. A
    // single allocation in the 600 frames would already show as 0.00167 against the target of 0.
    const long long before = g_allocations.load();
    for (int i = 0; i < frames; ++i) engine::Engine::Frame(kFrame);
    const double perFrame = static_cast<double>(g_allocations.load() - before) / frames;
    bench::ReportFigure("engine.allocations_per_frame", perFrame, 0, "count");

    StartLerps();
    // One ResumeFrame steps every lerp, so the time per call is divided by their number.
    const double stepNs = bench::MedianNsPerCall(31, 100, [] { engine::RoutineScheduler::ResumeFrame(); }) / kRoutines;
    bench::ReportFigure("routine.lerp_step_ns", stepNs, 100, "ns");
    const long long lerpBefore = g_allocations.load();
    for (int i = 0; i < 100; ++i) engine::RoutineScheduler::ResumeFrame();
    // Each of the 100 calls makes 1000 steps, so dividing the total by 100 gives allocations per
    // 1000 steps.
    std::printf("lerp steps: %.2f allocations per 1000 steps\n",
                static_cast<double>(g_allocations.load() - lerpBefore) / 100.0);
    engine::Engine::ResetWorld();
    return 0;
}
