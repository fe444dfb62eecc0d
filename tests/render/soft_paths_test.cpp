// The software target's shortcuts (own copies and blends, the deferred clear, upright and
// one-colour quads) must draw exactly what the plain paths through SDL draw, with the AVX2
// kernels and with the SSE2 ones alone (as on a machine without AVX2).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/render/internal/render_internal.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

// Random pixels where clear and solid texels are common, as in real pictures.
std::shared_ptr<Texture2D> Noise(int w, int h, uint32_t seed, TextureFormat format = TextureFormat::RGBA32) {
    // The seed is fixed, so each call with the same arguments gives the same pixels, and the two
    // draws that a test compares start from identical pictures.
    std::mt19937 rng(seed);
    auto t = std::make_shared<Texture2D>(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = rng();
            uint8_t a = static_cast<uint8_t>(v >> 24);
            if (v % 3 == 0) a = 255;
            // The order of these two tests matters: a value divisible by both 3 and 5 ends up
            // clear, not solid. With v = 30 the alpha goes from 0 to 255 and back to 0.
            if (v % 5 == 0) a = 0;
            t->SetPixel(x, y,
                        {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), a});
        }
    return t;
}

// One colour everywhere, so sampling inside the picture gives the same texel whatever the scale or
// filter.
std::shared_ptr<Texture2D> Solid(int w, int h, Color32 c) {
    auto t = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
    return t;
}

// Corners go round from x, y in the same order as kUV, so corner i takes texture coordinate i. A
// negative h is allowed and turns the quad upside down.
void Rect4(float x, float y, float w, float h, Vector2 out[4]) {
    out[0] = {x, y};
    out[1] = {x + w, y};
    out[2] = {x + w, y + h};
    out[3] = {x, y + h};
}

// Takes half sizes and gives the corners in Rect4's order before turning them about the centre.
// With y growing downwards a positive angle turns clockwise on the screen: at 90 degrees the
// corner (-hw, -hh) moves to (hh, -hw).
void Rotated(Vector2 center, float hw, float hh, float deg, Vector2 out[4]) {
    const float a = deg * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    const Vector2 local[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i)
        out[i] = {center.x + local[i].x * c - local[i].y * s, center.y + local[i].x * s + local[i].y * c};
}

const Vector2 kUV[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Only u is swapped, so the left corners show the picture's right edge.
const Vector2 kMirroredUV[4] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

// Draw builds a fresh set for each frame. A scene may therefore change a filterMode and leave it
// so without touching the next frame.
struct Textures {
    std::shared_ptr<Texture2D> back = Noise(97, 61, 1);
    std::shared_ptr<Texture2D> sprite = Noise(23, 17, 2);
    std::shared_ptr<Texture2D> opaque = Solid(13, 11, {40, 90, 200, 255});
    std::shared_ptr<Texture2D> rgb = Noise(19, 9, 3, TextureFormat::RGB24);
    // White texels let the tint alone choose the colour that is laid down.
    std::shared_ptr<Texture2D> fade = Solid(2, 2, {255, 255, 255, 255});
    std::shared_ptr<Texture2D> tinyClear = Solid(3, 3, {0, 0, 0, 0});
};

// The frame a scene draws, on a headless target or on a hidden window's software surface;
// empty when there is no such target here.
std::vector<uint8_t> Draw(bool fast, int w, int h, const std::function<void(Renderer&, Textures&)>& scene,
                          bool window = false, bool avx2 = true) {
    std::vector<uint8_t> out;
    SDL_Window* win = nullptr;
    std::unique_ptr<Renderer> r;
    if (window) {
        win = SDL_CreateWindow("soft paths", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        if (win) r = Renderer::CreateForWindow(win, false);
        // A window renderer that isn't the software one would not run the code under test, so the
        // result is empty and the caller skips the comparison.
        if (!r || !r->isSoftware()) {
            // The renderer goes before the window it draws into, here and at the end of the
            // function.
            r.reset();
            if (win) SDL_DestroyWindow(win);
            return out;
        }
    } else {
        r = Renderer::CreateHeadless(w, h);
    }
    // Both switches are shared by the whole process, so they are set for this frame only and put
    // back to true afterwards. Tests that call Draw must not overlap in time.
    render_internal::SoftFastPaths() = fast;
    render_internal::SoftAvx2() = avx2;
    Textures t;
    scene(*r, t);
    // The pixels are read while the switches still hold this frame's values, so that work put off
    // until the capture runs under the same settings as the rest of the scene.
    SDL_Surface* s = r->ReadPixels();
    render_internal::SoftFastPaths() = true;
    render_internal::SoftAvx2() = true;
    r.reset();
    if (win) SDL_DestroyWindow(win);
    if (!s) return out;
    // Rows are copied without the padding that pitch may add. Byte 4 * (y * w + x) then belongs to
    // pixel x, y, which the failure messages rely on.
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        out.insert(out.end(), row, row + s->w * 4);
    }
    // The captured surface belongs to this function and is freed after its rows are copied.
    SDL_FreeSurface(s);
    return out;
}

// How many bytes differ, and the pixel of the first.
struct Difference {
    // firstPixel means something only when wrong is not zero.
    size_t wrong = 0, firstPixel = 0;
};
// Looks only at the length both have in common, so callers check that the sizes are equal first.
// Otherwise a missing tail would pass unseen.
Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    // Starts one past the last byte, so the first mismatch always lowers it.
    size_t first = a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) {
            ++d.wrong;
            first = std::min(first, i);
        }
    // Four bytes make a pixel. Byte 2002 gives pixel 500, which in a frame 160 wide is x 20, y 3.
    d.firstPixel = first / 4;
    return d;
}

const char* Kernels(bool avx2) { return avx2 ? "AVX2 kernels" : "SSE2 kernels only"; }

struct Scene {
    const char* name;
    std::function<void(Renderer&, Textures&)> draw;
};

// Lays the noisy background down as a plain copy so blends have something to show.
void Background(Renderer& r, Textures& t, int w, int h) {
    // Tiles start at the top left and may run off the target. At 160 by 120 the 97 by 61 picture
    // is laid at x 0 and 97 and at y 0 and 61, so the right and bottom tiles are cut by the edges.
    Vector2 q[4];
    for (int y = 0; y < h; y += t.back->height())
        for (int x = 0; x < w; x += t.back->width()) {
            Rect4(static_cast<float>(x), static_cast<float>(y), static_cast<float>(t.back->width()),
                  static_cast<float>(t.back->height()), q);
            r.DrawQuad(t.back.get(), q, kUV, Color::white(), BlendMode::Opaque);
        }
}

}  // namespace

// For each colour and alpha modulation, random pixels are kept twice. SDL blends the texture over
// the surface, the row kernels blend the same picture over the copy, and the two must then agree
// in every bit.
TEST(SoftPathsTest, BlendKernelsMatchSdlCopies) {
    // SDL's own software renderer blending a texture over a surface, against the row kernels.
    std::mt19937 rng(7);
    const int w = 63, h = 48;  // not a multiple of four: the scalar tails run too
    auto src = Noise(w, h, 11);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(src->surface(), SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_TRUE(argb);
    // Covers no modulation, alpha alone, colour alone, both together, and black at the lowest
    // alpha that isn't zero.
    const Color32 mods[] = {
        {255, 255, 255, 255}, {255, 255, 255, 77}, {200, 30, 255, 255}, {12, 250, 128, 190}, {0, 0, 0, 1}};
    for (const Color32 m : mods) {
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        auto* px = static_cast<uint32_t*>(target->pixels);
        // A 32-bit surface has no padding between its rows, so it can be filled and compared as
        // one run of w * h pixels.
        for (int i = 0; i < w * h; ++i) px[i] = rng();
        // The copy is taken before SDL draws, so both sides blend over the same pixels.
        std::vector<uint32_t> ours(px, px + w * h);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
        SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl, argb);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(tex, m.r, m.g, m.b);
        SDL_SetTextureAlphaMod(tex, m.a);
        // Without rectangles the whole texture goes to the whole target. Both are w by h, so
        // nothing is scaled or filtered.
        SDL_RenderCopy(sdl, tex, nullptr, nullptr);
        // SDL queues its drawing. Without the flush px could still hold the random pixels when
        // they are compared.
        SDL_RenderFlush(sdl);
        std::vector<uint32_t> scratch;
        for (int y = 0; y < h; ++y) {
            // The scratch buffer is shared by all rows, so texels must be used up before the next
            // row is fetched.
            const uint32_t* texels = render_internal::SourceRowARGB(src->surface(), 0, y, w, scratch);
            // The AND is 255 only when all four channels are 255: 255, 255, 255, 77 gives 77 and
            // takes the modulated kernel.
            if ((m.r & m.g & m.b & m.a) == 255)
                render_internal::BlendRowPixelAlpha(&ours[static_cast<size_t>(y) * w], texels, w);
            else
                render_internal::BlendRowModulated(&ours[static_cast<size_t>(y) * w], texels, w, m);
        }
        int wrong = 0;
        // Whole pixels are compared, so a wrong alpha counts as much as a wrong colour.
        for (int i = 0; i < w * h; ++i) wrong += ours[static_cast<size_t>(i)] != px[i];
        EXPECT_EQ(wrong, 0) << "mod " << int(m.r) << "," << int(m.g) << "," << int(m.b) << "," << int(m.a);
        SDL_DestroyTexture(tex);
        // The renderer draws into target, so it is destroyed before that surface is freed.
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(target);
    }
    SDL_FreeSurface(argb);
}

// Each scene is drawn with the shortcuts on and off, for both kernel sets and for headless and
// window targets, and the two frames must match byte for byte. Scenes hold whole-pixel, unscaled
// quads to reach the copies, and fractional, turned or clipped ones to reach the other paths.
TEST(SoftPathsTest, ShortcutsDrawWhatThePlainPathsDraw) {
    const int W = 160, H = 120;
    const Scene scenes[] = {
        {"opaque copies with gaps, then a blend",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0.2f, 0.4f, 0.6f));
             Vector2 q[4];
             // Same rows: right of, left of, inside of and overlapping what is covered.
             for (float x : {60.0f, 120.0f, 5.0f, 64.0f, 50.0f, 150.0f}) {
                 // All six share rows 20 to 30. The spans are 60-73, 120-133, 5-18, 64-77, 50-63
                 // and 150-163, so the fourth and fifth overlap the first and the last runs past
                 // the right edge.
                 Rect4(x, 20, 13, 11, q);
                 r.DrawQuad(t.opaque.get(), q, kUV, Color::white());
             }
             Rect4(30, 26, 19, 9, q);
             r.DrawQuad(t.rgb.get(), q, kUV, Color::white());
             Rect4(-5, 100, 13, 11, q);  // partly off the target
             r.DrawQuad(t.opaque.get(), q, kUV, Color::white());
             Rect4(40, 15, 23, 17, q);
             // This blend reads what lies under it: the copies above, but also gaps that nothing
             // has covered. The clear colour must be in those gaps before the blend runs.
             r.DrawQuad(t.sprite.get(), q, kUV, Color(1, 1, 1, 0.6f));
         }},
        {"only copies before the capture",
         [](Renderer& r, Textures& t) {
             // No blend follows here, so pixels outside the two copies must still have the clear
             // colour when the frame is read.
             r.BeginFrame(Color(1, 0.5f, 0));
             Vector2 q[4];
             Rect4(7, 3, 97, 61, q);
             r.DrawQuad(t.back.get(), q, kUV, Color::white(), BlendMode::Opaque);
             Rect4(150, 3, 19, 9, q);
             r.DrawQuad(t.rgb.get(), q, kUV, Color::white());
         }},
        {"a solid background drawn scaled over a waiting clear",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0.9f, 0.1f, 0.2f));
             Vector2 q[4];
             // Pieces side by side with seams, a tinted one, one point sampled, one rotated.
             for (int i = 0; i < 3; ++i) {
                 // The pieces meet at x 46.3 and 104.9, inside a pixel, so the seams depend on how
                 // edges are rounded. The bottom edge is at 87.2, which leaves clear rows below.
                 Rect4(-12.3f + i * 58.6f, -3.2f, 58.6f, 90.4f, q);
                 r.DrawQuad(t.rgb.get(), q, kUV, i == 1 ? Color(0.5f, 0.9f, 1) : Color::white());
             }
             t.rgb->filterMode = FilterMode::Point;
             Rect4(20.5f, 95.5f, 60.2f, 20.1f, q);
             r.DrawQuad(t.rgb.get(), q, kUV, Color::white());
             // The filter belongs to the texture, not to the draw, so it is set back before the
             // rotated quad uses the same picture.
             t.rgb->filterMode = FilterMode::Bilinear;
             Rotated({130, 100}, 25, 12, 20, q);
             r.DrawQuad(t.rgb.get(), q, kUV, Color::white());
             Rect4(100, 10, 13, 11, q);  // a copy after them
             r.DrawQuad(t.opaque.get(), q, kUV, Color::white());
             Rect4(30, 30, 23, 17, q);
             r.DrawQuad(t.sprite.get(), q, kUV, Color(1, 1, 1, 0.7f));
         }},
        {"a second clear over a drawn frame",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0, 0, 0));
             Background(r, t, 160, 120);
             r.FillRect({10, 10, 30, 30}, Color(1, 0, 0, 0.5f));
             // Nothing drawn so far may show through: the frame must end as this colour with one
             // copy on it.
             r.Clear(Color(0.1f, 0.9f, 0.3f));
             Vector2 q[4];
             Rect4(80, 40, 13, 11, q);
             r.DrawQuad(t.opaque.get(), q, kUV, Color::white());
         }},
        {"blended copies, tinted and not, clipped",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0, 0, 0));
             Background(r, t, 160, 120);
             Vector2 q[4];
             const Color tints[] = {Color::white(), Color(1, 1, 1, 0.3f), Color(0.9f, 0.2f, 0.5f),
                                    Color(0.3f, 0.7f, 1, 0.8f)};
             for (int i = 0; i < 4; ++i) {
                 // Whole coordinates and the sprite's own size, so these are unscaled copies.
                 Rect4(10.0f + i * 37, 10.0f + i * 5, 23, 17, q);
                 r.DrawQuad(t.sprite.get(), q, kUV, tints[i]);
                 Rect4(12.0f + i * 37, 30.0f, 23, 17, q);
                 r.DrawQuad(t.sprite.get(), q, kMirroredUV, tints[i]);  // mirrored: SDL's own copy
             }
             // Fractional edges, 20.5 to 91.1 across and 55.25 to 85.55 down, test how the clip is
             // rounded. The first sprite, at x 5 to 28, lies across its left edge.
             r.PushClip({20.5f, 55.25f, 70.6f, 30.3f});
             for (int i = 0; i < 5; ++i) {
                 Rect4(5.0f + i * 20, 50.0f + i * 3, 23, 17, q);
                 r.DrawQuad(t.sprite.get(), q, kUV, i % 2 ? Color::white() : Color(0.5f, 1, 0.5f, 0.7f));
                 // The corners are still the sprite's, so this 13 by 11 picture is stretched to 23
                 // by 17 and isn't a plain copy.
                 r.DrawQuad(t.opaque.get(), q, kUV, Color::white());
             }
             r.PushClip({200, 200, 5, 5});  // nothing left of the clip
             Rect4(30, 60, 23, 17, q);
             r.DrawQuad(t.sprite.get(), q, kUV, Color::white());
             r.PopClip();
             r.PopClip();
             // Both clips are gone by now, so the last quad's corners are drawn in full.
             r.DrawQuad(t.sprite.get(), q, kUV, Color::white(), BlendMode::Additive);
         }},
        {"a fade over the whole target",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0, 0, 0));
             Background(r, t, 160, 120);
             Vector2 q[4];
             Rect4(0, 0, 160, 120, q);
             // The 2 by 2 picture is stretched over all 160 by 120 pixels, which makes this a
             // blended fill in the tint's colour.
             r.DrawQuad(t.fade.get(), q, kUV, Color(1, 1, 1, 0.55f));
             r.DrawQuad(t.fade.get(), q, kUV, Color(0.2f, 0.1f, 0.9f, 0.3f));
             t.fade->filterMode = FilterMode::Point;
             Rect4(-10.5f, 20.25f, 90.3f, 50.7f, q);
             r.DrawQuad(t.fade.get(), q, kUV, Color(1, 0.5f, 1, 0.5f));
             Rect4(100.2f, 3.7f, 40.1f, 60.3f, q);
             r.DrawQuad(t.tinyClear.get(), q, kUV, Color::white());
         }},
        {"upright quads scaled up and down",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0, 0, 0));
             Background(r, t, 160, 120);
             Vector2 q[4];
             const float scales[] = {2.37f, 0.61f, 1.5f, 0.23f, 4.0f};
             for (int i = 0; i < 5; ++i) {
                 Rect4(-7.3f + i * 33.1f, 5.6f + i * 19.7f, 23 * scales[i], 17 * scales[i], q);
                 r.DrawQuad(t.sprite.get(), q, kUV, i % 2 ? Color::white() : Color(0.7f, 0.9f, 0.4f, 0.85f));
                 // The filter changes between the two draws of a round, so the first draw of a
                 // round uses the filter set in the round before. In round 1 it is bilinear and in
                 // round 2 point sampled.
                 t.sprite->filterMode = i % 2 ? FilterMode::Point : FilterMode::Bilinear;
                 // The negative height flips the quad top to bottom while the mirrored coordinates
                 // flip it left to right, so both axes run backwards at once.
                 Rect4(100.0f - i * 11.3f, 60.4f + i * 4.1f, 23 * scales[i], -17 * scales[i],
                       q);  // upside down
                 r.DrawQuad(t.sprite.get(), q, kMirroredUV, Color::white());
             }
             // A solid picture, plain and tinted: its inside replaces the pixels.
             Rect4(5.5f, 70.2f, 19 * 3.3f, 9 * 2.1f, q);
             r.DrawQuad(t.rgb.get(), q, kUV, Color::white());
             Rect4(80.25f, 90.6f, 19 * 1.7f, 9 * 2.9f, q);
             r.DrawQuad(t.rgb.get(), q, kUV, Color(0.4f, 0.8f, 1));
             r.PushClip({30.7f, 20.2f, 60.1f, 50.9f});
             Rect4(10.5f, 10.5f, 130.2f, 70.7f, q);
             r.DrawQuad(t.back.get(), q, kUV, Color(1, 1, 1, 0.7f));
             r.PopClip();
         }},
        {"rotated and additive quads",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0.3f, 0.3f, 0.3f));
             Background(r, t, 160, 120);
             Vector2 q[4];
             for (int i = 0; i < 6; ++i) {
                 // The angles run from 17 to 222 degrees. The picture changes after three quads
                 // and the blend at every quad, so both pictures are drawn with both blends.
                 Rotated({20.0f + i * 25, 60.0f}, 15, 11, 17.0f + i * 41, q);
                 r.DrawQuad(i < 3 ? t.sprite.get() : t.fade.get(), q, kUV, Color(1, 0.8f, 0.6f, 0.9f),
                            i % 2 ? BlendMode::Additive : BlendMode::Alpha);
             }
         }},
    };
    // The window's surface too: the software renderer of a machine without a GPU draws there.
    // SDL's dummy driver: a real one would probe the machine's display (and leak doing it).
    const bool windows = SDL_VideoInit("dummy") == 0;
    if (!windows) std::printf("no video driver (%s): window surfaces not compared\n", SDL_GetError());
    for (const bool avx2 : {true, false})
        for (const bool window : {false, true})
            for (const auto& s : scenes) {
                if (window && !windows) break;
                const auto fast = Draw(true, W, H, s.draw, window, avx2);
                const auto plain = Draw(false, W, H, s.draw, window, avx2);
                ASSERT_EQ(fast.size(), plain.size()) << s.name;
                // The sizes were equal, so an empty fast frame means both are empty. The other
                // scenes would find the same, so they are skipped too.
                if (window && fast.empty()) break;  // no software window renderer here
                ASSERT_FALSE(fast.empty()) << s.name;
                const Difference d = Compare(fast, plain);
                EXPECT_EQ(d.wrong, 0u) << s.name << (window ? " (window)" : "") << ", " << Kernels(avx2)
                                       << ": first difference at pixel " << d.firstPixel << " (x " << d.firstPixel % W
                                       << ", y " << d.firstPixel / W << ")";
            }
    if (windows) SDL_VideoQuit();
}

// Every quad, picture, blend, colour and alpha is combined: 5 * 3 * 3 * 3 * 5 = 675 scenes, each
// drawn four times. One more entry in any list adds many frames.
TEST(SoftPathsTest, OneColourQuadsDrawWhatSamplingDraws) {
    // One-colour pictures lay a constant source over the rows where every sample falls inside
    // them; the edges of the quad and of its clip still take per-pixel samples. Odd widths and
    // fractional corners leave runs that are no multiple of the kernels' steps.
    const int W = 157, H = 61;
    // In a 2 by 2 picture 0.25 and 0.75 fall on 0.5 and 1.5 texels, the middles of the two, so
    // samples stay inside. With kUV bilinear samples near the border reach past the edge.
    const Vector2 kTexelCentres[4] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
    struct Quad {
        const char* name;
        std::function<void(Vector2[4])> corners;
        const Vector2* uvs;
        bool clip;
    };
    const Quad quads[] = {
        {"whole target, texel centres", [](Vector2 q[4]) { Rect4(0, 0, W, H, q); }, kTexelCentres, false},
        {"whole target, out to the border", [](Vector2 q[4]) { Rect4(0, 0, W, H, q); }, kUV, false},
        {"fractional, clipped", [](Vector2 q[4]) { Rect4(-7.3f, 3.6f, 141.9f, 50.2f, q); }, kUV, true},
        {"rotated",
         [](Vector2 q[4]) {
             Rotated({80, 30}, 61.5f, 22.2f, 13, q);
         },
         kUV, false},
        {"rotated, clipped",
         [](Vector2 q[4]) {
             Rotated({70, 35}, 40.1f, 30.7f, -71, q);
         },
         kTexelCentres, true},
    };
    struct Picture {
        const char* name;
        Color32 colour;
        int w, h;
        FilterMode filter;
    };
    const Picture pictures[] = {
        {"fade", {255, 255, 255, 255}, 2, 2, FilterMode::Bilinear},
        {"translucent", {200, 40, 90, 130}, 3, 5, FilterMode::Bilinear},
        {"point sampled", {10, 220, 60, 255}, 16, 16, FilterMode::Point},
    };
    // Both ends of the range, their neighbours and a middle value, as the ends are where a blend
    // can turn into nothing or a plain write.
    const uint8_t alphas[] = {0, 1, 127, 254, 255};
    // The alpha here is unused; the loop over alphas supplies it.
    const Color32 colours[] = {{255, 255, 255, 0}, {0, 0, 0, 0}, {37, 140, 251, 0}};
    const BlendMode blends[] = {BlendMode::Alpha, BlendMode::Additive, BlendMode::Opaque};
    for (const auto& quad : quads)
        for (const auto& pic : pictures)
            for (const BlendMode blend : blends)
                for (const Color32 colour : colours)
                    for (const uint8_t a : alphas) {
                        const Color tint(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, a / 255.0f);
                        const auto scene = [&](Renderer& r, Textures& t) {
                            r.BeginFrame(Color(0, 0, 0));
                            Background(r, t, W, H);
                            // This picture is released when the scene returns, before Draw reads
                            // the pixels, so no drawing may still need it by then.
                            auto tex = Solid(pic.w, pic.h, pic.colour);
                            tex->filterMode = pic.filter;
                            if (quad.clip) r.PushClip({12.5f, 7.25f, 101.6f, 40.3f});
                            Vector2 q[4];
                            quad.corners(q);
                            r.DrawQuad(tex.get(), q, quad.uvs, tint, blend);
                            if (quad.clip) r.PopClip();
                        };
                        for (const bool avx2 : {true, false}) {
                            const auto fast = Draw(true, W, H, scene, false, avx2);
                            const auto plain = Draw(false, W, H, scene, false, avx2);
                            ASSERT_EQ(fast.size(), plain.size());
                            const Difference d = Compare(fast, plain);
                            EXPECT_EQ(d.wrong, 0u)
                                << quad.name << ", " << pic.name << ", blend " << static_cast<int>(blend) << ", tint "
                                << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << "," << int(a)
                                << ", " << Kernels(avx2) << ": first difference at x " << d.firstPixel % W << ", y "
                                << d.firstPixel / W;
                        }
                    }
}

// The same 256 pixels are filled by SDL and by the row kernel for alphas 1 to 254 and three
// colours. Mismatches are added up over all 762 fills and checked once at the end.
TEST(SoftPathsTest, BlendFillRowIsSdlsBlendedFillForEveryValue) {
    // Every channel value under every alpha, against SDL's own blended fill of the same row.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 256, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
    ASSERT_NE(sdl, nullptr);
    auto* px = static_cast<uint32_t*>(s->pixels);
    std::vector<uint32_t> row(256);
    size_t wrong = 0;
    for (int a = 1; a < 255; ++a)
        for (const Color32 c : {Color32{0, 0, 0, 0}, Color32{59, 47, 47, 0}, Color32{255, 128, 7, 0}}) {
            // Each channel takes all 256 values once across the row, since 7 is odd and the XOR
            // only reorders. Pixel 1 has alpha 254, red 1, green 7 and blue 91. Both buffers are
            // refilled each time because the last fill changed them.
            for (uint32_t i = 0; i < 256; ++i)
                px[i] = row[i] = ((255 - i) << 24) | (i << 16) | ((i * 7 & 255) << 8) | (i ^ 0x5A);
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, static_cast<uint8_t>(a));
            const SDL_Rect all{0, 0, 256, 1};
            SDL_RenderFillRect(sdl, &all);
            // The queued fill has to reach px before the comparison.
            SDL_RenderFlush(sdl);
            render_internal::BlendFillRow(row.data(), 256, {c.r, c.g, c.b, static_cast<uint8_t>(a)});
            for (int i = 0; i < 256; ++i) wrong += row[static_cast<size_t>(i)] != px[i];
        }
    EXPECT_EQ(wrong, 0u);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(s);
}

// Each rectangle is filled with the shortcuts on and off, over the noise and over a bare clear,
// and the frames must be equal.
TEST(SoftPathsTest, TranslucentFillsDrawWhatSdlsBlendedFillDraws) {
    // A dialog's dim and other translucent rectangles: our row kernel against SDL's fill, with
    // SDL's rounding of fractional, negative, thin and clipped rectangles, over a pending clear too.
    const int W = 157, H = 61;
    struct Fill {
        const char* name;
        Rect rect;
        bool clip;
    };
    const Fill fills[] = {
        {"whole target", {0, 0, W, H}, false},
        {"fractional", {3.7f, 2.2f, 120.6f, 40.9f}, false},
        {"negative origin", {-5.5f, -0.4f, 80.3f, 30.8f}, false},
        {"over the edges", {100.2f, 40.6f, 400, 400}, false},
        {"thinner than a pixel", {10.9f, 5.5f, 0.3f, 0.7f}, false},
        {"clipped", {-3, 4.5f, 150.5f, 60}, true},
    };
    const uint8_t alphas[] = {1, 100, 158, 254};
    const Color32 colours[] = {{59, 47, 47, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};
    for (const bool background : {true, false})
        for (const auto& fill : fills)
            for (const Color32 colour : colours)
                for (const uint8_t a : alphas) {
                    const Color tint(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, a / 255.0f);
                    const auto scene = [&](Renderer& r, Textures& t) {
                        r.BeginFrame(Color(0.1f, 0.6f, 0.3f));
                        // Without the background the fill is the first thing drawn after
                        // BeginFrame, so it has to blend with the clear colour itself.
                        if (background) Background(r, t, W, H);
                        if (fill.clip) r.PushClip({12.5f, 7.25f, 101.6f, 40.3f});
                        r.FillRect(fill.rect, tint);
                        if (fill.clip) r.PopClip();
                    };
                    const auto fast = Draw(true, W, H, scene), plain = Draw(false, W, H, scene);
                    // The loop below indexes plain by fast's length, so equal sizes are required
                    // first.
                    ASSERT_EQ(fast.size(), plain.size());
                    size_t wrong = 0;
                    for (size_t i = 0; i < fast.size(); ++i) wrong += fast[i] != plain[i];
                    EXPECT_EQ(wrong, 0u) << fill.name << (background ? "" : ", over the clear") << ", colour "
                                         << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << ", alpha "
                                         << int(a);
                }
}

// The reference frame is just the clear and the background. The other adds quads with broken or
// huge coordinates, and both must come out identical.
TEST(SoftPathsTest, BrokenCoordinatesDrawNothing) {
    const float nan = std::nanf(""), inf = INFINITY;
    const auto scene = [&](bool broken) {
        return Draw(true, 64, 48, [&](Renderer& r, Textures& t) {
            r.BeginFrame(Color(0.2f, 0.3f, 0.4f));
            Background(r, t, 64, 48);
            if (!broken) return;
            Vector2 q[4];
            Rotated({20, 20}, 10, 8, 30, q);
            // One bad corner is enough: the other three still describe a quad that lies on the
            // target.
            q[2].x = nan;
            r.DrawQuad(t.sprite.get(), q, kUV, Color::white());
            // The corners are built anew, so the infinity is tested without the NaN left from the
            // draw before.
            Rotated({20, 20}, 10, 8, 30, q);
            q[0].y = -inf;
            r.DrawQuad(t.sprite.get(), q, kUV, Color::white());
            // Converting such a float to int is undefined in C++, so the values have to be limited
            // or rejected while still floats. The quad lies wholly off the target, so nothing of
            // it can show.
            Rect4(3e30f, -2e30f, 4e30f, 1e30f, q);  // finite but far beyond any integer pixel
            r.DrawQuad(t.sprite.get(), q, kUV, Color(1, 1, 1, 0.5f));
            Rect4(10, 10, 20, 20, q);
            // Here the corners are sound and only one texture coordinate is NaN, so a check of the
            // positions alone would not catch it.
            const Vector2 badUV[4] = {{nan, 0}, {1, 0}, {1, 1}, {0, 1}};
            r.DrawQuad(t.sprite.get(), q, badUV, Color(1, 1, 1, 0.5f));
        });
    };
    EXPECT_EQ(scene(true), scene(false));
}

// The kernels themselves: the SSE2 ones (all a machine without AVX2 has) must draw what the AVX2
// ones draw, lane for lane. Rows whose samples run past the picture's edges (texture coordinates
// beyond 0..1, steep rotations) take the clamping kernels, which the shortcuts' comparison never
// reaches.
TEST(SoftPathsTest, TheSse2KernelsDrawWhatTheAvx2KernelsDraw) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here: the SSE2 kernels are all there is";
    const int W = 151, H = 97;
    // Static, so the captureless lambdas below can use it. On the 23 texel wide sprite u runs from
    // about -8 to 30, so samples fall outside on both sides.
    static const Vector2 kOverhang[4] = {{-0.35f, -0.2f}, {1.3f, -0.2f}, {1.3f, 1.25f}, {-0.35f, 1.25f}};
    static const Vector2 kInside[4] = {{0.1f, 0.15f}, {0.8f, 0.15f}, {0.8f, 0.9f}, {0.1f, 0.9f}};
    const Scene scenes[] = {
        {"rotated and scaled past the edges",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0.1f, 0.2f, 0.3f));
             Background(r, t, W, H);
             Vector2 q[4];
             for (int i = 0; i < 5; ++i) {
                 Rotated({15.0f + i * 30, 20.0f + i * 13}, 9.0f + i * 4, 7.0f + i * 3, 11.0f + i * 37, q);
                 // Odd rounds sample past the edges and even ones use the whole picture. Only
                 // round 2 has a translucent tint.
                 r.DrawQuad(t.sprite.get(), q, i % 2 ? kOverhang : kUV, Color(1, 0.9f, 0.7f, i == 2 ? 0.6f : 1));
             }
         }},
        {"upright and shrunk or grown past the edges",
         [](Renderer& r, Textures& t) {
             r.BeginFrame(Color(0.9f, 0.9f, 0.9f));
             Background(r, t, W, H);
             Vector2 q[4];
             Rect4(3.3f, 4.7f, 70.1f, 55.9f, q);
             r.DrawQuad(t.sprite.get(), q, kOverhang, Color::white());
             Rect4(80.2f, 10.1f, 11.3f, 8.2f, q);
             // The 97 by 61 picture is squeezed into about 11 by 8 pixels, so neighbouring samples
             // are many texels apart.
             r.DrawQuad(t.back.get(), q, kOverhang, Color(1, 1, 1, 0.8f));
             Rect4(60.5f, 50.5f, 90.0f, 46.0f, q);
             // Only the inner part of the picture is shown, so this quad is the contrast to the
             // two that overhang.
             r.DrawQuad(t.rgb.get(), q, kInside, Color(0.6f, 1, 0.8f, 0.9f));
         }},
    };
    for (const auto& s : scenes) {
        // The shortcuts stay on for both frames; the kernel set is the only difference between
        // them.
        const auto avx2 = Draw(true, W, H, s.draw, false, true);
        const auto sse2 = Draw(true, W, H, s.draw, false, false);
        ASSERT_EQ(avx2.size(), sse2.size()) << s.name;
        ASSERT_FALSE(avx2.empty()) << s.name;
        const Difference d = Compare(avx2, sse2);
        EXPECT_EQ(d.wrong, 0u) << s.name << ": first difference at x " << d.firstPixel % W << ", y "
                               << d.firstPixel / W;
    }
}
