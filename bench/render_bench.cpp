// A typical stage screen drawn by the software renderer: a tiled background, 150 sprites of
// about 80 x 80 pixels (two thirds of them rotated, turning every frame) and 20 labels in the
// four languages, at 750 x 1334. Reports the 95th percentile of the frame's drawing time.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/bench_figures.h"
#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/platform/sdl/presenter_choice.h"
#include "engine/platform/sdl/sdl_platform.h"
#include "engine/render/camera.h"
#include "engine/render/image_loader.h"
#include "engine/render/internal/render_internal.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

using namespace engine;

namespace {

const char* kSpriteSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80">)"
    R"(<path d="M6 60 C6 22 26 4 40 4 C54 4 74 22 74 60 Z" fill="#E8553D" stroke="#5A2A1A" stroke-width="4"/>)"
    R"(<circle cx="28" cy="30" r="7" fill="#fff"/><circle cx="52" cy="24" r="5" fill="#fff"/>)"
    R"(<rect x="28" y="58" width="24" height="18" rx="6" fill="#F6E7C8" stroke="#5A2A1A" stroke-width="4"/></svg>)";
const char* kTileSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100" fill="#FBF3E4"/>)"
    R"(<circle cx="25" cy="25" r="6" fill="#F6E7C8"/></svg>)";

struct Stage {
    std::vector<SpriteRenderer*> sprites;
};

Stage Build() {
    Stage st;
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 6.67f;
    cam->backgroundColor = Color(0.98f, 0.95f, 0.89f);

    auto tile = Sprite::Create(ImageLoader::RasterizeSvg(kTileSvg, 1, "tile"), {0, 0, 100, 100}, {0.5f, 0.5f});
    auto bg = GameObject::Create("Background")->AddComponent<SpriteRenderer>();
    bg->sprite = tile;
    bg->drawMode = SpriteDrawMode::Tiled;
    bg->size = {7.5f, 13.34f};
    bg->sortingOrder = -10;

    auto capTex = ImageLoader::RasterizeSvg(kSpriteSvg, 1, "cap");
    auto cap = Sprite::Create(capTex, {0, 0, 80, 80}, {0.5f, 0.5f});
    for (int i = 0; i < 150; ++i) {
        auto* s = GameObject::Create(std::string("S").append(std::to_string(i)))->AddComponent<SpriteRenderer>();
        s->sprite = cap;
        s->transform()->SetPosition({-3.4f + (i % 10) * 0.75f, -6.0f + (i / 10) * 0.85f, 0});
        st.sprites.push_back(s);
    }

    GameObject* canvasObj = GameObject::Create("Canvas", nullptr, true);
    canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<CanvasScaler>();
    auto font = Resources::Load<Font>("Fonts/KTEGAKI");
    auto sc = Resources::Load<Font>("Fonts/DFPYuanW7-GB");
    auto tc = Resources::Load<Font>("Fonts/DFPGHaoTaiWangBeiW4");
    const char* texts[4] = {"ステージ 12 クリア！", "Stage <color=#F26B38ff>12</color> clear", "第12关 通关！",
                            "第12關 過關！"};
    for (int i = 0; i < 20; ++i) {
        GameObject* go =
            GameObject::Create(std::string("Label").append(std::to_string(i)), canvasObj->transform(), true);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->sizeDelta = {340, 60};
        rt->anchoredPosition = {i % 2 ? 180.0f : -180.0f, 600.0f - (i / 2) * 120.0f};
        auto* t = go->AddComponent<Text>();
        t->text = texts[i % 4];
        t->font = i % 4 == 2 ? sc : i % 4 == 3 ? tc : font;
        t->fontSize = 36;
        t->alignment = TextAnchor::MiddleCenter;
    }
    return st;
}

}  // namespace

int main() {
    Log::SetQuiet(true);
    const auto dir = std::filesystem::temp_directory_path() / ("zelvint_render_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Scenes");
    std::ofstream(dir / "Scenes/Bench.json") << R"({"objects": []})";
    Resources::SetRoots({dir, ZELVINT_RESOURCE_DIR});
    SceneManager::LoadSceneImmediate("Bench");
    Screen::SetSize(750, 1334);
    ImageLoader::SetDensity(1);
    auto renderer = Renderer::CreateHeadless(750, 1334);
    Stage st = Build();

    // The figure is the drawing thread's own CPU time: on a busy machine wall time also counts the
    // time other processes held the core. Wall time is printed beside it.
    auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    std::vector<double> cpu, wall;
    const int frames = 400;
    for (int f = 0; f < frames + 20; ++f) {
        for (size_t i = 0; i < st.sprites.size(); ++i)
            if (i % 3 != 0)
                st.sprites[i]->transform()->SetLocalEulerAngles({0, 0, static_cast<float>((f * 3 + i * 37) % 360)});
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMs();
        RenderSystem::RenderFrame();
        const double c = cpuMs() - c0;
        const double d = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (f >= 20) {  // the first frames rasterise glyphs and upload textures
            cpu.push_back(c);
            wall.push_back(d);
        }
    }
    renderer->SavePNG(
        (std::filesystem::temp_directory_path() / ("zelvint_stage_frame_" + std::to_string(::getpid()) + ".png"))
            .string());
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    auto pct = [](const std::vector<double>& v, double q) {
        return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
    };
    std::printf("software stage frame over %d frames: cpu p50 %.2f p95 %.2f ms, wall p50 %.2f p95 %.2f ms\n", frames,
                pct(cpu, 0.5), pct(cpu, 0.95), pct(wall, 0.5), pct(wall, 0.95));
    bench::ReportFigure("render.software_stage_frame_p95_ms", pct(cpu, 0.95), 8.0, "ms", "lower");

    // The same stage on a 2160 x 3840 display at the lowered rate 0.64 (the second slow play's
    // step) and at the full rate: the lowered frame is drawn at its own size and scaled up, so it
    // costs about its share of the pixels plus the scaling.
    {
        Screen::SetSize(2160, 3840);
        auto big = Renderer::CreateHeadless(2160, 3840);
        auto setRate = [](float rate) {
            Screen::SetResolution(static_cast<int>(2160 * rate), static_cast<int>(3840 * rate), false);
        };
        auto frameCpuMs = [&](int f) {
            for (size_t i = 0; i < st.sprites.size(); ++i)
                if (i % 3 != 0)
                    st.sprites[i]->transform()->SetLocalEulerAngles({0, 0, static_cast<float>((f * 3 + i * 37) % 360)});
            const double c0 = cpuMs();
            RenderSystem::RenderFrame();
            big->ReadPixel(0, 0);  // the frame is finished, nothing left waiting
            return cpuMs() - c0;
        };
        // The two rates take turns in runs of frames, so a change in the machine's load falls on
        // both; the first frame of a run (a new target, uploads) is not counted.
        auto bothRates = [&](double& full, double& lowered) {
            std::vector<double> at1, atLow;
            for (int run = 0; run < 14; ++run) {
                const bool low = run % 2 == 1;
                setRate(low ? 0.64f : 1.0f);
                for (int f = 0; f < 11; ++f) {
                    const double ms = frameCpuMs(run * 11 + f);
                    if (f > 0) (low ? atLow : at1).push_back(ms);
                }
            }
            std::sort(at1.begin(), at1.end());
            std::sort(atLow.begin(), atLow.end());
            full = pct(at1, 0.5);
            lowered = pct(atLow, 0.5);
        };
        auto frameMs = [&](float rate) {
            setRate(rate);
            std::vector<double> v;
            for (int f = 0; f < 40; ++f) {
                const double ms = frameCpuMs(f);
                if (f >= 5) v.push_back(ms);
            }
            std::sort(v.begin(), v.end());
            return pct(v, 0.5);
        };
        double full = 0, lowered = 0;
        bothRates(full, lowered);
        // For scale: the same frame on a display of the lowered size, nothing to scale up.
        Screen::SetSize(1382, 2457);
        auto small = Renderer::CreateHeadless(1382, 2457);
        std::swap(big, small);
        const double alone = frameMs(1.0f);
        std::swap(big, small);
        small.reset();
        Renderer::SetCurrent(big.get());
        std::printf(
            "stage frame at 2160 x 3840, cpu p50: rate 1 %.2f ms, rate 0.64 %.2f ms (drawn at 1382 x 2457; that size "
            "alone %.2f ms)\n",
            full, lowered, alone);
        bench::ReportFigure("render.lowered_rate_frame_ratio", lowered / full, 0.55, "ratio", "lower");
        Screen::ResetResolution();
        Screen::SetSize(750, 1334);
        big.reset();
        RenderSystem::DropHeadlessTarget();
        Renderer::SetCurrent(renderer.get());
    }

    // A full-screen fade over the frame (one colour, as the fade's texture is): what a start's
    // first frames and every scene change pay on top of the scene. Beside it, the same quad
    // sampled pixel by pixel (the shortcuts off), for scale.
    {
        auto fade = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32);
        fade->SetPixels32(std::vector<Color32>(4, Color32{255, 255, 255, 255}));
        fade->Apply();
        const Vector2 corners[4] = {{0, 0}, {750, 0}, {750, 1334}, {0, 1334}};
        const Vector2 uvs[4] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
        auto fadeMs = [&](float alpha) {
            std::vector<double> v;
            for (int i = 0; i < 120; ++i) {
                const double c0 = cpuMs();
                renderer->DrawQuad(fade.get(), corners, uvs, Color(0, 0, 0, alpha));
                renderer->ReadPixel(0, 0);  // the quad is drawn, nothing left waiting
                v.push_back(cpuMs() - c0);
            }
            std::sort(v.begin(), v.end());
            return pct(v, 0.5);
        };
        const double half = fadeMs(0.5f), full = fadeMs(1.0f);
        render_internal::SoftFastPaths() = false;
        const double plainHalf = fadeMs(0.5f);
        render_internal::SoftFastPaths() = true;
        std::printf("full-screen fade quad, cpu p50: alpha 0.5 %.3f ms, alpha 1 %.3f ms (sampled per pixel: %.3f ms)\n",
                    half, full, plainHalf);
        bench::ReportFigure("render.fade_quad_ms", half, 0.5, "ms", "lower");

        // A dialog's dim over the frame: a full-screen translucent rectangle in the dialogs'
        // colour (#3B2F2F9E), by our row kernel; SDL's own blended fill beside it.
        auto dimMs = [&] {
            std::vector<double> v;
            for (int i = 0; i < 120; ++i) {
                const double c0 = cpuMs();
                renderer->FillRect({0, 0, 750, 1334},
                                   Color(0x3B / 255.0f, 0x2F / 255.0f, 0x2F / 255.0f, 0x9E / 255.0f));
                renderer->ReadPixel(0, 0);
                v.push_back(cpuMs() - c0);
            }
            std::sort(v.begin(), v.end());
            return pct(v, 0.5);
        };
        const double dim = dimMs();
        render_internal::SoftFastPaths() = false;
        const double sdlDim = dimMs();
        render_internal::SoftFastPaths() = true;
        std::printf("full-screen dialog dim, cpu p50: %.3f ms (SDL's blended fill: %.3f ms)\n", dim, sdlDim);
        bench::ReportFigure("render.dim_frame_ms", dim, 0.3, "ms", "lower");
    }

    // The same frame through an accelerated renderer, where the machine has one. An OpenGL
    // renderer that rasterises on the CPU (llvmpipe) is not one: a window never presents with it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 750, 1334, SDL_WINDOW_HIDDEN);
        std::unique_ptr<Renderer> gpu = w ? Renderer::CreateForWindow(w, false) : nullptr;
        const std::string gl = gpu ? sdl::CurrentGlRenderer() : "";
        if (gpu && sdl::IsSoftwareGlRenderer(gl)) {
            std::printf(
                "the accelerated renderer here is %s on %s, a rasteriser on the CPU; the GPU figure is not measured\n",
                gpu->backendName().c_str(), gl.c_str());
        } else if (gpu && !gpu->isSoftware()) {
            Renderer::SetCurrent(gpu.get());
            std::vector<double> g;
            for (int f = 0; f < 220; ++f) {
                const auto t0 = std::chrono::steady_clock::now();
                RenderSystem::RenderFrame();
                gpu->ReadPixel(0, 0);  // waits for the GPU to finish the frame
                const double d =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                if (f >= 20) g.push_back(d);
            }
            std::sort(g.begin(), g.end());
            bench::ReportFigure("render.gpu_stage_frame_p95_ms", g[static_cast<size_t>(g.size() * 0.95)], 8.0, "ms",
                                "lower");
        } else {
            std::printf("no accelerated renderer here; the GPU figure is not measured\n");
        }
        gpu.reset();
        if (w) SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    Engine::ResetWorld();
    std::filesystem::remove_all(dir);
    return 0;
}
