// The page's runner: the same window frames as the desktop (sdl/sdl_platform.h), run by the
// browser's frame loop instead of our own. A frame never blocks: the browser calls the next one.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>

#include "engine/platform/platform.h"
#include "engine/platform/sdl/sdl_platform.h"

namespace engine::web {
namespace {

struct Loop {
    platform::RunOptions options;
    std::unique_ptr<sdl::WindowSession> session;
    int frame = 0;
    bool hidden = false;
};

Loop& TheLoop() {
    static Loop loop;
    return loop;
}

void End() {
    Loop& l = TheLoop();
    emscripten_cancel_main_loop();
    const int code = l.session->code();
    l.session.reset();
    if (l.options.finished) l.options.finished(code);
}

void Step() {
    Loop& l = TheLoop();
    if (!l.session) return;
    ++l.frame;
    if (!l.session->Frame(l.frame) || (l.options.frames >= 0 && l.frame >= l.options.frames)) End();
}

// A hidden tab is the application in the background: a pause, frames without drawing, and four
// of them a second on the browser's timers (it gives a hidden tab no animation frames).
EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    Loop& l = TheLoop();
    if (!l.session || l.hidden == static_cast<bool>(e->hidden)) return EM_FALSE;
    l.hidden = e->hidden;
    l.session->SetBackground(l.hidden);
    if (l.hidden)
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 250);
    else
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    return EM_FALSE;
}

int RunInPage(const platform::RunOptions& o) {
    Loop& l = TheLoop();
    l.options = o;
    // The window is the page's viewport in CSS pixels; the canvas holds devicePixelRatio times
    // as many, and follows the viewport as it resizes or turns.
    l.options.windowWidth = EM_ASM_INT({ return window.innerWidth; });
    l.options.windowHeight = EM_ASM_INT({ return window.innerHeight; });
    l.session = sdl::WindowSession::Open(l.options);
    if (!l.session) return 1;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
    emscripten_set_main_loop(Step, 0, 0);
    return platform::kRunGoesOn;
}

[[maybe_unused]] const bool installed = [] {
    platform::SetWindowedRunner(RunInPage);
    return true;
}();

}  // namespace
}  // namespace engine::web
