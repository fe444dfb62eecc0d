#include "game/camera_pivot.h"

#include <algorithm>

#include "engine/core/reflection.h"
#include "game/play_math.h"
#include "services/screen_extensions.h"

namespace zelvint {

namespace {
constexpr float kReferenceAspect = 1.7786666f;  // 1334 / 750
}  // namespace

float CameraPivot::MagnificationFor(float w, float h) {
    // Only an upright narrow view zooms out, by as much as keeps the reference width in view. A
    // wide window (a desktop's) keeps the reference height: the play area whole in the middle,
    // more of the kitchen at the sides, never zoomed in.
    if (!ScreenExtensions::IsNarrowScreen(w, h) || h <= w) return 1;
    return std::max(1.0f, (h / w) / kReferenceAspect);
}

void CameraPivot::Awake() { Fit(); }

void CameraPivot::Fit() {
    // The view the camera actually has: its viewport may be inset clear of a notch.
    float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    if (targetCamera) {
        const engine::Rect r = targetCamera->rect;
        w *= r.width;
        h *= r.height;
    }
    sizeMagnification = MagnificationFor(w, h);
}

void CameraPivot::LateUpdate() {
    Fit();
    if (targetCamera) targetCamera->orthographicSize = size * sizeMagnification;
}

void CameraPivot::UpdatePosition(engine::Transform* mushroom) {
    if (!mushroom) return;
    const float x = PlayMath::FollowX(transform()->position().x, mushroom->position().x, diffX, centerSize);
    auto local = transform()->localPosition();
    if (x == transform()->position().x) return;
    // The rig is a root object in the scene, so its local x is its world x.
    const float parentX = transform()->parent() ? transform()->parent()->position().x : 0.0f;
    transform()->SetLocalPosition({x - parentX, local.y, local.z});
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::CameraPivot, engine::Behaviour,
                .Field("size", &zelvint::CameraPivot::size)
                    .Field("diffX", &zelvint::CameraPivot::diffX)
                    .Field("centerSize", &zelvint::CameraPivot::centerSize)
                    .Field("targetCamera", &zelvint::CameraPivot::targetCamera)
                    .Field("animator", &zelvint::CameraPivot::animator)
                    .Field("sizeMagnification", &zelvint::CameraPivot::sizeMagnification))
