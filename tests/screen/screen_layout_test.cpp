/*
 * Checks how cameras, canvas scalers and safe-area anchors follow the size, the insets and the
 * orientation of the screen. Most tests go the same way: they set the global engine::Screen, build
 * components in the test world, run Frame, and read what the components wrote into their targets.
 * Later steps of a test change the screen again and run another frame, because the components
 * react in the frame and not inside SetSize. The pure rules behind them, the narrow test and the
 * choice of orientation, are checked by tables without a frame. Screen and the device bridge
 * outlive a test, so what is set there has to be undone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "screen_test_support.h"
#include "services/canvas_fitter.h"
#include "services/device_bridge.h"
#include "services/device_orientation_checker.h"
#include "services/safe_area.h"
#include "services/screen_extensions.h"
#include "tests/support/recording_device_bridge.h"

namespace zelvint::screentest {
namespace {

using engine::Rect;

// Viewports are fractions such as 34/812 that a float cannot hold exactly, hence the tolerance; at
// 2436 pixels 1e-5 is about a fortieth of a pixel.
void ExpectRect(const Rect& r, Rect want, const char* what) {
    EXPECT_NEAR(r.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(r.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(r.width, want.width, 1e-5f) << what;
    EXPECT_NEAR(r.height, want.height, 1e-5f) << what;
}

TEST(ScreenShape, NarrowMeansLongerThanAboutSixteenToNine) {
    struct Case {
        float w, h;
        bool narrow;
    };
    // The limit lies between 1.788 (1000 x 1788, not narrow) and 1.789 (1000 x 1789, narrow), a
    // little above 16:9 with its 1.778. The longer side is divided by the shorter, so turning the
    // screen changes nothing. A size with a zero or negative side counts as not narrow.
    for (Case c : {Case{1080, 1920, false},
                   {1080, 2160, true},
                   {1920, 1080, false},
                   {2160, 1080, true},
                   {750, 1334, false},
                   {1125, 2436, true},
                   {1536, 2048, false},
                   {1000, 1788, false},
                   {1000, 1789, true},
                   {0, 1920, false},
                   {1080, -5, false}})
        EXPECT_EQ(ScreenExtensions::IsNarrowScreen(c.w, c.h), c.narrow) << c.w << " x " << c.h;
}

class Layout : public ScreenTest {
protected:
    engine::Camera* NewCamera() { return NewObject("Camera")->AddComponent<engine::Camera>(); }
    // The cameras are added after AddComponent has returned, and tests add listeners later still.
    // This works because the checker does its first pass in Frame, so everything must be in place
    // before that call.
    DeviceOrientationChecker* NewChecker(std::vector<engine::Camera*> cams) {
        auto* c = NewObject("Checker")->AddComponent<DeviceOrientationChecker>();
        for (auto* cam : cams) c->cameraArray.emplace_back(cam);
        return c;
    }
};

TEST_F(Layout, OrientationFollowsTheSizeAndTheSensor) {
    struct Case {
        int w, h, sensor, stored, storedW, storedH, want;
    };
    // The size decides between upright (1, 2) and sideways (3, 4), and the sensor only picks one
    // of the pair: 2400 x 1080 with sensor 1 gives 3, with sensor 4 it gives 4. A stored value
    // counts only if both its width and height match, so the 4 stored for 2400 x 1080 is dropped
    // at 1080 x 2400 and 1 comes out. A square screen is taken as sideways, and a sensor value
    // outside the known range, the 9, is passed on unchanged.
    const Case cases[] = {
        {1080, 2400, 1, 0, 0, 0, 1},
        {2400, 1080, 1, 0, 0, 0, 3},
        {1080, 2400, 2, 0, 0, 0, 2},
        {2400, 1080, 2, 0, 0, 0, 3},
        {1080, 2400, 4, 0, 0, 0, 1},
        {2400, 1080, 4, 0, 0, 0, 4},
        {2400, 1080, 3, 0, 0, 0, 3},
        // Flat or unknown: what was known for this very size stays, anything else is read from it.
        {2400, 1080, 5, 4, 2400, 1080, 4},
        {1080, 2400, 0, 2, 1080, 2400, 2},
        {1080, 2400, 6, 4, 2400, 1080, 1},
        {2400, 1080, 0, 0, 2400, 1080, 3},
        {1000, 1000, 0, 0, 0, 0, 3},
        {1080, 2400, 9, 0, 0, 0, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceOrientationChecker::OrientationFor(c.w, c.h, c.sensor, c.stored, c.storedW, c.storedH), c.want)
            << c.w << "x" << c.h << " sensor " << c.sensor << " stored " << c.stored;
}

TEST_F(Layout, NarrowScreensInsetTheCamerasClearOfNotchAndHomeBar) {
    // 1125 x 2436 is 375 x 812 at three pixels to the unit, which is why the expected insets are
    // written as parts of 812.
    Display(1125, 2436);
    auto* a = NewCamera();
    auto* b = NewCamera();
    auto* checker = NewChecker({a, b});
    std::vector<int> reports, portrait, landscape;
    checker->OnChangeDeviceOrientation().AddListener([&](int o) { reports.push_back(o); });
    checker->OnChangeToDeviceOrientationPortrait().AddListener([&](int o) { portrait.push_back(o); });
    checker->OnChangeToDeviceOrientationLandscape().AddListener([&](int o) { landscape.push_back(o); });
    Frame();
    // 34 of 812 free at the bottom, 44 at the top.
    for (auto* cam : {a, b}) {
        ExpectRect(cam->rect, {0, 34.0f / 812, 1, (812.0f - 44 - 34) / 812}, "portrait");
        EXPECT_NEAR(cam->rect.y, 34.0f / 812, 1e-6f);
        EXPECT_NEAR(1 - (cam->rect.y + cam->rect.height), 44.0f / 812, 1e-6f);
    }
    EXPECT_EQ(checker->DeviceOrientation(), 1);

    // Turned, with the notch at a side (the safe area inset there): the insets move to the sides.
    engine::Screen::SetSize(2436, 1125);
    // The order is top, bottom, left, right. The 132 pixels at each side are 44 of 812, yet the
    // viewport expected below gives up 64 of 812 on each side and nothing at the bottom. The safe
    // area thus decides whether a sideways screen is inset, not by how much.
    engine::Screen::SetSafeAreaInsets(0, 63, 132, 132);
    Frame();
    ExpectRect(a->rect, {64.0f / 812, 0, (812.0f - 128) / 812, 1}, "landscape");
    EXPECT_EQ(checker->DeviceOrientation(), 3);
    // Insets survive a change of size, so without this the 1080 x 1920 window below would still
    // have 132 pixels covered at each side.
    engine::Screen::ClearSafeArea();

    // A window resized to a plain 9:16 gets the scene's full viewport back.
    engine::Screen::SetSize(1080, 1920);
    Frame();
    ExpectRect(a->rect, {0, 0, 1, 1}, "not narrow");
    // Nothing changed: no report.
    Frame();
    // Four frames give three reports. The first frame counts as a change, so a listener added
    // before it hears the starting orientation, and the portrait event comes once at the start and
    // once on the way back.
    EXPECT_EQ(reports, (std::vector<int>{1, 3, 1}));
    EXPECT_EQ(portrait, (std::vector<int>{1, 1}));
    EXPECT_EQ(landscape, (std::vector<int>{3}));
}

// A wide window (a desktop's, nothing covering its sides) keeps the scene's viewports: the world
// reaches both edges. A thin upright window still keeps clear of a notch strip and a home bar.
TEST_F(Layout, AWideWindowWithoutANotchShowsTheWorldFromEdgeToEdge) {
    struct Case {
        int w, h;
        engine::Rect viewport;
    };
    // 900 x 500 and 500 x 900 both have the ratio 1.8 and are narrow, but only the upright one is
    // inset. 2436 x 1125 is the size that was inset in the test above; here no safe area is set,
    // so it keeps the full viewport.
    const Case cases[] = {
        {900, 500, {0, 0, 1, 1}},
        {1000, 420, {0, 0, 1, 1}},
        {2436, 1125, {0, 0, 1, 1}},
        {500, 900, {0, 34.0f / 812, 1, (812.0f - 44 - 34) / 812}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The camera and the checker of the case before must be gone, or two checkers would be at
        // work in the same frame.
        engine::Engine::ResetWorld();
        Display(c.w, c.h);
        auto* cam = NewCamera();
        NewChecker({cam});
        Frame();
        ExpectRect(cam->rect, c.viewport, "window");
    }
}

TEST_F(Layout, ScreensThatAreNotNarrowKeepTheirViewports) {
    Display(1080, 1920);
    auto* cam = NewCamera();
    // A viewport other than the full one tells keeping the scene's value apart from writing {0, 0,
    // 1, 1}.
    cam->rect = {0.1f, 0.2f, 0.5f, 0.5f};
    NewChecker({cam});
    Frame();
    ExpectRect(cam->rect, {0.1f, 0.2f, 0.5f, 0.5f}, "9:16");
}

TEST_F(Layout, NarrowScreensSetTheScalersMatch) {
    Display(1080, 2400);
    auto* checker = NewChecker({});
    auto* s1 = NewObject("A")->AddComponent<engine::CanvasScaler>();
    auto* s2 = NewObject("B")->AddComponent<engine::CanvasScaler>();
    auto* s3 = NewObject("C")->AddComponent<engine::CanvasScaler>();
    // 0.5 is none of the values the checker writes on this narrow screen, so a scaler left alone
    // can be told from one that was set.
    s1->matchWidthOrHeight = s2->matchWidthOrHeight = s3->matchWidthOrHeight = 0.5f;
    checker->canvasScalerArray = {s1, s2, s3};
    // The entries go with the scalers by index. -1 asks for a match worked out from the screen,
    // and another value, here 0, is written as it stands.
    checker->autoMatchArray = {-1, 0};  // one entry short: that scaler keeps its match
    Frame();
    EXPECT_FLOAT_EQ(s1->matchWidthOrHeight, 0.8214286f);
    EXPECT_FLOAT_EQ(s2->matchWidthOrHeight, 0);
    EXPECT_FLOAT_EQ(s3->matchWidthOrHeight, 0.5f);
    engine::Screen::SetSize(1080, 1920);
    Frame();
    EXPECT_FLOAT_EQ(s1->matchWidthOrHeight, 0.5f) << "the scene's match comes back on a 9:16 screen";
}

TEST_F(Layout, TheHostIsTurnedToMatchTheEngine) {
    auto bridge = std::make_shared<RecordingDeviceBridge>();
    DeviceBridge::SetCurrent(bridge);
    Display(1080, 1920);
    NewChecker({});
    Frame();
    // The host reports a landscape screen while the engine's is upright.
    bridge->hostFloats = {{"getWidthPixels", 1920}, {"getHeightPixels", 1080}};
    Frame();
    EXPECT_EQ(std::count(bridge->calls.begin(), bridge->calls.end(), "Call activity.forceOrientationLandscape"), 1);
    // A host whose size cannot be read is skipped for the frame, without harm.
    bridge->failOn = "getHeightPixels";
    // The recorder keeps the calls of earlier frames, so it is emptied for the count below to
    // cover this frame alone.
    bridge->calls.clear();
    Frame();
    EXPECT_EQ(std::count(bridge->calls.begin(), bridge->calls.end(), "Call activity.forceOrientationLandscape"), 0);
    // The failure comes in the middle of talking to the host; handles taken before it must have
    // been given back all the same.
    EXPECT_EQ(bridge->openHandles(), 0u);
    // The current bridge is global and would otherwise answer for the tests that follow.
    DeviceBridge::SetCurrent(nullptr);
}

TEST_F(Layout, TheSafeAreaFollowsTheScreen) {
    Display(1080, 2400);
    engine::Screen::SetSafeAreaInsets(120, 90, 0, 0);
    auto* go = engine::GameObject::Create("Safe", nullptr, true);
    auto* rt = dynamic_cast<engine::RectTransform*>(go->transform());
    ASSERT_NE(rt, nullptr);
    go->AddComponent<SafeArea>();
    // There has been no Frame yet, so the anchors are set as soon as the component is added. They
    // count from the bottom: the bottom inset gives 90/2400 for the minimum, the top one (2400 -
    // 120)/2400 for the maximum.
    EXPECT_NEAR(rt->anchorMin.y, 90.0f / 2400, 1e-6f);
    EXPECT_NEAR(rt->anchorMax.y, 2280.0f / 2400, 1e-6f);
    EXPECT_FLOAT_EQ(rt->anchorMin.x, 0);
    EXPECT_FLOAT_EQ(rt->anchorMax.x, 1);
    // The window is turned: the same insets on the new size.
    engine::Screen::SetSize(2400, 1080);
    Frame();
    EXPECT_NEAR(rt->anchorMin.y, 90.0f / 1080, 1e-6f);
    EXPECT_NEAR(rt->anchorMax.y, 960.0f / 1080, 1e-6f);
    // Insets larger than the screen leave an empty area, not a negative one.
    engine::Screen::SetSafeAreaInsets(5000, 5000, 0, 3000);
    Frame();
    EXPECT_GE(rt->anchorMax.y, rt->anchorMin.y);
    EXPECT_GE(rt->anchorMax.x, rt->anchorMin.x);
}

TEST_F(Layout, SafeAreaInsetsAreDisplayPixelsWhateverTheResolution) {
    Display(1080, 2400);
    engine::Screen::SetSafeAreaInsets(120, 90, 10, 20);
    engine::Screen::SetResolution(540, 1200, false);
    // Everything is halved with the resolution: left 10 becomes 5, bottom 90 becomes 45, the width
    // loses (10 + 20)/2 = 15 and the height (120 + 90)/2 = 105.
    ExpectRect(engine::Screen::safeArea(), {5, 45, 540 - 15, 1200 - 105}, "half resolution");
    // A resized window keeps the resolution's share of the display.
    engine::Screen::SetSize(2000, 3000);
    EXPECT_EQ(engine::Screen::width(), 1000);
    EXPECT_EQ(engine::Screen::height(), 1500);
    EXPECT_EQ(engine::Screen::nativeWidth(), 2000);
    // Each side is clamped on its own: 99999 comes down to the display's 2000 while 0 goes up to
    // 1.
    engine::Screen::SetResolution(99999, 0, false);
    EXPECT_EQ(engine::Screen::width(), 2000) << "never above the display";
    EXPECT_EQ(engine::Screen::height(), 1) << "never below one pixel";
}

TEST_F(Layout, TheCanvasFitsTheWidthOnlyOnNarrowUprightScreens) {
    Display(1080, 1920);
    // The fitter gets its scaler through a reference in the scene file, written as object name, #
    // and component type, so this also covers the loading of that field.
    WriteFile("Scenes/Fitted.json", R"({"objects": [{"name": "Canvas", "components": [
        {"type": "CanvasScaler", "fields": {"matchWidthOrHeight": 1}},
        {"type": "CanvasFitter", "fields": {"canvasScaler": "Canvas#CanvasScaler"}}]}]})");
    engine::SceneManager::LoadSceneImmediate("Fitted");
    auto* scaler = engine::FindObjectOfType<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    struct Step {
        int w, h;
        float match;
    };
    // Match 0 scales by the width and 1 by the height. 2400 x 1080 is narrow but sideways and 1536
    // x 2048 upright but not narrow, so both get 1. The last step returns to the first size to
    // show that the 1 comes back after a 0.
    for (Step s :
         {Step{1080, 1920, 1}, {1080, 2400, 0}, {2400, 1080, 1}, {1536, 2048, 1}, {1125, 2436, 0}, {1080, 1920, 1}}) {
        engine::Screen::SetSize(s.w, s.h);
        Frame();
        EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, s.match) << s.w << "x" << s.h;
    }
}

}  // namespace
}  // namespace zelvint::screentest
