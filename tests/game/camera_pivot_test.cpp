#include <gtest/gtest.h>

#include "../core/core_test_support.h"
#include "game/camera_pivot.h"

namespace zelvint {
namespace {

class CameraRig : public coretest::WorldTest {};

TEST_F(CameraRig, TrailsTheTargetWithADeadZoneAndNeverMovesVertically) {
    auto* rig = NewObject("Rig")->AddComponent<CameraPivot>();
    rig->diffX = 1;
    rig->centerSize = 0.5f;
    auto* target = NewObject("Target")->transform();
    rig->transform()->SetPosition({0, 3, 0});
    struct Case {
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
    for (auto [w, h, m] : {std::tuple{750, 1334, 1.0f}, {750, 1500, 2.0f / 1.7786666f}, {1080, 2340, (2340.0f / 1080) / 1.7786666f}}) {
        engine::Screen::SetSize(w, h);
        auto* go = NewObject("Rig");
        auto* cam = NewObject("Camera", go->transform())->AddComponent<engine::Camera>();
        auto* rig = go->AddComponent<CameraPivot>();
        rig->targetCamera = cam;
        EXPECT_NEAR(rig->sizeMagnification, m, 1e-4f) << w << "x" << h;
        Frame();
        EXPECT_NEAR(cam->orthographicSize, 6.67f * m, 1e-3f);
        engine::DestroyImmediate(go);
    }
    engine::Screen::SetSize(750, 1334);
}

}  // namespace
}  // namespace zelvint
