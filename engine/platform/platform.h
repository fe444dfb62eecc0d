// Running the game: options shared by the windowed and the headless runner, the screen capture,
// and the hook through which the SDL backend installs the windowed runner.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine::platform {

// One scripted input event; coordinates are pixels of the headless screen (750 × 1334 unless
// another size was asked for) with the origin at the top-left (as in a screenshot).
struct ScriptedInput {
    enum class Kind { Down, Move, Up, Back };
    int frame = 0;
    Kind kind = Kind::Down;
    Vector2 position{};
};

// How a window shows its frames: Auto picks at start (the GPU renderer when it is hardware, the
// game's own software renderer copied to the window otherwise); the others are what was asked
// for (--presenter, ZELVINT_PRESENTER).
enum class Presenter { Auto, Gpu, Software };

struct RunOptions {
    bool headless = false;
    Presenter presenter = Presenter::Auto;                 // windows only
    int frames = -1;                                       // -1: until quit
    float frameTime = 1.0f / 60.0f;                        // headless virtual frame time
    std::vector<ScriptedInput> input;                      // headless scripted input
    std::vector<std::pair<int, std::string>> screenshots;  // frame → PNG path
    int width = 750, height = 1334;                        // headless surface, in pixels
    int windowWidth = 375, windowHeight = 667;             // window size
    // Headless: only the screenshots' frames are drawn (beforeFrame may turn drawing on for others,
    // RenderSystem::SetEnabled); everything else of every frame runs as before.
    bool drawOnlyAskedFrames = false;
    std::function<void()> beforeFrame;          // per frame, before the engine frame
    std::function<void(int frame)> afterFrame;  // per frame, after the engine frame
    // Where the run outlives its runner (the page, on the browser's frames): called once with the
    // exit code when it ends. RunWindowed then returns kRunGoesOn at once.
    std::function<void(int code)> finished;
};

// What a runner returns when the run goes on after it returned, and ends in RunOptions::finished.
constexpr int kRunGoesOn = -1;

// Parses an input script ("<frame> down|move|up <x> <y>", "<frame> back", '#' comments).
// Returns false with a message naming the line on a bad line.
bool ParseInputScript(const std::string& text, std::vector<ScriptedInput>& out, std::string& error);

// Exit code of a run that ended because an exception escaped a frame.
constexpr int kExitUncaughtException = 70;

// One frame's work (the hooks and the engine frame) for the runners. Nothing below them catches,
// so an exception that escapes is logged here, once, with the frame number and what it was;
// false then tells the runner to stop and exit with kExitUncaughtException.
bool RunFrameGuarded(int frame, const std::function<void()>& work);

// The headless runner: same loop, virtual clock, scripted input. Returns the exit code.
int RunHeadless(const RunOptions& options);

// Draws the current frame into a PNG file (windowed and headless alike).
bool CaptureScreenshot(const std::string& path);
// Installed by the rendering backend: the windowed runner.
void SetWindowedRunner(std::function<int(const RunOptions&)> fn);
bool HasWindowedRunner();
int RunWindowed(const RunOptions& options);

// Converts a reference-screen point (top-left origin) to engine screen pixels (bottom-left).
Vector2 ReferenceToScreen(Vector2 p, int refWidth, int refHeight);

}  // namespace engine::platform
