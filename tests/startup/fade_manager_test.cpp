/*
 * Checks the full-screen fade both by its state (alpha, timer, callbacks) and by the pixels it
 * leaves in a small headless surface. Each test loads a scene holding one fade manager, starts or
 * sets a fade, and steps frames of a sixtieth of a second, so an interval of 0.5 s is about 30
 * frames. The manager outlives the scene it came from, which lets tests load other scenes beneath
 * it. Alpha 1 means fully covered and 0 clear; a fade steps before the frame is painted, so its
 * state before a frame can differ from what that frame shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"
#include "startup_test_support.h"
#include "ui/fade_manager.h"

namespace zelvint {
namespace {

// Screen size and platform are global, so TearDown puts back the values that other tests expect.
// The surface is small to keep drawing and reading pixels cheap.
class FadeTest : public startuptest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        engine::Application::SetPlatform(engine::RuntimePlatform::Headless);  // draws into a surface
        engine::Screen::SetSize(75, 134);
    }
    void TearDown() override {
        engine::RenderSystem::DropHeadlessTarget();
        engine::Screen::SetSize(750, 1334);
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        StartupTest::TearDown();
    }
    // Builds a scene with a single manager whose two fields come from the arguments, loads it at
    // once and returns the current instance. No frame has run when it returns, so callers can
    // check the state at creation.
    FadeManager* Load(bool autoFadeIn, const std::string& color = "#ff0000ff") {
        WriteFile("Scenes/Fade.json", R"({"objects": [{"name": "Fade", "components": [{"type": "FadeManager",
            "fields": {"isAutoFadeIn": )" +
                                          std::string(autoFadeIn ? "true" : "false") + R"(, "fadeColor": ")" + color +
                                          R"("}}]}]})");
        engine::SceneManager::LoadSceneImmediate("Fade");
        return FadeManager::Instance();
    }
    // Gives a default colour when nothing has been drawn yet, so step a frame first.
    static engine::Color32 Centre() {
        engine::Renderer* r = engine::RenderSystem::headlessTarget();
        return r ? r->ReadPixel(r->width() / 2, r->height() / 2) : engine::Color32{};
    }
};

TEST_F(FadeTest, FadeInRunsOnUnscaledTimeAndEndsOnceWhenTheTimerReachesTheInterval) {
    FadeManager* f = Load(false);
    ASSERT_TRUE(f);
    // With game time stopped, the fade can only advance if it uses unscaled time.
    engine::Time::SetTimeScale(0);
    Frame();
    std::vector<std::string> order;
    float timerAtEnd = -1;
    f->onFadeInEnd.AddListener([&] { order.push_back("onFadeInEnd"); });
    f->FadeIn(0.5f, [&] {
        order.push_back("callback");
        timerAtEnd = f->timer;
    });
    EXPECT_TRUE(f->IsFading());
    // The bound of 40 is above the 30 or so frames needed, so a fade that never ends fails the
    // test instead of hanging it. The break comes before the alpha check because alpha is already
    // 0 in the frame that ends the fade.
    for (int i = 0; i < 40; ++i) {
        Frame();
        if (!order.empty()) break;
        EXPECT_GT(f->fadeAlpha, 0.0f);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"onFadeInEnd", "callback"}));
    EXPECT_GE(timerAtEnd, 0.5f);
    // Together with the line above this puts the final timer between 0.5 and 0.5 plus one frame:
    // the fade ended neither early nor a frame late.
    EXPECT_LT(timerAtEnd - 1.0f / 60.0f, 0.5f) << "the first pass that reached the interval";
    EXPECT_FLOAT_EQ(f->fadeAlpha, 0.0f);
    EXPECT_FALSE(f->IsFading());
    Frames(10);
    EXPECT_EQ(order.size(), 2u) << "exactly once";
}

TEST_F(FadeTest, FadeOutCoversTheScreenInItsColour) {
    FadeManager* f = Load(false);
    int ends = 0;
    f->onFadeOutEnd.AddListener([&] { ++ends; });
    f->FadeOut(
        1.0f, [] {}, engine::Color(1, 0, 0, 1));
    // Half of the one-second interval, so alpha is about 0.5 and red over black about 128. The 31
    // frames further down bring the total to 61, just past the end.
    Frames(30);
    EXPECT_NEAR(f->fadeAlpha, 0.5f, 0.02f);
    EXPECT_NEAR(f->fadeColor.a, f->fadeAlpha, 1e-6f);
    EXPECT_NEAR(Centre().r, 128, 8) << "half covered in red over black";
    Frames(31);
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(f->fadeAlpha, 1.0f);
    EXPECT_EQ(Centre().r, 255);
    EXPECT_EQ(Centre().g, 0);
    // Edges and corners as well: the fade's little texture must not fade out towards its border.
    engine::Renderer* r = engine::RenderSystem::headlessTarget();
    ASSERT_TRUE(r);
    for (auto [x, y] : {std::pair{0, 0}, {r->width() - 1, 0}, {0, r->height() / 2}, {r->width() - 1, r->height() - 1}})
        EXPECT_EQ(r->ReadPixel(x, y).r, 255) << x << "," << y;
}

TEST_F(FadeTest, ANewFadeReplacesTheRunningOneAndItsCallback) {
    FadeManager* f = Load(false);
    int first = 0, second = 0;
    f->FadeOut(0.5f, [&] { ++first; });
    Frames(10);
    // Starting the new fade resets the timer at once, before a frame runs. The 40 frames that
    // follow cover its 12 and also the 20 the first fade had left, so a surviving first callback
    // would have shown itself.
    f->FadeIn(0.2f, [&] { ++second; });
    EXPECT_FLOAT_EQ(f->timer, 0.0f);
    Frames(40);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(FadeTest, AutoFadeInKeepsTheScreenCoveredForTwoFramesThenClears) {
    FadeManager* f = Load(true, "#000000ff");
    // Checked before any frame, because the screen must be covered from creation or the scene
    // would flash up first.
    EXPECT_FLOAT_EQ(f->fadeAlpha, 1.0f);
    EXPECT_TRUE(f->IsFading());
    ASSERT_TRUE(f->texture);
    EXPECT_EQ(f->texture->width(), 2);
    // The fade colour here is black, yet the texel's red is 255: the colour is not baked into the
    // texture, so it can change without rebuilding it.
    EXPECT_EQ(f->texture->GetPixel(1, 1).r, 255);
    Frame();
    EXPECT_FLOAT_EQ(f->fadeAlpha, 1.0f) << "still covered";
    Frame();
    EXPECT_LT(f->fadeAlpha, 1.0f) << "the fade-in began two frames after creation";
    Frames(40);
    EXPECT_FLOAT_EQ(f->fadeAlpha, 0.0f);
    EXPECT_FALSE(f->IsFading());
}

// While the fade paints the whole screen, what lies under it is not drawn: its pictures' pixels are
// not even read. The frame is the fade's colour all the same, and the picture shows once it clears.
TEST_F(FadeTest, WhatAFullFadeCoversIsNotDrawnUntilItClears) {
    WriteFile("Scenes/Under.json", R"({"objects": [{"name": "Canvas", "rectTransform": {},
        "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}],
        "children": [{"name": "Sheet", "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "Image", "fields": {"color": "#FFFFFFFF"}}]}]}]})");
    FadeManager* f = Load(true, "#000000ff");
    ASSERT_TRUE(f);
    // The manager is kept across this load, so the fade now lies over the new scene's picture.
    ASSERT_TRUE(engine::SceneManager::LoadSceneImmediate("Under"));
    auto* image = engine::FindObjectOfType<engine::Image>();
    ASSERT_TRUE(image);
    bool read = false;
    auto green = std::make_shared<engine::Texture2D>(4, 4);
    // The pixels are produced only when something needs them, which makes the flag a witness that
    // the picture was drawn.
    green->DeferPixels(
        [&read](engine::Texture2D& t) {
            read = true;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) t.SetPixel(x, y, {0, 255, 0, 255});
        },
        true);
    image->sprite = engine::Sprite::Create(green, {0, 0, 4, 4}, {0.5f, 0.5f}, 100, {});
    // Only one frame, since the automatic fade-in starts to clear in the second and the picture
    // then has to be drawn.
    Frame();
    EXPECT_FLOAT_EQ(f->fadeAlpha, 1.0f);
    EXPECT_FALSE(read) << "a picture under the full fade was drawn";
    engine::Renderer* r = engine::RenderSystem::headlessTarget();
    ASSERT_TRUE(r);
    for (auto [x, y] : {std::pair{0, 0}, {r->width() / 2, r->height() / 2}, {r->width() - 1, r->height() - 1}})
        EXPECT_EQ(r->ReadPixel(x, y), (engine::Color32{0, 0, 0, 255})) << x << "," << y;
    Frames(40);
    EXPECT_TRUE(read);
    EXPECT_EQ(Centre(), (engine::Color32{0, 255, 0, 255}));
}

// The answer concerns the coming paint, not the present alpha. A fade that will step first can
// leave the screen partly open even if alpha is 1 now, and skipping what lies beneath would then
// show a hole.
TEST_F(FadeTest, OnlyAFadeThatWillPaintTheWholeScreenOpaqueCoversIt) {
    struct Case {
        const char* what;
        std::function<void(FadeManager&)> set;
        bool covers;
    };
    const std::vector<Case> cases = {
        {"shown in an opaque colour", [](FadeManager& f) { f.Show(); }, true},
        {"hidden", [](FadeManager& f) { f.Hide(); }, false},
        {"shown in a see-through colour",
         [](FadeManager& f) {
             f.Show();
             // Here alpha stays 1 and only the colour is see-through, so both must be looked at.
             f.fadeColor.a = 0.5f;
         },
         false},
        {"half faded", [](FadeManager& f) { f.fadeAlpha = 0.5f; }, false},
        {"a fade-in about to step",
         [](FadeManager& f) {
             f.Show();
             f.FadeIn(1.0f);
         },
         false},
        {"a fade-out about to step",
         [](FadeManager& f) {
             f.FadeOut(1.0f, [] {});
             // Set by hand to full cover, so that only the pending step can make the answer false.
             f.fadeAlpha = 1;
         },
         false},
        {"disabled",
         [](FadeManager& f) {
             f.Show();
             f.SetEnabled(false);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A manager outlives scene loads, so a case should set every value it relies on and not
        // count on a fresh state.
        FadeManager* f = Load(false, "#000000ff");
        ASSERT_TRUE(f);
        Frame();
        c.set(*f);
        // Asked before the frame, as the renderer needs the answer before painting; the pixel
        // check after the frame confirms it for the covering case.
        EXPECT_EQ(f->CoversScreen(), c.covers);
        Frame();
        if (c.covers) {
            EXPECT_EQ(Centre(), (engine::Color32{0, 0, 0, 255}));
        }
    }
}

TEST_F(FadeTest, ShowHideAndASecondManager) {
    FadeManager* f = Load(false);
    f->Show();
    EXPECT_FLOAT_EQ(f->fadeAlpha, 1.0f);
    WriteFile("Scenes/Fade2.json", R"({"objects": [{"name": "Fade2", "components": [{"type": "FadeManager"}]}]})");
    engine::SceneManager::LoadSceneImmediate("Fade2");
    // Gives the second manager time to remove itself, so that the search below finds one.
    Frame();
    EXPECT_EQ(FadeManager::Instance(), f);
    EXPECT_FLOAT_EQ(f->fadeAlpha, 1.0f) << "the first keeps its state";
    EXPECT_EQ(engine::FindObjectsOfType<FadeManager>().size(), 1u);
    f->Hide();
    EXPECT_FLOAT_EQ(f->fadeAlpha, 0.0f);
}

TEST_F(FadeTest, FadeOutToTransitionLoadsTheSceneAlone) {
    FadeManager* f = Load(false);
    WriteScene("Next");
    f->FadeOutToTransition(0.1f, "Next");
    // The fade takes about 6 frames, which leaves a few for the load. The old scene must be gone
    // as well, so the new one replaces it and is not added to it.
    Frames(10);
    EXPECT_TRUE(Loaded("Next"));
    EXPECT_FALSE(Loaded("Fade"));
}

TEST_F(FadeTest, AZeroIntervalEndsInTheNextPass) {
    FadeManager* f = Load(false);
    int done = 0;
    f->FadeOut(0.0f, [&] { ++done; });
    Frame();
    EXPECT_EQ(done, 1);
    // Dividing the timer by a zero interval must not reach alpha: a NaN would fail this check.
    EXPECT_FLOAT_EQ(f->fadeAlpha, 1.0f);
}

}  // namespace
}  // namespace zelvint
