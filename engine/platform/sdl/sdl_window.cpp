#include "engine/platform/sdl/sdl_platform.h"
#include "engine/render/render_system.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/platform/sdl/presenter_choice.h"
#include "engine/platform/sdl/url_opener.h"
#include "engine/render/image_loader.h"

namespace engine::sdl {
namespace {

// The desktop's address opener: one per process, as there is one window.
platform::UrlOpener& Urls() {
    static platform::UrlOpener urls;
    return urls;
}

// The window's drawable pixels are the display; the game may render at a lower resolution.
void UpdateScreen(SDL_Window* window, Renderer& r) {
    r.FollowWindowSurface();
    const int w = r.width(), h = r.height();
    if (w != Screen::nativeWidth() || h != Screen::nativeHeight()) Screen::SetSize(w, h);
    ImageLoader::SetDensity(ImageLoader::DensityFor(Screen::width(), Screen::height()));
    (void)window;
}

// False only where a GPU is certainly absent: a Linux desktop with neither DRM device nodes nor
// NVIDIA's, where Mesa can only rasterise on the CPU. Elsewhere SDL is asked.
bool HasGpuDevice(const std::string& videoDriver) {
#ifdef __linux__
    if (videoDriver != "x11" && videoDriver != "wayland" && videoDriver != "kmsdrm") return true;
    std::error_code ec;
    if (std::filesystem::exists("/dev/dri", ec)) return true;
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec))
        if (e.path().filename().string().rfind("nvidia", 0) == 0) return true;
    return false;
#else
    (void)videoDriver;
    return true;
#endif
}

// The presenter for this window: the GPU renderer SDL makes for it when that is hardware, the
// software renderer copied to the window's surface otherwise (see ChoosePresenter).
std::unique_ptr<Renderer> CreatePresenter(SDL_Window* window, platform::Presenter asked) {
    WindowRendererFacts facts;
    const char* driver = SDL_GetCurrentVideoDriver();
    facts.videoDriver = driver ? driver : "";
    facts.gpuDevice = HasGpuDevice(facts.videoDriver);
    std::unique_ptr<Renderer> gpu;
    if (ShouldTryGpu(facts, asked)) {
        gpu = Renderer::CreateForWindow(window, true);
        if (gpu) {
            SDL_RendererInfo info{};
            facts.made = true;
            if (SDL_GetRendererInfo(gpu->sdl(), &info) == 0) {
                facts.rendererName = info.name ? info.name : "";
                facts.rendererFlags = info.flags;
            }
            if (facts.rendererName.rfind("opengl", 0) == 0) facts.glRenderer = CurrentGlRenderer();
        }
    }
    const PresenterDecision d = ChoosePresenter(facts, asked);
    if (d.presenter == platform::Presenter::Gpu && gpu) {
        Log::Info("Drawing with the " + gpu->backendName() + " renderer: " + d.reason);
        return gpu;
    }
    gpu.reset();
    // Unless told otherwise SDL backs a window surface with a texture of its own GPU renderer,
    // the very renderer this is there to avoid. Only drivers known to have a surface of their
    // own can do without it (in SDL 2, Wayland's and macOS's have none).
    static constexpr std::string_view kOwnSurface[] = {"x11", "windows", "dummy", "offscreen"};
    if (std::find(std::begin(kOwnSurface), std::end(kOwnSurface), facts.videoDriver) != std::end(kOwnSurface))
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (auto soft = Renderer::CreateForWindowSurface(window)) {
        Log::Info("Drawing in software into the window's surface: " + d.reason);
        return soft;
    }
    // No surface to draw into: the GPU renderer, whatever it costs, still shows the game.
    gpu = Renderer::CreateForWindow(window, true);
    if (gpu)
        Log::Warning("The window has no surface to draw into; drawing with the " + gpu->backendName() + " renderer");
    return gpu;
}

}  // namespace

std::string CurrentGlRenderer() {
    if (!SDL_GL_GetCurrentContext()) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* s = getString ? getString(kGlRenderer) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}

Vector2 WindowToScreen(Vector2 p, Vector2 win, Vector2 out) {
    const float kx = win.x > 0 ? out.x / win.x : 1, ky = win.y > 0 ? out.y / win.y : 1;
    return {p.x * kx, out.y - p.y * ky};
}

std::unique_ptr<Renderer> CreateHeadlessTarget(int width, int height) {
    auto r = Renderer::CreateHeadless(width, height);
    if (r) {
        Renderer::SetCurrent(r.get());
        Screen::SetSize(width, height);
    }
    return r;
}

WindowSession::WindowSession(const platform::RunOptions& o, SDL_Window* window, std::unique_ptr<Renderer> renderer)
    : o_(o), window_(window), renderer_(std::move(renderer)), last_(std::chrono::steady_clock::now()) {
    Renderer::SetCurrent(renderer_.get());
    UpdateScreen(window_, *renderer_);
}

std::unique_ptr<WindowSession> WindowSession::Open(const platform::RunOptions& o) {
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // A finger moves the mouse; real touch events are then ignored, so there is one pointer.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("No display: ") + SDL_GetError() + "; run with --headless");
        return nullptr;
    }
    SDL_Window* window =
        SDL_CreateWindow("Zelvint", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, o.windowWidth),
                         std::max(1, o.windowHeight), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        Log::Error(std::string("Cannot open the window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 160, 240);
    // Links and the support mail: xdg-open gets the address as one argument of its own (no shell
    // sees it); the browser or mail client then takes over. A missing opener, or one that finds
    // nothing to open the address with, is reported (the log and the game's notice say so).
    Application::SetOpenURLHandler([](const std::string& url) { Urls().Open(url); });
    auto renderer = CreatePresenter(window, o.presenter);
    if (!renderer) {
        Application::SetOpenURLHandler(nullptr);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    return std::unique_ptr<WindowSession>(new WindowSession(o, window, std::move(renderer)));
}

WindowSession::~WindowSession() {
    Engine::NotifyApplicationQuit();
    Renderer::SetCurrent(nullptr);
    renderer_.reset();
    Application::SetOpenURLHandler(nullptr);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowSession::SetBackground(bool background) { background_ = background; }

bool WindowSession::Frame(int frame) {
    Input::BeginFrame();
    SDL_Event e;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Vector2 win{static_cast<float>(ww), static_cast<float>(wh)};
    // Pointer positions are in the game's resolution, which may be below the window's.
    const Vector2 out{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    auto pointer = [&](int x, int y) {
        return WindowToScreen({static_cast<float>(x), static_cast<float>(y)}, win, out);
    };
    // One look at the system's queue a frame (every SDL_PollEvent looks again: on X11 a
    // system call or two each), then what it brought is taken one by one.
    SDL_PumpEvents();
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (e.type) {
            case SDL_QUIT: Application::Quit(); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) Input::PointerDown(pointer(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) Input::PointerUp(pointer(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION: Input::PointerMove(pointer(e.motion.x, e.motion.y)); break;
            case SDL_KEYDOWN:
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    Input::KeyDown(KeyCode::Escape);
                break;
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) Input::KeyUp(KeyCode::Escape);
                break;
            case SDL_APP_WILLENTERBACKGROUND: background_ = true; break;
            case SDL_APP_DIDENTERFOREGROUND: background_ = false; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; break;
                    case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
                    case SDL_WINDOWEVENT_SHOWN: hidden_ = false; break;
                    // Losing the focus is not going away: the player still sees the
                    // game (another window in front, an alt-tab), and its dialogs stay.
                    case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateScreen(window_, *renderer_); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
    // The background is a window nobody sees: minimised, hidden or the application sent
    // away. Decided once the frame's events are all in, so the hide and show SDL makes
    // while it sets up a renderer is no pause.
    const bool unseen = this->unseen();
    if (unseen != paused_) {
        paused_ = unseen;
        Engine::NotifyApplicationPause(paused_);
    }
    // A lost window still runs its frames (and so its pause callbacks) but less often.
    const auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    const bool drawing = RenderSystem::enabled();
    if (unseen) RenderSystem::SetEnabled(false);
    const bool ok = platform::RunFrameGuarded(frame, [&] {
        if (o_.beforeFrame) o_.beforeFrame();
        Urls().Poll(Time::realtimeSinceStartupAsDouble());
        Engine::Frame(std::clamp(dt, 0.0f, 1.0f));
        if (unseen) RenderSystem::SetEnabled(drawing);
        for (const auto& [f, path] : o_.screenshots)
            if (f == frame && !renderer_->SavePNG(path)) code_ = 1;
        if (o_.afterFrame) o_.afterFrame(frame);
    });
    if (!ok) {
        if (unseen) RenderSystem::SetEnabled(drawing);
        code_ = platform::kExitUncaughtException;
        return false;
    }
    if (!unseen) renderer_->Present();
    return !Application::quitRequested();
}

}  // namespace engine::sdl
