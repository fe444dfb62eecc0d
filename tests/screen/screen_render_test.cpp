// What the screen looks like around an inset camera and at a lowered resolution.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/render/image_loader.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "screen_test_support.h"

namespace zelvint::screentest {
namespace {

using namespace engine;

class ScreenRender : public ScreenTest {
protected:
    void TearDown() override {
        RenderSystem::DropHeadlessTarget();
        Renderer::SetCurrent(nullptr);
        Application::SetPlatform(previousPlatform_);
        ScreenTest::TearDown();
    }
    // A white square of the given world size at the origin, and a camera with a red background.
    Camera* WhiteWorld(float size) {
        auto white = std::make_shared<Texture2D>(100, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) white->SetPixel(x, y, {255, 255, 255, 255});
        auto* sq = NewObject("Square");
        sq->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(white, {0, 0, 100, 100}, {0.5f, 0.5f});
        sq->transform()->SetLocalScale({size, size, 1});
        auto* camObj = NewObject("Camera");
        camObj->transform()->SetPosition({0, 0, -10});
        auto* cam = camObj->AddComponent<Camera>();
        cam->orthographicSize = 6.67f;
        cam->backgroundColor = {1, 0, 0, 1};
        return cam;
    }
    RuntimePlatform previousPlatform_ = Application::platform();
};

TEST_F(ScreenRender, WhatAnInsetViewportLeavesShowsTheBackgroundColour) {
    Display(750, 1334);
    ImageLoader::SetDensity(1);
    auto renderer = Renderer::CreateHeadless(750, 1334);
    Camera* cam = WhiteWorld(100);  // the world is white wherever the camera looks
    cam->rect = {0, 34.0f / 812, 1, 734.0f / 812};
    RenderSystem::RenderFrame();
    // The notch strip (top 44/812 = 72 px) and the home-bar strip (bottom 55 px): red, not black.
    for (int y : {5, 60, 1300, 1330}) {
        const Color32 c = renderer->ReadPixel(375, y);
        EXPECT_EQ(c.r, 255) << y;
        EXPECT_EQ(c.g, 0) << y;
    }
    EXPECT_EQ(renderer->ReadPixel(375, 667).g, 255) << "inside the viewport the world is drawn";
}

TEST_F(ScreenRender, ALoweredResolutionIsDrawnOntoTheWholeDisplay) {
    Application::SetPlatform(RuntimePlatform::Headless);
    Renderer::SetCurrent(nullptr);
    Display(750, 1334);
    WhiteWorld(2);  // 2 world units: 200 display pixels across at 750 × 1334
    Screen::SetResolution(375, 667, false);
    RenderSystem::RenderFrame();
    Renderer* target = RenderSystem::headlessTarget();
    ASSERT_NE(target, nullptr);
    // The surface stays the display's size; the picture is scaled onto it, not shrunk into a corner.
    EXPECT_EQ(target->width(), 750);
    EXPECT_EQ(target->height(), 1334);
    EXPECT_EQ(target->ReadPixel(375, 667).g, 255);
    EXPECT_EQ(target->ReadPixel(375 + 90, 667).g, 255) << "the square's right edge is at 475";
    EXPECT_EQ(target->ReadPixel(375 + 110, 667).g, 0);
}

// The frame of a lowered resolution is drawn at that size, then scaled up: everything the frame
// draws sees a target of the lowered size, and a one-pixel line of it covers two display pixels.
TEST_F(ScreenRender, ALoweredResolutionIsDrawnAtItsOwnSizeAndScaledUp) {
    Application::SetPlatform(RuntimePlatform::Headless);
    Renderer::SetCurrent(nullptr);
    Display(750, 1334);
    WhiteWorld(0.01f);  // no square to speak of: the red background
    std::vector<std::pair<int, int>> drawnInto;
    const int pass = RenderSystem::AddOverlayPass(0, [&drawnInto](Renderer& r) {
        drawnInto.emplace_back(r.width(), r.height());
        const Vector2 line[4] = {{100, 0}, {101, 0}, {101, 667}, {100, 667}};
        r.FillQuad(line, Color(0, 0, 1, 1), BlendMode::Opaque);
    });
    struct Case {
        int width, height;
        int blueColumns;  // display columns the one-pixel line covers
    };
    for (const Case& c : {Case{750, 1334, 1}, Case{375, 667, 2}}) {
        SCOPED_TRACE(c.width);
        drawnInto.clear();
        Screen::SetResolution(c.width, c.height, false);
        RenderSystem::RenderFrame();
        ASSERT_EQ(drawnInto.size(), 1u);
        EXPECT_EQ(drawnInto[0], std::make_pair(c.width, c.height));
        Renderer* target = RenderSystem::headlessTarget();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->width(), 750);
        EXPECT_EQ(Renderer::Current(), target) << "what draws after the frame (a capture) sees the display";
        int blue = 0;
        const int at = 100 * 750 / c.width;
        for (int x = at - 3; x <= at + 4; ++x)
            if (target->ReadPixel(x, 300).b > 100) ++blue;
        EXPECT_EQ(blue, c.blueColumns);
    }
    RenderSystem::RemoveOverlayPass(pass);
}

// Scaling up takes for each display pixel the frame pixel whose square holds its centre, on every
// path (eight columns at a time where the processor can, one by one at the ends).
TEST_F(ScreenRender, AScaledFrameTakesTheNearestPixel) {
    struct Case {
        int frameW, frameH, displayW, displayH;
        bool alongX;  // the frame's columns differ (else its rows)
    };
    const Case cases[] = {
        {1001, 3, 1500, 5, true}, {691, 2, 1080, 2, true}, {9, 2, 16, 2, true}, {3, 701, 5, 1100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameW) + "x" + std::to_string(c.frameH));
        auto frame = Renderer::CreateHeadless(c.frameW, c.frameH);
        auto display = Renderer::CreateHeadless(c.displayW, c.displayH);
        const int n = c.alongX ? c.frameW : c.frameH;
        auto colour = [](int i) {
            return Color32{static_cast<uint8_t>(i & 255), static_cast<uint8_t>(i >> 8), 7, 255};
        };
        frame->BeginFrame(Color(0, 0, 0, 1));
        for (int i = 0; i < n; ++i) {
            const Color32 k = colour(i);
            const Rect r = c.alongX ? Rect{static_cast<float>(i), 0, 1, static_cast<float>(c.frameH)}
                                    : Rect{0, static_cast<float>(i), static_cast<float>(c.frameW), 1};
            frame->FillRect(r, Color(k.r / 255.0f, k.g / 255.0f, k.b / 255.0f, 1));
        }
        ASSERT_TRUE(display->DrawScaledFrame(*frame));
        const int m = c.alongX ? c.displayW : c.displayH;
        int wrong = 0;
        for (int j = 0; j < m; ++j) {
            const int source = static_cast<int>((2 * static_cast<int64_t>(j) + 1) * n / (2 * static_cast<int64_t>(m)));
            const Color32 got = c.alongX ? display->ReadPixel(j, c.displayH - 1) : display->ReadPixel(0, j);
            const Color32 want = colour(source);
            if (got.r != want.r || got.g != want.g) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace zelvint::screentest
