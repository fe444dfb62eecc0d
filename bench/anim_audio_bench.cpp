// Animation and sound per frame: 50 animators (five curves each, an event twice a second, a
// cross-fade between two states every half second) and 32 sounds playing at once (looping,
// resampled from 44.1 kHz at different pitches) through the mixer, on the virtual device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_figures.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/render/render_system.h"
#include "engine/render/renderers.h"

namespace {

// Times one simulated frame of a world full of animators and looping sounds, first whole, then
// with only the animators or only the mixer advanced. BuildWorld must run before anything is
// timed, since it fills the global animator list that OneFrame walks. After the library's
// benchmarks, main rebuilds the world, times OneFrame itself and reports that median as the
// figure. The event counter runs on through all of this, so main compares it with a snapshot.
constexpr int kAnimators = 50;
constexpr int kSources = 32;
constexpr float kFrame = 1.0f / 60.0f;

long long g_events = 0;
class Receiver : public engine::Behaviour {
public:
    void OnStep() { ++g_events; }
};

}  // namespace

// The name given here must match the "function" of the Bob clip's events, or g_events would stand
// still and main's check would fail.
ENGINE_REGISTER(Receiver, engine::Behaviour, .Method("OnStep", &Receiver::OnStep))

namespace {

// Ends the process with code 1 at the first failed check, so main reports no figure for a world
// that did too little.
void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "anim_audio_bench: %s\n", what);
    std::exit(1);
}

// Raw pointers into the current world, to be used only until the next reset; BuildWorld clears and
// refills the list.
std::vector<engine::Animator*> g_animators;

void BuildWorld() {
    engine::Engine::ResetWorld();
    engine::RenderSystem::SetEnabled(false);  // drawing is measured elsewhere
    engine::Audio::Initialize(engine::AudioBackend::Virtual);
    engine::Resources::ClearCache();
    // One controller shared by all; each animator keeps its own state.
    std::shared_ptr<engine::AnimatorController> controller;
    {
        std::string why;
        // Swap leads from Bob to Pulse and back. Only Bob has events, two in each 1 s loop, so
        // time spent in Pulse adds nothing to g_events.
        controller = engine::AnimatorController::FromJson(R"({
          "parameters": [{"name": "Swap", "type": "Trigger"}],
          "layers": [{"states": [
            {"name": "Bob", "clip": {"length": 1, "loop": true, "curves": [
                {"property": "localPosition.x", "keys": [[0, 0], [0.5, 1], [1, 0]]},
                {"property": "localPosition.y", "keys": [[0, 0], [0.25, 0.5], [0.75, -0.5], [1, 0]]},
                {"property": "localEulerAngles.z", "keys": [[0, 0], [1, 360]]},
                {"property": "localScale.x", "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 1.2}, {"time": 1, "value": 1}]},
                {"type": "SpriteRenderer", "property": "color.a", "keys": [[0, 1], [0.5, 0.5], [1, 1]]}],
              "events": [{"time": 0.25, "function": "OnStep"}, {"time": 0.75, "function": "OnStep"}]},
             "transitions": [{"to": "Pulse", "duration": 0.1, "fixedDuration": true, "conditions": [{"parameter": "Swap"}]}]},
            {"name": "Pulse", "clip": {"length": 0.5, "loop": true, "curves": [
                {"property": "localScale.x", "keys": [[0, 1], [0.25, 1.5], [0.5, 1]]},
                {"property": "localScale.y", "keys": [[0, 1], [0.25, 0.7], [0.5, 1]]},
                {"type": "SpriteRenderer", "property": "color.a", "keys": [[0, 1], [0.5, 1]]}]},
             "transitions": [{"to": "Bob", "duration": 0.1, "fixedDuration": true, "conditions": [{"parameter": "Swap"}]}]}]}]})",
                                                          "bench", &why);
        Require(controller != nullptr, why.c_str());
    }
    g_animators.clear();
    for (int i = 0; i < kAnimators; ++i) {
        auto* go = engine::GameObject::Create("anim" + std::to_string(i));
        go->AddComponent<engine::SpriteRenderer>();
        go->AddComponent<Receiver>();
        auto* a = go->AddComponent<engine::Animator>();
        a->SetController(controller);
        // Speeds run from 1.00 to 1.49, so the animators drift apart instead of all wrapping on
        // the same frame.
        a->speed = 1.0f + 0.01f * static_cast<float>(i);
        g_animators.push_back(a);
    }
    // Two seconds of stereo 44.1 kHz: every source resamples.
    std::vector<float> pcm(44100 * 2 * 2);
    // A fixed pattern, the same in every run, from -0.5 to just under 0.5: i = 1 gives 7919 % 2000
    // = 1919, then 0.9595 - 0.5 = 0.4595.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<float>((i * 7919) % 2000) / 2000.0f - 0.5f;
    auto clip = engine::AudioClip::Create("loop", 2, 44100, std::move(pcm));
    for (int i = 0; i < kSources; ++i) {
        auto* go = engine::GameObject::Create("snd" + std::to_string(i));
        auto* s = go->AddComponent<engine::AudioSource>();
        s->SetClip(clip);
        // The timed run is far longer than the two-second clip; without looping the sources would
        // end and main's count of playing ones would fall short.
        s->SetLoop(true);
        s->SetVolume(0.05f);
        s->SetPitch(0.8f + 0.02f * static_cast<float>(i));
        s->Play();
    }
    // Ten untimed frames, so that first-frame work stays out of the measurements.
    for (int i = 0; i < 10; ++i) engine::Engine::Frame(kFrame);
}

// Not reset by BuildWorld, so the first Swap after a rebuild comes anywhere from 1 to 30 frames
// in.
int g_frame = 0;
void OneFrame() {
    if (++g_frame % 30 == 0)
        for (auto* a : g_animators) a->SetTrigger("Swap");
    engine::Engine::Frame(kFrame);
}

void BM_AnimAudioFrame(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) OneFrame();
}
BENCHMARK(BM_AnimAudioFrame)->Unit(benchmark::kMicrosecond);

// Runs no whole frame and raises no Swap, so the timed loop asks for no cross-fade.
void BM_AnimatorsOnly(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) engine::Animator::UpdateAll();
}
BENCHMARK(BM_AnimatorsOnly)->Unit(benchmark::kMicrosecond);

void BM_MixOneFrame(benchmark::State& state) {
    BuildWorld();
    for (auto _ : state) engine::Audio::Advance(kFrame);
}
BENCHMARK(BM_MixOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    BuildWorld();
    const long long eventsBefore = g_events;
    // 31 batches of 120 frames make 3720 frames, or 62 game seconds; each batch holds exactly four
    // swaps, which keeps the batches comparable.
    const double frameNs = bench::MedianNsPerCall(31, 120, OneFrame);
    // The world must really be doing the work it claims.
    Require(g_events > eventsBefore, "no animation events fired");
    int playing = 0;
    for (auto* s : engine::FindObjectsOfType<engine::AudioSource>()) playing += s->isPlaying() ? 1 : 0;
    Require(playing == kSources, "not every source is playing");
    Require(engine::Audio::mixer().voiceCount() >= static_cast<size_t>(kSources), "mixer has lost voices");
    bench::ReportFigure("anim_audio.frame_ms", frameNs / 1e6, 0.3, "ms");
    std::printf("events fired: %lld, sources playing: %d\n", g_events - eventsBefore, playing);
    engine::Engine::ResetWorld();
    engine::Audio::Shutdown();
    return 0;
}
