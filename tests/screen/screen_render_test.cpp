// What the screen looks like around an inset camera and at a lowered resolution.
#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
}  // namespace zelvint::screentest
