// The SDL backend: a resizable portrait window, the mouse and the first finger as one primary
// pointer, Escape and the Android back key as the back key, and minimising or losing focus
// reported as a pause. The window shows its frames through the GPU renderer when SDL's is
// hardware, and otherwise through the game's software renderer copied to the window's surface
// (presenter_choice.h; RunOptions::presenter overrides the choice).
//
// Linking the engine installs RunWindowed as platform::RunWindowed, so app code calls that (and
// platform::CaptureScreenshot for the frame capture). Headless runs need nothing: the render
// system draws into a software surface of the screen's size when Application::platform() is
// Headless (or into a target made here, for tools that want their own).
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

namespace engine::sdl {

// Opens the window (options.windowWidth × windowHeight) and runs frames until quit or
// options.frames; --screenshot frames are captured before they are shown. Returns the exit code.
// The desktop's loop; the page runs the same frames on the browser's (engine/platform/web).
int RunWindowed(const platform::RunOptions& options);

// The window, its presenter and one frame at a time: the events, the engine frame, the
// screenshots asked for and the picture shown. Whoever owns it decides when the next frame runs.
class WindowSession {
public:
    // Null, with the log saying why, when there is no display, window or presenter.
    static std::unique_ptr<WindowSession> Open(const platform::RunOptions& options);
    // Tells every behaviour the application quits, then closes the window.
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Runs frame number `frame` (from 1); false once the game asked to quit.
    bool Frame(int frame);
    // Nobody sees the frames: they run logic only and draw nothing.
    bool unseen() const { return minimized_ || hidden_ || background_; }
    // The application went to the background (or came back): a pause, and no drawing.
    void SetBackground(bool background);
    // 1 once a screenshot could not be written, kExitUncaughtException once an exception escaped
    // a frame (Frame then returned false), else 0.
    int code() const { return code_; }
    SDL_Window* window() const { return window_; }
    Renderer& renderer() const { return *renderer_; }

private:
    WindowSession(const platform::RunOptions& options, SDL_Window* window, std::unique_ptr<Renderer> renderer);

    platform::RunOptions o_;
    SDL_Window* window_;
    std::unique_ptr<Renderer> renderer_;
    std::chrono::steady_clock::time_point last_;
    bool paused_ = false, minimized_ = false, hidden_ = false, background_ = false;
    int code_ = 0;
};

// A software render target of the given size, made current for the render system.
std::unique_ptr<Renderer> CreateHeadlessTarget(int width, int height);

// The GL_RENDERER string of the current GL context (the one SDL's OpenGL renderers make), or
// empty when there is none.
std::string CurrentGlRenderer();

// Maps a window point (top-left origin, window units) to screen pixels (bottom-left origin).
Vector2 WindowToScreen(Vector2 window, Vector2 windowSize, Vector2 outputSize);

}  // namespace engine::sdl
