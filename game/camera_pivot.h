// The camera rig: trails the character horizontally with a dead zone and keeps the orthographic
// size (zoomed out a little on screens narrower than the reference).
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"

namespace zelvint {

class CameraPivot : public engine::Behaviour {
public:
    float size = 6.67f;
    float diffX = 0;
    float centerSize = 1;
    engine::Ref<engine::Camera> targetCamera;
    engine::Ref<engine::Animator> animator;
    float sizeMagnification = 1;

    engine::Animator* Animator() const { return animator.get(); }

    void Awake() override;
    void LateUpdate() override;
    void UpdatePosition(engine::Transform* mushroom);
};

}  // namespace zelvint
