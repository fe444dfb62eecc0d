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

#include <memory>
#include <string>

#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

namespace engine::sdl {

// Opens the window (options.windowWidth × windowHeight) and runs frames until quit or
// options.frames; --screenshot frames are captured before they are shown. Returns the exit code.
int RunWindowed(const platform::RunOptions& options);

// A software render target of the given size, made current for the render system.
std::unique_ptr<Renderer> CreateHeadlessTarget(int width, int height);

// The GL_RENDERER string of the current GL context (the one SDL's OpenGL renderers make), or
// empty when there is none.
std::string CurrentGlRenderer();

// Maps a window point (top-left origin, window units) to screen pixels (bottom-left origin).
Vector2 WindowToScreen(Vector2 window, Vector2 windowSize, Vector2 outputSize);

}  // namespace engine::sdl
