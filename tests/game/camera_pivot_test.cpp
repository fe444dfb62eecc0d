/*
 * Checks how the camera rig follows a target sideways and how far it zooms out for a given screen
 * shape. Each test builds its own rig; the follow test moves a target and calls UpdatePosition by
 * hand, while the zoom tests hand the rig a camera and run a frame so that the size reaches it.
 * The zoom tests change the shared screen size and put 750x1334 back at the end.
 */
#include <gtest/gtest.h>

#include "../core/core_test_support.h"
#include "game/camera_pivot.h"

namespace zelvint {
namespace {

class CameraRig : public coretest::WorldTest {};

TEST_F(CameraRig, TrailsTheTargetWithADeadZoneAndNeverMovesVertically) {
    auto* rig = NewObject("Rig")->AddComponent<CameraPivot>();
    // The allowed offset is diffX plus or minus centerSize, here 1 ± 0.5.
    rig->diffX = 1;
    rig->centerSize = 0.5f;
    auto* target = NewObject("Target")->transform();
    rig->transform()->SetPosition({0, 3, 0});
    struct Case {
        // The cases run in order on one rig, so each starts where the last left it. Target 2
        // leaves an offset of -2, so the rig moves to 2 + 0.5 = 2.5; at the end target 1 is 2.7
        // behind the rig, which comes back to 1 + 1.5 = 2.5.
        float targetX, rigX;
    };
    // Offset rig - target must stay within [0.5, 1.5].
    for (Case c : {Case{-1, 0}, Case{-0.6f, 0}, Case{2, 2.5f}, Case{2.5f, 3.0f}, Case{3.2f, 3.7f}, Case{1, 2.5f}}) {
        target->SetPosition({c.targetX, -5, 0});
        rig->UpdatePosition(target);
        EXPECT_NEAR(rig->transform()->position().x, c.rigX, 1e-5f) << c.targetX;
        EXPECT_FLOAT_EQ(rig->transform()->position().y, 3);
    }
}

TEST_F(CameraRig, NarrowScreensZoomOut) {
    for (auto [w, h, m] :
         {std::tuple{750, 1334, 1.0f}, {750, 1500, 2.0f / 1.7786666f}, {1080, 2340, (2340.0f / 1080) / 1.7786666f}}) {
        engine::Screen::SetSize(w, h);
        auto* go = NewObject("Rig");
        auto* cam = NewObject("Camera", go->transform())->AddComponent<engine::Camera>();
        auto* rig = go->AddComponent<CameraPivot>();
        rig->targetCamera = cam;
        // Read before any frame has run, so the factor must be ready once the component is added.
        // For 750x1500 it is 2 / 1.7787, about 1.124.
        EXPECT_NEAR(rig->sizeMagnification, m, 1e-4f) << w << "x" << h;
        Frame();
        EXPECT_NEAR(cam->orthographicSize, 6.67f * m, 1e-3f);
        engine::DestroyImmediate(go);
    }
    engine::Screen::SetSize(750, 1334);
}

TEST_F(CameraRig, AResizedWindowKeepsTheCharacterInView) {
    engine::Screen::SetSize(1080, 2400);
    auto* go = NewObject("Rig");
    auto* cam = NewObject("Camera", go->transform())->AddComponent<engine::Camera>();
    cam->transform()->SetLocalPosition({0, 0, -10});
    auto* rig = go->AddComponent<CameraPivot>();
    rig->targetCamera = cam;
    rig->diffX = 1.2f;
    rig->centerSize = 0.8f;
    // The character on the title's grill; the reference play area (7.5 × 13.34) around the camera.
    auto* character = NewObject("Character")->transform();
    character->SetPosition({0, 0.55f, 0});
    const engine::Vector3 halfArea{3.75f, 6.67f, 0};
    struct Step {
        int w, h;
    };
    float portraitSize = 0;
    for (Step s : {Step{1080, 2400}, {2560, 1080}, {1920, 1080}, {1080, 2400}}) {
        engine::Screen::SetSize(s.w, s.h);
        Frame();
        rig->UpdatePosition(character);
        Frame();
        const auto seen = cam->WorldToViewportPoint(character->position());
        EXPECT_GT(seen.x, 0.3f) << s.w << "x" << s.h;
        EXPECT_LT(seen.x, 0.7f) << s.w << "x" << s.h;
        EXPECT_GT(seen.y, 0.3f) << s.w << "x" << s.h;
        EXPECT_LT(seen.y, 0.7f) << s.w << "x" << s.h;
        // Never zoomed in: the whole reference play area stays in view.
        const engine::Vector3 centre = cam->transform()->position();
        // Two opposite corners are enough, since the view is an upright rectangle.
        for (const auto& c : {centre - halfArea, centre + halfArea}) {
            const auto v = cam->WorldToViewportPoint({c.x, c.y, 0});
            EXPECT_GE(v.x, -1e-4f) << s.w << "x" << s.h;
            EXPECT_LE(v.x, 1 + 1e-4f) << s.w << "x" << s.h;
            EXPECT_GE(v.y, -1e-4f) << s.w << "x" << s.h;
            EXPECT_LE(v.y, 1 + 1e-4f) << s.w << "x" << s.h;
        }
        EXPECT_GE(rig->sizeMagnification, 1.0f);
        // Only the first portrait step is stored; the last step repeats its shape and must give
        // the same size, about 8.33.
        if (s.w < s.h && portraitSize == 0) portraitSize = cam->orthographicSize;
    }
    EXPECT_NEAR(cam->orthographicSize, portraitSize, 1e-4f) << "back upright, the same view as before";
    EXPECT_NEAR(portraitSize, 6.67f * (2400.0f / 1080) / 1.7786666f, 1e-3f);
    engine::Screen::SetSize(750, 1334);
}

TEST_F(CameraRig, AnInsetViewportZoomsOutByItsOwnShape) {
    // A narrow screen whose camera keeps clear of the notch and home bar: the reference width
    // still fits across the viewport.
    engine::Screen::SetSize(1125, 2436);
    auto* go = NewObject("Rig");
    auto* cam = NewObject("Camera", go->transform())->AddComponent<engine::Camera>();
    cam->rect = {0, 34.0f / 812, 1, 734.0f / 812};
    auto* rig = go->AddComponent<CameraPivot>();
    rig->targetCamera = cam;
    Frame();
    // The viewport is 1125x2202 pixels, so the size is about 7.34 and the width 7.5. Zooming by
    // the full 2436 height would show about 8.3.
    const float visibleWidth = 2 * cam->orthographicSize * cam->aspect();
    EXPECT_NEAR(visibleWidth, 7.5f, 0.01f);
    engine::Screen::SetSize(750, 1334);
}

}  // namespace
}  // namespace zelvint
