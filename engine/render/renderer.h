// The drawing backend: one code path over SDL_Renderer, with the GPU renderer of a window or
// the software renderer drawing into a surface (headless runs, tests, benchmarks, and windows
// whose frame is copied to the window's surface).
//
// Everything is drawn as textured, tinted triangles (SDL_RenderGeometry) in pixel coordinates,
// y down, origin at the top left of the target. Consecutive draws with the same texture and
// blend mode are batched into one call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;
struct SDL_Rect;
struct SDL_FRect;

namespace engine {

enum class BlendMode { Alpha = 0, Additive = 1, Multiply = 2, Opaque = 3 };

struct DrawVertex {
    Vector2 position;  // pixels
    Color32 color;
    Vector2 uv;
};

struct RendererStats {
    int drawCalls = 0;
    int triangles = 0;
};

class Renderer {
public:
    // The window's GPU renderer (SDL's accelerated one), or null when SDL has none for it.
    static std::unique_ptr<Renderer> CreateForWindow(SDL_Window* window, bool vsync);
    // The software renderer into the window's own surface (or, where that has another pixel
    // layout, into a surface of its size that Present converts): the same pixels as a headless
    // frame.
    static std::unique_ptr<Renderer> CreateForWindowSurface(SDL_Window* window);
    // A software renderer over a surface of the given size (no window, no video driver needed).
    static std::unique_ptr<Renderer> CreateHeadless(int width, int height);
    // Has another thread allocate and fault in the pixels of a headless target of this size (a
    // 750 x 1334 screen is 4 MB, a thousand fresh pages) while the game loads; the first
    // headless target of that size takes them.
    static void PrepareHeadlessPixels(int width, int height);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The renderer the components draw with (the most recently created live one unless set).
    static Renderer* Current();
    static void SetCurrent(Renderer* r);

    int width() const;  // output size in pixels
    int height() const;
    bool isSoftware() const { return software_; }
    bool isHeadless() const { return target_ != nullptr && window_ == nullptr; }
    // Draws into its own surface and copies it to a window (CreateForWindowSurface).
    bool presentsToWindowSurface() const { return target_ != nullptr && window_ != nullptr; }
    const std::string& backendName() const { return backend_; }
    uint64_t id() const { return id_; }
    RendererStats stats() const { return stats_; }

    // Headless only: a new size for the target surface (contents are lost).
    bool ResizeHeadless(int width, int height);
    // CreateForWindowSurface only: the target takes the window surface's size (after a resize).
    bool FollowWindowSurface();

    void BeginFrame(Color clear);
    void Clear(Color c);
    // A quad with corners in order top-left, top-right, bottom-right, bottom-left (any rotation).
    void DrawQuad(const Texture2D* texture, const Vector2 corners[4], const Vector2 uvs[4], Color tint,
                  BlendMode blend = BlendMode::Alpha);
    void FillQuad(const Vector2 corners[4], Color color, BlendMode blend = BlendMode::Alpha);
    void FillRect(const Rect& r, Color color);
    void DrawTriangles(const Texture2D* texture, std::span<const DrawVertex> vertices, std::span<const int> indices,
                       BlendMode blend = BlendMode::Alpha);
    // A line of the given width in pixels, square ends.
    void DrawLine(Vector2 a, Vector2 b, float width, Color color);
    void DrawPolyline(std::span<const Vector2> points, float width, Color startColor, Color endColor,
                      bool loop = false);

    // Clipping to a pixel rectangle; nests by intersection.
    void PushClip(const Rect& r);
    void PopClip();

    void Flush();
    // Covers this whole target with `frame`'s finished picture, scaled to fit: the frame of a
    // lowered resolution, drawn at its own size by a software renderer (CreateHeadless).
    bool DrawScaledFrame(Renderer& frame);
    // Shows the frame (windows); headless targets keep it in the surface.
    void Present();

    // Reads the drawn frame (RGBA32, caller frees). Call before Present in a window.
    SDL_Surface* ReadPixels();
    Color32 ReadPixel(int x, int y);
    bool SavePNG(const std::string& path);

    SDL_Renderer* sdl() const { return renderer_; }
    // Uploads (or refreshes) the renderer's copy of a texture.
    struct SDL_Texture* TextureOf(const Texture2D& texture);

private:
    Renderer() = default;
    void Init();
    void ApplyClip();
    void Submit(const Texture2D* texture, BlendMode blend);
    bool BlitQuad(const Texture2D& texture, const Vector2 corners[4], const Vector2 uvs[4], Color32 c, BlendMode blend);
    bool RasterQuad(const Texture2D& texture, const Vector2 corners[4], const Vector2 uvs[4], Color32 c,
                    BlendMode blend);
    bool SoftBlit(const Texture2D& texture, const SDL_Rect& src, int dx, int dy, Color32 c, BlendMode blend);
    // A translucent upright fill on the software target, as SDL's blended fill would draw it.
    bool SoftBlendFill(const SDL_FRect& r, Color32 c);
    // The software target's pixel rectangle SDL's clip allows (x0, y0 inclusive, x1, y1 exclusive).
    void SoftClip(int& x0, int& y0, int& x1, int& y1) const;
    // Fills what an opaque copy has not covered since the last Clear.
    void ResolveClear();
    void PresentToWindowSurface();
    // `owned`: the surface's pixels when they are ours to free with it.
    bool ReplaceTarget(SDL_Surface* s, void* owned = nullptr);
    // With a clear waiting: pixels [x0, x1) of row y are about to be drawn; those still waiting
    // get the clear now, except [keep0, keep1), which the draw replaces whatever they hold.
    void CoverRow(int y, int x0, int x1, int keep0, int keep1);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Surface* target_ = nullptr;
    void* ownedPixels_ = nullptr;  // target_'s pixels when we allocated them
    SDL_Surface* soft_ = nullptr;  // the surface the fast software paths draw into, if any
    bool software_ = false;
    std::string backend_;
    uint64_t id_ = 0;
    std::vector<Rect> clips_;
    RendererStats stats_;
    struct SDL_Texture* scaledFrame_ = nullptr;  // DrawScaledFrame's upload on a GPU renderer

    // On the software target a clear waits: opaque copies that come first (backgrounds, tiles)
    // cover rows without it, and only what is left is filled, when anything else draws.
    bool clearPending_ = false;
    uint32_t clearPixel_ = 0;
    std::vector<int> coveredX0_, coveredX1_;  // per row: the span already drawn (empty when x1 <= x0)
    std::vector<uint32_t> rowScratch_;

    // Current batch.
    const Texture2D* batchTexture_ = nullptr;
    BlendMode batchBlend_ = BlendMode::Alpha;
    std::vector<float> xy_;
    std::vector<Color32> colors_;
    std::vector<float> uv_;
    std::vector<int> indices_;
};

}  // namespace engine
