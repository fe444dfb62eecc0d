// A whole frame from a scene file: world sprites (tiled, sliced, rotated, outlined), a line and
// an interface with labels in four languages, drawn headless and checked region by region.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/io/log.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/image_loader.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/ui/canvas.h"
#include "tests/core/core_test_support.h"
#include "tests/support/temp_path.h"

using namespace engine;

namespace {

// Counts the frames it saw in OnGUI and those that had a target to draw into.
class GuiCounter : public Behaviour {
public:
    static inline int calls = 0, withTarget = 0;
    void OnGUI() override {
        ++calls;
        if (Renderer::Current()) ++withTarget;
    }
};

class SceneRenderTest : public coretest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Resources::SetRoots({root_, std::filesystem::path(ZELVINT_TEST_DIR) / "render/fixtures", ZELVINT_RESOURCE_DIR});
        Screen::SetSize(750, 1334);
        ImageLoader::SetDensity(1);
        renderer_ = Renderer::CreateHeadless(750, 1334);
    }
    void TearDown() override {
        renderer_.reset();
        WorldTest::TearDown();
    }

    // Share of pixels in a screen box (top-left origin) that pass a test.
    template <typename F>
    float Share(int x0, int y0, int x1, int y1, F pred) {
        int hit = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (pred(renderer_->ReadPixel(x, y))) ++hit;
        return all ? static_cast<float>(hit) / all : 0;
    }

    std::unique_ptr<Renderer> renderer_;
};

bool Near(Color32 a, Color32 b, int tol = 24) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

const Color32 kCream{0xFB, 0xF3, 0xE4, 255}, kCapRed{0xE8, 0x55, 0x3D, 255}, kEmber{0xF2, 0x6B, 0x38, 255},
    kCharcoal{0x3B, 0x2F, 0x2F, 255};

}  // namespace

TEST_F(SceneRenderTest, DemoSceneDrawsEveryLayerWhereItBelongs) {
    ScopedLogCapture logs;
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("RenderDemo"));
    EXPECT_EQ(logs.Count(LogLevel::Error), 0u);
    Frame();
    const auto out = std::filesystem::path(ZELVINT_BINARY_DIR) / "render_demo.png";
    ASSERT_TRUE(renderer_->SavePNG(out.string()));

    // Tiled background at the lower left, away from everything else.
    EXPECT_GT(Share(20, 1100, 90, 1160,
                    [](Color32 p) {
                        return Near(p, kCream, 12) || Near(p, {0xF6, 0xE7, 0xC8, 255}, 12);
                    }),
              0.95f);
    // CapA at world (-2.6, 3.9): screen (115, 277); its red cap.
    EXPECT_GT(Share(112, 282, 124, 292, [](Color32 p) { return Near(p, kCapRed); }), 0.8f);
    // CapD is tinted leaf green (red times green is dark olive, green above red).
    EXPECT_GT(Share(620, 262, 650, 292, [](Color32 p) { return p.g > p.b && p.r < 140; }), 0.3f);
    // The sliced charcoal block around the outlined cap, and a white glow just outside the cap.
    EXPECT_GT(Share(225, 910, 245, 930, [](Color32 p) { return Near(p, kCharcoal, 16); }), 0.9f);
    // The cap's top edge is at y = 887 - 44; the glow sits just above it.
    EXPECT_GT(Share(365, 834, 385, 841, [](Color32 p) { return p.r > 200 && p.g > 200 && p.b > 200; }), 0.3f);
    EXPECT_LT(Share(365, 800, 385, 815, [](Color32 p) { return p.r > 200 && p.g > 200 && p.b > 200; }), 0.05f);
    // The start button: ember orange with white text on it.
    EXPECT_GT(Share(220, 1130, 250, 1150, [](Color32 p) { return Near(p, kEmber); }), 0.8f);
    EXPECT_GT(Share(280, 1120, 470, 1170, [](Color32 p) { return p.r > 240 && p.g > 240 && p.b > 240; }), 0.03f);
    // The disabled settings button is faded by its disabled colour.
    Color32 dim = renderer_->ReadPixel(60, 1240);
    EXPECT_GT(dim.g, kEmber.g + 30);
    // The silhouette is black.
    EXPECT_GT(Share(652, 880, 668, 890, [](Color32 p) { return p.r < 30 && p.g < 30 && p.b < 30; }), 0.8f);
    // Each language's label inks its own row of the panel, in cream, across most of its width.
    for (int row : {420, 500, 580, 660}) {
        EXPECT_GT(Share(150, row - 22, 600, row + 22, [](Color32 p) { return Near(p, kCream, 30); }), 0.02f) << row;
        // Ink in the right half too: the last characters (kana, hanzi, "!") were found somewhere.
        EXPECT_GT(
            Share(400, row - 22, 560, row + 22, [](Color32 p) { return Near(p, kCream, 30) || Near(p, kEmber, 30); }),
            0.02f)
            << row;
    }
    // The rich-text tag coloured "clear!" ember.
    EXPECT_GT(Share(375, 478, 560, 522, [](Color32 p) { return Near(p, kEmber, 30); }), 0.03f);
    EXPECT_LT(Share(150, 478, 370, 522, [](Color32 p) { return Near(p, kEmber, 30); }), 0.005f);
}

TEST_F(SceneRenderTest, CaptureWorksThroughThePlatformHook) {
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("RenderDemo"));
    Frame();
    const auto out = testsupport::TempPath("zelvint_render_capture_hook", ".png");
    std::filesystem::remove(out);
    ASSERT_TRUE(platform::CaptureScreenshot(out.string()));
    EXPECT_GT(std::filesystem::file_size(out), 1000u);
    std::filesystem::remove(out);
}

TEST_F(SceneRenderTest, ScreenToWorldFollowsAMovedCamera) {
    GameObject* go = NewObject("Cam");
    auto* cam = go->AddComponent<Camera>();
    cam->orthographicSize = 6.67f;
    struct Case {
        Vector3 camPos;
        Vector2 screen;
        Vector2 world;
    };
    const Case cases[] = {
        {{0, 0, -10}, {375, 667}, {0, 0}},
        {{0, 0, -10}, {750, 1334}, {3.75f, 6.67f}},
        {{4, -2, -10}, {375, 667}, {4, -2}},
        {{4, -2, -10}, {0, 0}, {0.25f, -8.67f}},
    };
    for (const auto& c : cases) {
        go->transform()->SetPosition(c.camPos);
        Vector3 w = cam->ScreenToWorldPoint({c.screen.x, c.screen.y, 0});
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        Vector3 back = cam->WorldToScreenPoint({c.world.x, c.world.y, 0});
        EXPECT_NEAR(back.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-3f);
    }
    // Zooming out (a larger size) takes in more world per pixel.
    go->transform()->SetPosition({0, 0, -10});
    cam->orthographicSize = 13.34f;
    EXPECT_NEAR(cam->ScreenToWorldPoint({750, 1334, 0}).y, 13.34f, 1e-4f);
    // A viewport on the lower half maps its own centre to the camera's position.
    cam->rect = {0, 0, 1, 0.5f};
    EXPECT_NEAR(cam->ScreenToWorldPoint({375, 333.5f, 0}).y, 0, 1e-4f);
    EXPECT_EQ(Camera::main(), cam);
}

TEST_F(SceneRenderTest, CamerasDrawOnlyTheLayersTheyAreMaskedFor) {
    auto white = std::make_shared<Texture2D>(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) white->SetPixel(x, y, {255, 255, 255, 255});
    auto sprite = Sprite::Create(white, {0, 0, 100, 100}, {0.5f, 0.5f});
    GameObject* camObj = NewObject("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 6.67f;
    cam->backgroundColor = Color::black();
    GameObject* a = NewObject("OnDefault");
    a->AddComponent<SpriteRenderer>()->sprite = sprite;
    a->transform()->SetPosition({-2, 0, 0});
    GameObject* b = NewObject("OnLayer8");
    b->SetLayer(8);
    b->AddComponent<SpriteRenderer>()->sprite = sprite;
    b->transform()->SetPosition({2, 0, 0});
    cam->cullingMask = ~(1 << 8);
    RenderSystem::RenderFrame();
    EXPECT_EQ(renderer_->ReadPixel(175, 667).r, 255);
    EXPECT_EQ(renderer_->ReadPixel(575, 667).r, 0);
    cam->cullingMask = -1;
    RenderSystem::RenderFrame();
    EXPECT_EQ(renderer_->ReadPixel(575, 667).r, 255);
}

// An effect drawn over the interface shows above a dialog that covers the whole screen; an
// ordinary one stays behind it, however high its sorting order.
TEST_F(SceneRenderTest, AParticleEffectDrawnOverTheInterfaceShowsAboveAFullScreenCanvas) {
    WriteFile("Scenes/Over.json", R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "fields": {"orthographicSize": 6.67, "backgroundColor": "#000000"}}]},
      {"name": "Burst", "components": [
        {"type": "ParticleSystem", "fields": {"main": {"loop": false, "playOnAwake": false, "startLifetime": 5,
          "startSpeed": 0, "startSize": 3, "startColor": "#FF0000ff", "gravityModifier": 0},
          "emission": {"rateOverTime": 0}, "shape": {"enabled": false}}},
        {"type": "ParticleSystemRenderer", "fields": {"sortingOrder": 32767}}]},
      {"name": "Canvas", "rectTransform": {}, "components": [{"type": "Canvas", "fields": {"sortingOrder": 100}}, {"type": "CanvasScaler"}],
       "children": [{"name": "Sheet", "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                     "components": [{"type": "Image", "fields": {"color": "#FFFFFFFF"}}]}]}]})");
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("Over"));
    auto* system = FindObjectOfType<ParticleSystem>();
    ASSERT_TRUE(system);
    system->Emit(4);
    auto* renderer = system->GetComponent<ParticleSystemRenderer>();
    ASSERT_TRUE(renderer);

    RenderSystem::RenderFrame();
    EXPECT_TRUE(Near(renderer_->ReadPixel(375, 667), {255, 255, 255, 255})) << "behind the sheet";
    renderer->drawOverInterface = true;
    RenderSystem::RenderFrame();
    const Color32 centre = renderer_->ReadPixel(375, 667);
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.g, 120) << "over the sheet";
    EXPECT_TRUE(Near(renderer_->ReadPixel(40, 40), {255, 255, 255, 255})) << "and only where its particles are";
}

TEST_F(SceneRenderTest, HeadlessRunWritesScreenshotsWithoutARendererOfItsOwn) {
    renderer_.reset();
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("RenderDemo"));
    const auto out = testsupport::TempPath("zelvint_render_headless_run", ".png");
    std::filesystem::remove(out);
    platform::RunOptions o;
    o.headless = true;
    o.frames = 3;
    o.screenshots = {{2, out.string()}};
    EXPECT_EQ(platform::RunHeadless(o), 0);
    auto bytes = ReadFileBytes(out);
    ASSERT_TRUE(bytes);
    auto png = Texture2D::Decode(bytes->data(), bytes->size());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 750);
    EXPECT_EQ(png->height(), 1334);
    // The start button's orange is there: it is the demo scene, not a blank frame.
    EXPECT_GT(png->GetPixel(235, 1140).r, 200);
    std::filesystem::remove(out);
    RenderSystem::DropHeadlessTarget();
}

TEST_F(SceneRenderTest, AHeadlessRunCanDrawOnlyItsScreenshotsFrames) {
    renderer_.reset();
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("RenderDemo"));
    GameObject::Create("Gui")->AddComponent<GuiCounter>();
    const auto out = testsupport::TempPath("zelvint_render_asked_frames", ".png");
    std::filesystem::remove(out);
    platform::RunOptions o;
    o.headless = true;
    o.frames = 12;
    o.drawOnlyAskedFrames = true;
    o.screenshots = {{7, out.string()}};
    int drawnAt = 0;
    int drawnBefore = 0;
    o.afterFrame = [&](int frame) {
        if (Renderer* r = RenderSystem::headlessTarget(); r && r->stats().drawCalls != drawnBefore) {
            drawnAt = drawnAt == 0 ? frame : -1;  // -1: more than one frame was drawn
            drawnBefore = r->stats().drawCalls;
        }
    };
    GuiCounter::calls = GuiCounter::withTarget = 0;
    EXPECT_EQ(platform::RunHeadless(o), 0);
    EXPECT_EQ(drawnAt, 7);
    // Every frame's OnGUI ran; only the drawn one had a target.
    EXPECT_EQ(GuiCounter::calls, 12);
    EXPECT_EQ(GuiCounter::withTarget, 1);
    EXPECT_TRUE(RenderSystem::enabled()) << "drawing is on again after the run";
    auto bytes = ReadFileBytes(out);
    ASSERT_TRUE(bytes);
    auto png = Texture2D::Decode(bytes->data(), bytes->size());
    ASSERT_TRUE(png);
    EXPECT_GT(png->GetPixel(235, 1140).r, 200) << "the screenshot shows the scene";
    std::filesystem::remove(out);
    RenderSystem::DropHeadlessTarget();
}

// A tiled picture of one colour over the whole view shows that colour everywhere: its joints
// have no line of the camera's colour and no pixel left out, wherever the camera stands and at
// any zoom (1:1 copies, scaled up and down, joints on a pixel's centre or its edge).
// Tiles of one colour, opaque or see-through, meet without a seam wherever the camera stands and
// whatever its zoom: no joint lets the background through and none is drawn twice (a see-through
// tile drawn twice over one column is a dark seam, as the floor showed while the camera zoomed).
TEST_F(SceneRenderTest, TilesOfOneColourMeetWithoutASeamAtAnyCameraPosition) {
    renderer_.reset();
    Screen::SetSize(200, 150);
    renderer_ = Renderer::CreateHeadless(200, 150);
    GameObject* camObj = NewObject("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->backgroundColor = Color(0.6f, 0.85f, 1.0f);  // light blue: any joint letting it through shows
    GameObject* bg = NewObject("Background");
    auto* sr = bg->AddComponent<SpriteRenderer>();
    struct Case {
        float pixelsPerUnit;  // the camera's zoom: 75 / orthographic size on a 150 px tall screen
        float camX, camY;     // where the camera stands, in units
    };
    const Case cases[] = {
        {32, 0, 0},                      // 1:1, joints on pixel edges
        {32, 0.5f / 32, 0.5f / 32},      // 1:1, joints on pixel centres
        {32, (0.5f + 100) / 32, 0.25f},  // 1:1, a joint on a centre at the screen's left edge
        {32, 0.37f / 32, -0.81f / 32},   // 1:1, between
        {31.7f, 0.2f, 0.1f},             // within half a pixel of 1:1: a tile a fraction narrower
        {31.6f, 0.5f / 31.6f, 0.37f},    //   than its texels
        {32.4f, 0.11f, 0.5f / 32.4f},    //   or a fraction wider
        {64, 0, 0},                      // scaled up twice
        {64, 0.5f / 64, 0.5f / 64},      // scaled up, joints on pixel centres
        {50, 0.013f, 0.4f},              // scaled up by an odd factor
        {50, 1.01f, -0.3f},
        {23.7f, 0.3f, 0.11f},  // scaled down
        {23.7f, -2.0f + 0.5f / 23.7f, 0.5f / 23.7f},
        {117.3f, 0.21f, 0.77f},
    };
    for (uint8_t alpha : {uint8_t{255}, uint8_t{128}}) {
        const Color32 tile{200, 60, 40, alpha};
        auto tex = std::make_shared<Texture2D>(32, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) tex->SetPixel(x, y, tile);
        sr->sprite = Sprite::Create(tex, {0, 0, 32, 24}, {0.5f, 0.5f}, 32);  // tiles of 1 x 0.75 units
        sr->drawMode = SpriteDrawMode::Tiled;
        sr->size = {40, 30};
        for (const auto& c : cases) {
            cam->orthographicSize = 75.0f / c.pixelsPerUnit;
            camObj->transform()->SetPosition({c.camX, c.camY, -10});
            RenderSystem::RenderFrame();
            SDL_Surface* s = renderer_->ReadPixels();
            ASSERT_TRUE(s);
            // Every pixel is the tile over the background, as the screen's middle pixel is.
            const auto* mid = static_cast<const uint8_t*>(s->pixels) + (s->h / 2) * s->pitch + (s->w / 2) * 4;
            const Color32 want{mid[0], mid[1], mid[2], 255};
            if (alpha == 255) {
                EXPECT_EQ(want.r, tile.r);
                EXPECT_EQ(want.g, tile.g);
            }
            int wrong = 0, firstX = -1, firstY = -1;
            Color32 seen{};
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < s->w; ++x) {
                    const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                    if (std::abs(p[0] - want.r) <= 1 && std::abs(p[1] - want.g) <= 1 && std::abs(p[2] - want.b) <= 1)
                        continue;
                    if (wrong++ == 0) {
                        firstX = x;
                        firstY = y;
                        seen = {p[0], p[1], p[2], p[3]};
                    }
                }
            SDL_FreeSurface(s);
            EXPECT_EQ(wrong, 0) << "alpha " << int(alpha) << ", zoom " << c.pixelsPerUnit << " px/unit, camera at ("
                                << c.camX << ", " << c.camY << "): first at (" << firstX << ", " << firstY
                                << ") = " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
        }
    }
}

// A line is drawn as one ribbon of the width it should have where it is: along a diagonal and
// round a bend made of many short segments (as a trail is), every pixel more than a pixel and a
// half inside the band is covered and none as far outside it is (no squares at the joints, no holes between segments),
// and a line from a wide start to a narrow end narrows along its length.
TEST_F(SceneRenderTest, ALineIsAContinuousRibbonThatTapersAlongItsLength) {
    renderer_.reset();
    Screen::SetSize(200, 150);
    renderer_ = Renderer::CreateHeadless(200, 150);
    GameObject* camObj = NewObject("Cam");
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 1.5f;  // 50 px a unit
    cam->backgroundColor = Color::black();
    camObj->transform()->SetPosition({0, 0, -10});
    GameObject* lineObj = NewObject("Line");
    auto* line = lineObj->AddComponent<LineRenderer>();
    line->startColor = line->endColor = Color(1, 0, 0, 1);
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        float startWidth, endWidth;
    };
    std::vector<Vector3> diagonal, bend;
    for (int i = 0; i < 60; ++i) diagonal.push_back({-1.5f + 3.0f * i / 59.0f, -1.0f + 2.0f * i / 59.0f, 0});
    for (int i = 0; i < 80; ++i) {
        const float a = (-60.0f + 260.0f * i / 79.0f) * 3.14159265f / 180.0f;
        bend.push_back({std::cos(a), std::sin(a) * 0.9f, 0});
    }
    const Case cases[] = {
        {"a diagonal of short segments", diagonal, 0.4f, 0.4f},
        {"a bend of short segments", bend, 0.3f, 0.3f},
        {"a diagonal from wide to narrow", diagonal, 0.6f, 0.1f},
        {"a bend from wide to narrow", bend, 0.5f, 0.08f},
    };
    for (const auto& c : cases) {
        line->positions = c.points;
        line->startWidth = c.startWidth;
        line->endWidth = c.endWidth;
        RenderSystem::RenderFrame();
        // The polyline in screen pixels and its length up to each point.
        std::vector<Vector2> px;
        for (const auto& p : c.points) px.push_back(Vector2(cam->WorldToScreenPoint(p)));
        for (auto& p : px) p.y = 150 - p.y;
        std::vector<float> along{0};
        for (size_t i = 1; i < px.size(); ++i) along.push_back(along.back() + Vector2::Distance(px[i - 1], px[i]));
        const float total = along.back();
        SDL_Surface* s = renderer_->ReadPixels();
        ASSERT_TRUE(s);
        int holes = 0, outside = 0;
        std::string first;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                const Vector2 q{x + 0.5f, y + 0.5f};
                float best = 1e9f, at = 0;
                for (size_t i = 0; i + 1 < px.size(); ++i) {
                    const Vector2 d = px[i + 1] - px[i];
                    const float k = std::clamp(Vector2::Dot(q - px[i], d) / d.sqrMagnitude(), 0.0f, 1.0f);
                    const float dist = Vector2::Distance(q, px[i] + d * k);
                    if (dist < best) {
                        best = dist;
                        at = along[i] + k * d.magnitude();
                    }
                }
                const float half = Mathf::Lerp(c.startWidth, c.endWidth, at / total) * 50 * 0.5f;
                // The ends are left out: how a line ends is not what this looks at.
                if (at < 2 * half || at > total - 2 * half) continue;
                const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                const bool red = p[0] > 200 && p[1] < 40 && p[2] < 40, black = p[0] < 40 && p[1] < 40 && p[2] < 40;
                // A pixel and a half either way: the triangles' edges land on whole pixels.
                const bool hole = best < half - 1.5f && !red, out = best > half + 1.5f && !black;
                if ((hole || out) && first.empty())
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") at " + std::to_string(best) +
                            " px from the line, half width " + std::to_string(half);
                holes += hole;
                outside += out;
            }
        SDL_FreeSurface(s);
        EXPECT_EQ(holes, 0) << c.name << ": uncovered inside the band, first " << first;
        EXPECT_EQ(outside, 0) << c.name << ": drawn outside the band, first " << first;
    }
}
