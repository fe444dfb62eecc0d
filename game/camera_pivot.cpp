#include "game/camera_pivot.h"

#include <algorithm>

#include "game/play_math.h"

namespace zelvint {

namespace {
constexpr float kReferenceAspect = 1.7786666f;  // 1334 / 750
constexpr float kNarrowAspect = 1.7888889f;
}  // namespace

void CameraPivot::Awake() {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    if (w > 0 && h > 0 && std::max(w, h) / std::min(w, h) > kNarrowAspect) sizeMagnification = (h / w) / kReferenceAspect;
}

void CameraPivot::LateUpdate() {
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
