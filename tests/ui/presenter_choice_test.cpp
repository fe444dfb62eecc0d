// Which presenter a window gets from what SDL reports, and the software presenter itself on
// SDL's dummy video driver: the frame reaches the window's own surface, follows a resize, and
// pointer positions land on the game's pixels of the new size.
#include <SDL.h>

#include "engine/platform/sdl/presenter_choice.h"
#include "engine/platform/sdl/sdl_platform.h"
#include "engine/render/camera.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;
using platform::Presenter;

namespace {

// Checks how a presenter is picked and that the software one works in a running window. The first
// tests feed made-up renderer facts to the choice functions, so they need no display: ShouldTryGpu
// says whether to make a GPU renderer, ChoosePresenter judges what came of it, and ParsePresenter
// reads a choice from text. The last test runs the real window loop, whose afterFrame callback
// both samples the window's surface and pushes input; the samples are judged once the loop has
// ended.
constexpr uint32_t kGpuFlags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE;

// Leaves gpuDevice at its default; the test that needs it false sets it on the returned value.
sdl::WindowRendererFacts Facts(const char* driver, bool made, const char* name, uint32_t flags, const char* gl) {
    sdl::WindowRendererFacts f;
    f.videoDriver = driver;
    f.made = made;
    f.rendererName = name;
    f.rendererFlags = flags;
    f.glRenderer = gl;
    return f;
}

struct ChoiceCase {
    const char* what;
    sdl::WindowRendererFacts facts;
    // Auto leaves the choice to the facts. Gpu is granted even on llvmpipe, but still ends as
    // Software when made is false.
    Presenter asked;
    Presenter expected;
};

}  // namespace

TEST(PresenterChoiceTest, GpuOnlyWhenItIsHardwareOrAskedFor) {
    const ChoiceCase cases[] = {
        {"Mesa's llvmpipe under Xvfb", Facts("x11", true, "opengl", kGpuFlags, "llvmpipe (LLVM 15.0.6, 256 bits)"),
         Presenter::Auto, Presenter::Software},
        {"softpipe", Facts("x11", true, "opengl", kGpuFlags, "softpipe"), Presenter::Auto, Presenter::Software},
        {"zink over lavapipe",
         Facts("wayland", true, "opengles2", kGpuFlags, "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))"),
         Presenter::Auto, Presenter::Software},
        {"classic swrast", Facts("x11", true, "opengl", kGpuFlags, "Software Rasterizer"), Presenter::Auto,
         Presenter::Software},
        {"SwiftShader", Facts("x11", true, "opengles2", kGpuFlags, "Google SwiftShader"), Presenter::Auto,
         Presenter::Software},
        {"Windows without a GL driver", Facts("windows", true, "opengl", kGpuFlags, "GDI Generic"), Presenter::Auto,
         Presenter::Software},
        {"an Intel GPU", Facts("x11", true, "opengl", kGpuFlags, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"),
         Presenter::Auto, Presenter::Gpu},
        // Names LLVM (its shader compiler) but is a GPU.
        {"an AMD GPU",
         Facts("wayland", true, "opengl", kGpuFlags, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)"),
         Presenter::Auto, Presenter::Gpu},
        {"an NVIDIA GPU", Facts("x11", true, "opengl", kGpuFlags, "NVIDIA GeForce RTX 3060/PCIe/SSE2"), Presenter::Auto,
         Presenter::Gpu},
        {"Direct3D 11", Facts("windows", true, "direct3d11", kGpuFlags, ""), Presenter::Auto, Presenter::Gpu},
        {"Metal", Facts("cocoa", true, "metal", kGpuFlags, ""), Presenter::Auto, Presenter::Gpu},
        {"GL whose name could not be read", Facts("x11", true, "opengl", kGpuFlags, ""), Presenter::Auto,
         Presenter::Gpu},
        {"SDL's own software renderer", Facts("x11", true, "software", SDL_RENDERER_SOFTWARE, ""), Presenter::Auto,
         Presenter::Software},
        {"no GPU renderer at all", Facts("x11", false, "", 0, ""), Presenter::Auto, Presenter::Software},
        {"the dummy driver", Facts("dummy", false, "", 0, ""), Presenter::Auto, Presenter::Software},
        {"the offscreen driver", Facts("offscreen", true, "opengles2", kGpuFlags, "Mesa Intel(R) UHD Graphics 620"),
         Presenter::Auto, Presenter::Software},
        {"gpu asked for on llvmpipe", Facts("x11", true, "opengl", kGpuFlags, "llvmpipe (LLVM 15.0.6, 256 bits)"),
         Presenter::Gpu, Presenter::Gpu},
        {"gpu asked for, none made", Facts("x11", false, "", 0, ""), Presenter::Gpu, Presenter::Software},
        {"software asked for on a GPU", Facts("x11", true, "opengl", kGpuFlags, "NVIDIA GeForce RTX 3060/PCIe/SSE2"),
         Presenter::Software, Presenter::Software},
    };
    for (const auto& c : cases) {
        // Rows that ask for Auto or Gpu must all be worth a try, even those on the dummy and
        // offscreen drivers: it is ChoosePresenter that turns these down afterwards. Rows that ask
        // for Software are exempt, as no GPU renderer is wanted there.
        ASSERT_TRUE(sdl::ShouldTryGpu(c.facts, c.asked) || c.asked == Presenter::Software) << c.what;
        const sdl::PresenterDecision d = sdl::ChoosePresenter(c.facts, c.asked);
        EXPECT_EQ(d.presenter, c.expected) << c.what << ": " << d.reason;
        EXPECT_FALSE(d.reason.empty()) << c.what;
    }
}

TEST(PresenterChoiceTest, NoGpuDeviceMeansNoGpuRendererIsMadeUnlessAskedFor) {
    sdl::WindowRendererFacts none = Facts("x11", false, "", 0, "");
    none.gpuDevice = false;
    EXPECT_FALSE(sdl::ShouldTryGpu(none, Presenter::Auto));
    EXPECT_FALSE(sdl::ShouldTryGpu(none, Presenter::Software));
    EXPECT_EQ(sdl::ChoosePresenter(none, Presenter::Auto).presenter, Presenter::Software);
    // Asked for, it is tried all the same, and granted when SDL makes one.
    EXPECT_TRUE(sdl::ShouldTryGpu(none, Presenter::Gpu));
    // Auto would turn llvmpipe down, so this grant rests on the request alone, with gpuDevice
    // false as well.
    sdl::WindowRendererFacts made = Facts("x11", true, "opengl", kGpuFlags, "llvmpipe (LLVM 15.0.6, 256 bits)");
    made.gpuDevice = false;
    EXPECT_EQ(sdl::ChoosePresenter(made, Presenter::Gpu).presenter, Presenter::Gpu);
    EXPECT_EQ(sdl::ChoosePresenter(none, Presenter::Gpu).presenter, Presenter::Software);
}

TEST(PresenterChoiceTest, ParsesTheThreeNamesOnly) {
    // Case is ignored but the text must match in full, so "soft" and "gpu " with its trailing
    // space are refused; nullopt marks a refusal.
    const std::pair<const char*, std::optional<Presenter>> cases[] = {
        {"auto", Presenter::Auto}, {"gpu", Presenter::Gpu},  {"GPU", Presenter::Gpu}, {"Software", Presenter::Software},
        {"", std::nullopt},        {"opengl", std::nullopt}, {"soft", std::nullopt},  {"gpu ", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        Presenter p = Presenter::Gpu;
        const bool ok = sdl::ParsePresenter(text, p);
        EXPECT_EQ(ok, expected.has_value()) << '"' << text << '"';
        if (expected) {
            EXPECT_EQ(p, *expected) << '"' << text << '"';
        }
    }
}

TEST_F(UiTest, SoftwarePresenterShowsTheFrameInTheWindowAndFollowsAResize) {
    SDL_SetHint("SDL_VIDEODRIVER", "dummy");
    // Only a probe for the skip: video is shut down again so that RunWindowed starts it afresh.
    if (SDL_VideoInit("dummy") != 0) GTEST_SKIP() << "no dummy video driver: " << SDL_GetError();
    SDL_VideoQuit();
    auto* cam = NewObject("Cam")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0.2f, 0.4f, 0.6f, 1);
    Canvas* c = MakeCanvas("C");
    // The button's bottom-left quarter of the reference screen.
    Button* b = MakeButton("B", c, {375, 667}, {-187.5f, -333.5f});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });

    struct Seen {
        int surfaceW = 0, surfaceH = 0, rendererW = 0, rendererH = 0;
        // Packed as 0xRRGGBB, whatever the pixel format of the surface.
        uint32_t centre = 0;
    };
    std::vector<Seen> seen;
    platform::RunOptions o;
    o.frames = 8;
    o.windowWidth = 200;
    o.windowHeight = 356;
    o.presenter = Presenter::Software;
    o.afterFrame = [&](int frame) {
        SDL_Window* w = SDL_GetWindowFromID(1);
        // SDL numbers windows from 1, so the IDs up to 15 are tried until one belongs to a window.
        for (Uint32 id = 1; !w && id < 16; ++id) w = SDL_GetWindowFromID(id);
        // A failed ASSERT leaves only this lambda, not the test, and the loop runs on. That frame
        // then adds no entry, so the check of seen.size() after the run stops the test before it
        // indexes too far.
        ASSERT_NE(w, nullptr);
        // Fetched anew on each frame, because a resize makes the earlier surface invalid.
        SDL_Surface* s = SDL_GetWindowSurface(w);
        ASSERT_NE(s, nullptr);
        Seen now{s->w, s->h, Renderer::Current()->width(), Renderer::Current()->height(), 0};
        // What the last Present put there (frame 1 has presented nothing yet).
        SDL_Color px{};
        // The pitch is in bytes, so a quarter of it is the row length in 32-bit pixels: at 200 by
        // 356 with a pitch of 800 the index is 178 * 200 + 100 = 35700. The button ends at the
        // middle of the screen and column w / 2 starts there, so this pixel shows the camera's
        // background.
        const uint32_t raw = static_cast<const uint32_t*>(s->pixels)[(s->h / 2) * (s->pitch / 4) + s->w / 2];
        SDL_GetRGB(raw, s->format, &px.r, &px.g, &px.b);
        now.centre = (uint32_t{px.r} << 16) | (uint32_t{px.g} << 8) | px.b;
        seen.push_back(now);
        SDL_Event e{};
        if (frame == 3) SDL_SetWindowSize(w, 300, 400);
        // A press in the bottom-left of the resized window is on the button.
        if (frame == 5 || frame == 6) {
            // Press and release go out on separate frames, after the resize of frame 3. SDL counts
            // y from the top, so 350 of 400 is 50 above the bottom edge.
            e.type = frame == 5 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 60;
            e.button.y = 350;
            SDL_PushEvent(&e);
        }
    };
    ASSERT_EQ(sdl::RunWindowed(o), 0);
    ASSERT_EQ(seen.size(), 8u);
    // Frames count from 1, so seen[1] is frame 2, the first with a presented picture to read, and
    // seen[7] is frame 8, well after the resize.
    EXPECT_EQ(seen[1].surfaceW, 200);
    EXPECT_EQ(seen[1].surfaceH, 356);
    EXPECT_EQ(seen[1].rendererW, 200);
    EXPECT_EQ(seen[1].rendererH, 356);
    // The camera's colour, copied from the game's own surface into the window's.
    const SDL_Color bg = {51, 102, 153, 255};
    // The camera's 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153, packed here as 0x336699 to
    // match Seen::centre.
    const uint32_t expected = (uint32_t{bg.r} << 16) | (uint32_t{bg.g} << 8) | bg.b;
    EXPECT_EQ(seen[1].centre, expected);
    EXPECT_EQ(seen[7].surfaceW, 300);
    EXPECT_EQ(seen[7].surfaceH, 400);
    EXPECT_EQ(seen[7].rendererW, 300);
    EXPECT_EQ(seen[7].rendererH, 400);
    EXPECT_EQ(Screen::nativeWidth(), 300);
    EXPECT_EQ(Screen::nativeHeight(), 400);
    EXPECT_EQ(seen[7].centre, expected);
    EXPECT_EQ(clicks, 1);
}
