/*
 * Runs the game without a window and holds the pieces shared with the windowed runner: its
 * installable hook, the exception guard, the coordinate conversion and the input script parser.
 * The headless loop sorts the scripted events by frame, feeds the due ones to Input, then runs the
 * hooks, the virtual clock, the engine frame and the screenshots inside the guard. It ends at the
 * frame limit, on a quit request or on an escaped exception, and the exit code tells how it went.
 */
#include <algorithm>
#include <memory>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"

namespace engine::platform {
namespace {
// A function-local static is built on first use, so a backend can install its runner from a static
// initialiser in another source file, whatever order those run in.
std::function<int(const RunOptions&)>& Windowed() {
    static std::function<int(const RunOptions&)> f;
    return f;
}
}  // namespace

bool CaptureScreenshot(const std::string& path) { return RenderSystem::CaptureFrame(path); }

void SetWindowedRunner(std::function<int(const RunOptions&)> fn) { Windowed() = std::move(fn); }
bool HasWindowedRunner() { return static_cast<bool>(Windowed()); }
int RunWindowed(const RunOptions& o) {
    // Calling an empty std::function would throw, so a missing backend becomes a logged error and
    // exit code 1.
    if (!Windowed()) {
        Log::Error("No window backend is available; run with --headless");
        return 1;
    }
    return Windowed()(o);
}

bool RunFrameGuarded(int frame, const std::function<void()>& work) {
    try {
        work();
        // Reached only when work ran to its end; a throw skips whatever work still had to do, such
        // as later hooks.
        return true;
    } catch (const std::exception& e) {
        Log::Error("Engine: frame " + std::to_string(frame) + " ended with an exception nothing caught (" + e.what() +
                   "); the game stops");
    } catch (...) {
        Log::Error("Engine: frame " + std::to_string(frame) +
                   " ended with an exception nothing caught (not a std::exception); the game stops");
    }
    return false;
}

Vector2 ReferenceToScreen(Vector2 p, int refW, int refH) {
    float sx = static_cast<float>(Screen::width()) / static_cast<float>(refW);
    float sy = static_cast<float>(Screen::height()) / static_cast<float>(refH);
    // Scales each axis and flips y. With a 750 × 1334 reference on a 1500 × 2668 screen, (75, 334)
    // becomes (150, 2000). The reference sizes must not be zero.
    return {p.x * sx, (static_cast<float>(refH) - p.y) * sy};
}

bool ParseInputScript(const std::string& text, std::vector<ScriptedInput>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the text.
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::string word;
        int frame;
        if (!(ls >> frame)) {
            std::string rest;
            // The failed read of a number cannot tell an empty line from a bad one, so the line is
            // read again as a word: nothing there means skip it, anything else is an error.
            std::istringstream blank(line);
            if (blank >> rest) {
                error = "input line " + std::to_string(lineNo) + ": expected a frame number";
                return false;
            }
            continue;
        }
        if (!(ls >> word)) {
            error = "input line " + std::to_string(lineNo) + ": expected down, move, up or back";
            return false;
        }
        ScriptedInput e;
        e.frame = frame;
        // The only event without coordinates; the other three must be followed by x and y.
        if (word == "back") {
            e.kind = ScriptedInput::Kind::Back;
        } else {
            if (word == "down")
                e.kind = ScriptedInput::Kind::Down;
            else if (word == "move")
                e.kind = ScriptedInput::Kind::Move;
            else if (word == "up")
                e.kind = ScriptedInput::Kind::Up;
            else {
                error = "input line " + std::to_string(lineNo) + ": unknown event \"" + word + "\"";
                return false;
            }
            if (!(ls >> e.position.x >> e.position.y)) {
                error = "input line " + std::to_string(lineNo) + ": expected x and y";
                return false;
            }
        }
        if (frame < 0) {
            error = "input line " + std::to_string(lineNo) + ": the frame must not be negative";
            return false;
        }
        // Events are appended and out is never cleared, so after an error it still holds those
        // from the lines before.
        out.push_back(e);
    }
    return true;
}

int RunHeadless(const RunOptions& o) {
    Screen::SetSize(o.width, o.height);
    // Virtual real-time clock: the run is the same every time.
    auto virtualTime = std::make_shared<double>(0.0);
    // The lambda shares ownership of the clock value, so the source stays valid if Time calls it
    // after this function has returned.
    Time::SetRealtimeSource([virtualTime] { return *virtualTime; });
    size_t nextInput = 0;
    std::vector<ScriptedInput> input = o.input;
    // The loop below walks the events once, in frame order. The sort must be stable so that a down
    // and an up on the same frame keep their script order.
    std::stable_sort(input.begin(), input.end(),
                     [](const ScriptedInput& a, const ScriptedInput& b) { return a.frame < b.frame; });
    int code = 0;
    const bool drawing = RenderSystem::enabled();
    for (int frame = 1; o.frames < 0 || frame <= o.frames; ++frame) {
        Input::BeginFrame();
        // Frames start at 1, and the comparison is not strict, so an event for frame 0 arrives in
        // frame 1 instead of blocking those behind it.
        while (nextInput < input.size() && input[nextInput].frame <= frame) {
            const ScriptedInput& e = input[nextInput++];
            // While the screen keeps the size set above, the scale is 1 and only y flips: on 1334
            // pixels of height, y 20 becomes 1314.
            Vector2 p = ReferenceToScreen(e.position, o.width, o.height);
            switch (e.kind) {
                case ScriptedInput::Kind::Down: Input::PointerDown(p); break;
                case ScriptedInput::Kind::Move: Input::PointerMove(p); break;
                case ScriptedInput::Kind::Up: Input::PointerUp(p); break;
                case ScriptedInput::Kind::Back: Input::KeyDown(KeyCode::Escape); break;
            }
        }
        // Decided before beforeFrame runs, so that the hook can still turn drawing on for this
        // frame.
        if (o.drawOnlyAskedFrames)
            RenderSystem::SetEnabled(std::any_of(o.screenshots.begin(), o.screenshots.end(),
                                                 [frame](const auto& shot) { return shot.first == frame; }));
        const bool ok = RunFrameGuarded(frame, [&] {
            if (o.beforeFrame) o.beforeFrame();
            *virtualTime += o.frameTime;
            // The clock has already advanced, so code in frame 1 sees one frameTime, not zero.
            Engine::Frame(o.frameTime);
            // A failed capture sets the exit code to 1 but does not stop the run.
            for (const auto& [f, path] : o.screenshots)
                if (f == frame && !CaptureScreenshot(path)) code = 1;
            if (o.afterFrame) o.afterFrame(frame);
        });
        if (!ok) {
            // Replaces a 1 left by an earlier failed screenshot.
            code = kExitUncaughtException;
            break;
        }
        // Checked after the frame's work, so the frame that asked to quit still gets its
        // screenshots and afterFrame.
        if (Application::quitRequested()) break;
    }
    // Drawing was switched frame by frame, so the setting found at the start is put back.
    if (o.drawOnlyAskedFrames) RenderSystem::SetEnabled(drawing);
    Engine::NotifyApplicationQuit();
    return code;
}

}  // namespace engine::platform
