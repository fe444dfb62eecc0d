#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/core/application.h"
#include "engine/platform/sdl/sdl_platform.h"

namespace engine::sdl {
namespace {

[[maybe_unused]] const bool installed = [] {
    platform::SetWindowedRunner([](const platform::RunOptions& o) { return engine::sdl::RunWindowed(o); });
    return true;
}();

}  // namespace

int RunWindowed(const platform::RunOptions& o) {
    auto session = WindowSession::Open(o);
    if (!session) return 1;
    // Nobody looks at a minimized or hidden window, nor at the application in the background:
    // its frames run logic only, draw and present nothing, and the loop sleeps in the event queue
    // (any event wakes it at once) for a quarter of a second between them. SDL waits in the
    // system's event queue only where the video driver can; elsewhere its wait polls every
    // millisecond, dearer than sleeping the whole time.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver ? driver : "";
    const bool waitsForEvents = driverName != "dummy" && driverName != "offscreen" && driverName != "evdev";
    for (int frame = 1; o.frames < 0 || frame <= o.frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        if (!session->Frame(frame)) break;
        const bool unseen = session->unseen();
        const int fps = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
        const float budget = unseen ? 0.25f : 1.0f / static_cast<float>(fps);
        const float spent = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        if (spent < budget) {
            if (unseen && waitsForEvents)
                SDL_WaitEventTimeout(nullptr, static_cast<int>((budget - spent) * 1000.0f) + 1);
            else
                std::this_thread::sleep_for(std::chrono::duration<float>(budget - spent));
        }
    }
    const int code = session->code();
    session.reset();
    return code;
}

}  // namespace engine::sdl
