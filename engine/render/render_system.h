// The frame's drawing: every camera's world renderers in sorting order, then the overlay passes
// (the interface's canvases), then OnGUI. Runs in the engine's render phase into
// Renderer::Current(); a headless run without a renderer gets one of the screen's size.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace engine {

class Camera;

// One thing to draw in the world, sorted with the sprites.
struct WorldDrawItem {
    int sortingLayer = 0;  // SortingLayer value
    int sortingOrder = 0;
    float z = 0;            // further (larger z) first at equal order
    uint64_t sequence = 0;  // creation order, last tie-break
    std::function<void(Renderer&)> draw;
};

class RenderSystem {
public:
    // Off: frames are not drawn (fast simulation runs, hidden windows); OnGUI still runs, with no
    // Renderer::Current(), for what it does besides drawing. On by default.
    static void SetEnabled(bool enabled);
    static bool enabled();

    // Draws one frame now (the render phase calls this).
    static void RenderFrame();

    // World renderers of other modules (particles) add their items for a camera.
    static int AddWorldCollector(std::function<void(const Camera&, std::vector<WorldDrawItem>&)> collector);
    static void RemoveWorldCollector(int id);
    // Screen passes after the world (the interface's canvases), in ascending order.
    static int AddOverlayPass(int order, std::function<void(Renderer&)> pass);
    static void RemoveOverlayPass(int id);

    // Something drawn last, over the whole screen and opaque (a full fade), says so before the
    // frame is drawn: while one of these answers true, the world is not drawn and the overlay
    // passes skip their drawing (frameCovered()), since nothing of it would show. The answer
    // must be certain: a cover that then is not drawn leaves the frame blank.
    static int AddScreenCover(std::function<bool()> coversScreen);
    static void RemoveScreenCover(int id);
    // True while the frame being drawn has such a cover.
    static bool frameCovered();

    // Mapping of a camera's world point to target pixels (y down).
    static Vector2 WorldToTarget(const Camera& cam, Vector2 world, const Renderer& target);
    // Screen pixels (bottom-left origin) to target pixels (top-left origin).
    static Vector2 ScreenToTarget(Vector2 screen, const Renderer& target);
    // Target pixels per screen pixel.
    static Vector2 TargetScale(const Renderer& target);

    // The headless renderer the system made for itself, if any (tests, capture).
    static Renderer* headlessTarget();
    // Makes (once) a software target of the screen's size and draws into it from then on.
    static Renderer* EnsureHeadlessTarget();
    static void DropHeadlessTarget();
    // Where a frame for `display` is drawn: the display itself at the display's resolution, or
    // a software target of the lowered resolution (Screen::width × height), kept between frames,
    // whose picture the frame's end scales up onto the display.
    static Renderer* FrameTarget(Renderer& display);

    // Writes the current frame as a PNG (drawing one first when nothing has drawn yet).
    static bool CaptureFrame(const std::string& path);
};

}  // namespace engine
