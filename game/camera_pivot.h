// The camera rig: trails the character horizontally with a dead zone and keeps the orthographic
// size, zoomed out on upright screens narrower than the reference so the reference width stays in
// view. The zoom follows the screen (and the camera's viewport) every frame, so a resized window
// or a turned phone is fitted at once.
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

    // The zoom factor for a view of w × h pixels.
    static float MagnificationFor(float w, float h);

private:
    void Fit();
};

}  // namespace zelvint
